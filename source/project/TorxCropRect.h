// The crop of a project or of one image: a rectangle and, for circular fisheyes, a circle.
#pragma once

class TbqLockableObservable;

// Fractions of the image's longer side, measured in the image's landscape orientation.
struct TorxCropRect
{
    bool enabled = false;
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    // The circle centre's offset from the image centre, and its radius.
    double centerX = 0.0;
    double centerY = 0.0;
    double radius = 0.5;

    // Only an enabled crop is cleared: disabled, the four edges 0 (the circle stays), and with
    // an owner one notification for the whole record. A disabled crop is left as it is.
    void Clear(TbqLockableObservable* owner);
    // Nothing when all eight fields are equal; otherwise all are copied at once and, with an
    // owner, one notification for the whole record follows. Takes no lock of its own.
    void Assign(const TorxCropRect& source, TbqLockableObservable* owner);

    friend bool operator==(const TorxCropRect&, const TorxCropRect&) = default;
};
