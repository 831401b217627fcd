// Which project notifications make the bitmap collection update its stamps.
#include "TorxBitmapUpdateTriggers.h"

#include "TorxProject.h"

#include <initializer_list>

namespace
{
enum StructureEvent
{
    GeneralChange = 0,
    ImageInserted = 1,
    ImageRemoved = 3,
    ImageFieldChanged = 4
};

bool IsOneOf(const void* key, std::initializer_list<const void*> fields)
{
    for (const void* field : fields)
        if (key == field)
            return true;
    return false;
}

template <class Array>
bool IsInArray(const void* key, const Array& values)
{
    for (const auto& value : values)
        if (key == &value)
            return true;
    return false;
}

// What the warped previews show of the panorama's frame.
bool IsFrameField(const TorxProject& p, const void* key)
{
    const TorxOutputSettings& o = p.outputSettings;
    return IsOneOf(key, {&o.hfov, &o.vfov, &o.projection, &o.cropLeft, &o.cropRight, &o.cropTop, &o.cropBottom,
                         &o.rectCompressionX, &o.rectCompressionY, &o.cylindricalCompressionY,
                         &o.transverseCylindricalCompressionX, &o.vedutismoCompressionX,
                         &o.transverseVedutismoCompressionY, &o.stereographicCompression,
                         &o.rectifisheyeCompression});
}

// What the warped previews show of the images' colours.
bool IsPhotometricField(const TorxProject& p, const void* key)
{
    return IsInArray(key, p.wbExposure) ||
           IsOneOf(key, {&p.hdrSettings.displayExposure, &p.exposureCorrection, &p.hdrSettings.enabled,
                         &p.vignettingParams, &p.cameraCurveParams});
}
}

TorxUpdateTrigger TriggerOfStructureEvent(int event, int a)
{
    switch (event)
    {
    case GeneralChange:
    case ImageInserted:
    case ImageRemoved:
        return {true, -1, true, false, true};
    case ImageFieldChanged:
        return {true, a, true, false, true};
    default:
        return {};
    }
}

TorxUpdateTrigger TriggerOfFieldChange(const TorxProject& project, const void* key)
{
    if (!key)
        return {true, -1, true, true, true};
    if (IsFrameField(project, key))
        return {true, -1, false, true, false};
    if (IsPhotometricField(project, key))
    {
        // Both switches decide whether an image's camera exposure corrects it, which its
        // checksum holds: only recomputing the checksums renews the warps they shape.
        const bool correctionSwitch = key == &project.exposureCorrection || key == &project.hdrSettings.enabled;
        return {true, -1, correctionSwitch, false, key == &project.hdrSettings.enabled};
    }
    return {};
}
