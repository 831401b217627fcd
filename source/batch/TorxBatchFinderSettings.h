// The batch builder's grouping settings and their configuration keys "BatchFinder/...".
#pragma once

#include "TbqVariant.h"

#include <wx/string.h>

#include <set>

class TbqConfig;
class TbqLockableObservable;

struct TorxBatchFinderSettings
{
    // 0 one project per folder, 1 a fixed number of images per project, 2 (and any other
    // value) groups of images taken at about the same time.
    int mode = 2;
    wxString sourceFolder;
    // Mode 1: images per project; mode 2: the least number of images of a project.
    int numImagesPerProject = 4;
    // Mode 2: the largest gap in whole seconds between consecutive images of one group.
    int secondsBetweenShots = 20;
    // Mode 2, millimetres, inclusive; negative: no bound.
    double minFocalLength = -1.0;
    double maxFocalLength = -1.0;
    // Mode 2: a group holds only images with equal values.
    bool sameFocalLength = true;
    bool sameExposureTime = true;
    bool sameAperture = true;
    bool sameIso = true;
    // Lower-case extensions without the dot that count as image files; not stored.
    std::set<wxString, TbqUtf16Less> imageExtensions;

    // Copies every field; with an owner (the record holding this one) under its write lock,
    // each changed field notified.
    void Assign(const TorxBatchFinderSettings& source, TbqLockableObservable* owner);
};

// Reads the keys (registering their defaults); a Mode outside 0 to 2 becomes 2 and fewer than
// one image per project becomes one. The extensions are left as they are.
void LoadBatchFinderSettings(TorxBatchFinderSettings& settings, TbqConfig& config);
void SaveBatchFinderSettings(const TorxBatchFinderSettings& settings, TbqConfig& config);
