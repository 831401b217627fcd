// Which project notifications make the bitmap collection update its stamps, and how much
// of the collection each one renews.
#pragma once

class TorxProject;

struct TorxUpdateTrigger
{
    // Run the update, for this image or -1 for all.
    bool update = false;
    int image = -1;
    // Recompute every image checksum rather than reuse the stored ones.
    bool forced = false;
    // The panorama's shape may have changed: fit every collection's canvas again.
    bool canvasSizes = false;
    // Blends already made or under way show what no longer is the panorama.
    bool restartBlends = false;

    bool operator==(const TorxUpdateTrigger&) const = default;
};

// Structure event with its first argument (the image index of events 1 to 4).
TorxUpdateTrigger TriggerOfStructureEvent(int event, int a);
// A change of the project field at key (null: every field at once).
TorxUpdateTrigger TriggerOfFieldChange(const TorxProject& project, const void* key);
