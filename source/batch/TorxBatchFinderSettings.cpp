// The batch builder's grouping settings and their configuration keys "BatchFinder/...".
#include "TorxBatchFinderSettings.h"

#include "TbqConfig.h"
#include "TorxRecordAssign.h"

#include <algorithm>

namespace
{
// One key per stored field; the record's default is the key's default.
template <class Visit>
void ForEachKey(TorxBatchFinderSettings& settings, Visit visit)
{
    // Loading, registering defaults and saving all walk this one list, so a key added here takes
    // part in all three. The visitor gets each field by reference in its own type and must
    // therefore accept int, double, bool and wxString.
    visit("BatchFinder/Mode", settings.mode);
    visit("BatchFinder/SourceFolder", settings.sourceFolder);
    visit("BatchFinder/NumImagesPerProject", settings.numImagesPerProject);
    visit("BatchFinder/SecondsBetweenShots", settings.secondsBetweenShots);
    visit("BatchFinder/MinFocalLength", settings.minFocalLength);
    visit("BatchFinder/MaxFocalLength", settings.maxFocalLength);
    visit("BatchFinder/SameFocalLength", settings.sameFocalLength);
    visit("BatchFinder/SameExposureTime", settings.sameExposureTime);
    visit("BatchFinder/SameAperture", settings.sameAperture);
    visit("BatchFinder/SameIso", settings.sameIso);
}

// LoadBatchFinderSettings picks among these overloads by the field's type. A non-const reference
// binds to the exact type only, so a stored field of a new type does not compile until it has its
// own overload.
void Convert(const TbqVariant& value, int& field)
{
    field = value.AsInt();
}

void Convert(const TbqVariant& value, double& field)
{
    field = value.AsDouble();
}

void Convert(const TbqVariant& value, bool& field)
{
    field = value.AsBool();
}

void Convert(const TbqVariant& value, wxString& field)
{
    field = value.ToString();
}
}

void TorxBatchFinderSettings::Assign(const TorxBatchFinderSettings& source, TbqLockableObservable* owner)
{
    // Lives until the function returns, so that all the fields change within one update of the
    // owner.
    TorxOwnerUpdateLocker update(owner);
    AssignField(owner, mode, source.mode);
    AssignField(owner, sourceFolder, source.sourceFolder);
    AssignField(owner, numImagesPerProject, source.numImagesPerProject);
    AssignField(owner, secondsBetweenShots, source.secondsBetweenShots);
    AssignField(owner, minFocalLength, source.minFocalLength);
    AssignField(owner, maxFocalLength, source.maxFocalLength);
    AssignField(owner, sameFocalLength, source.sameFocalLength);
    AssignField(owner, sameExposureTime, source.sameExposureTime);
    AssignField(owner, sameAperture, source.sameAperture);
    AssignField(owner, sameIso, source.sameIso);
    // ForEachKey does not cover this field, and Assign does not use that list: a new field has to
    // be added here by hand.
    AssignField(owner, imageExtensions, source.imageExtensions);
}

void LoadBatchFinderSettings(TorxBatchFinderSettings& settings, TbqConfig& config)
{
    // A fresh record supplies the defaults, since settings may already hold other values when this
    // is called.
    TorxBatchFinderSettings defaults;
    ForEachKey(defaults, [&](const char* key, auto& field) { config.SetDefault(key, TbqVariant(field)); });
    ForEachKey(settings, [&](const char* key, auto& field) { Convert(config.GetValue(key), field); });
    if (settings.mode < 0 || settings.mode > 2)
        settings.mode = defaults.mode;
    // Mode 1 divides by it, and no group can be smaller than one image.
    settings.numImagesPerProject = std::max(settings.numImagesPerProject, 1);
}

void SaveBatchFinderSettings(const TorxBatchFinderSettings& settings, TbqConfig& config)
{
    // ForEachKey needs a record it may modify, because loading writes through the same references;
    // saving therefore walks a copy.
    TorxBatchFinderSettings copy = settings;
    ForEachKey(copy, [&](const char* key, auto& field) { config.SetValue(key, TbqVariant(field)); });
}
