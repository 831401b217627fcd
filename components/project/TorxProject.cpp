// A panorama project: construction, destruction and the output queries of its settings.
#include "TorxProject.h"

#include "TorxProjectCodes.h"
#include "TvkEmorResponse.h"

#include <atomic>

namespace
{
// Atomic, so projects can be created and destroyed on different threads without a common lock.
std::atomic<int> s_LiveProjects{0};
}

TorxProject::TorxProject(bool ownListeners)
    : ownListeners(ownListeners),
      inverseResponseCurve(NewSharedCurve()),
      responseCurve(NewSharedCurve()),
      vignettingTable(NewSharedCurve())
{
    ++s_LiveProjects;
    if (ownListeners)
    {
        AddStructureListener(this, &TorxProject::OnOwnStructureEvent);
        AddListener(nullptr, &TorxProject::OnOwnFieldChanged, this);
    }
    exposureCorrection = false;
    // The coefficients must be in place before the tables are built, since the response curves are
    // derived from them.
    SetDefaultEmorCoefficients(cameraCurveParams, 5);
    UpdateResponseCurveTables();
    UpdateVignettingTable();
}

TorxProject::~TorxProject()
{
    // Run in the destructor body, this destroys the images and points while every other member of
    // the project is still alive.
    ClearImagesAndControlPoints();
    --s_LiveProjects;
}

int TorxProject::CountLiveProjects()
{
    return s_LiveProjects;
}

void TorxProject::ClearImagesAndControlPoints()
{
    TbqUpdateLocker update(this);
    images.clear();
    controlPoints.clear();
}

int TorxProject::GetOutputBitDepth()
{
    TbqReadLocker read(this);
    // This route ignores the chosen file type, so even a TIFF output with depth 2 reports 0 here.
    if (stitcher == kWeftmaker)
        return 0;
    switch (outputSettings.outputFileType)
    {
    case kOwnTypeTiff:
        return outputSettings.tiffParams.depth;
    case kOwnTypePsd:
    case kOwnTypePsb:
        return outputSettings.psdParams.depth;
    default:
        return 0;
    }
}

int TorxProject::GetHdrOutputBitDepth()
{
    TbqReadLocker read(this);
    switch (hdrSettings.fileFormat)
    {
    case 0:
        return hdrSettings.tiffParams.depth;
    case 1:
    case 2:
        return hdrSettings.psdParams.depth;
    default:
        return 2;
    }
}

void TorxProject::SetOutputTypeFromPanoramaToolsType()
{
    TbqUpdateLocker update(this);
    // These two defaults stand for every type the switch doesn't name: type 5, for example, gives
    // JPEG with layer mode 2. Of the named types only 3 changes the layer mode, to 0.
    int type = kOwnTypeJpeg;
    int layerMode = 2;
    switch (outputSettings.panoramaToolsFileType)
    {
    case 1: // PSD_mask
    case 2: // PSD_nomask
        type = kOwnTypePsd;
        break;
    case 3: // PSD
        type = kOwnTypePsd;
        layerMode = 0;
        break;
    case 8: // TIFF
    case 9: // TIFF_m
    case 10: // TIFF_mask
        type = kOwnTypeTiff;
        break;
    }
    SetInt(&outputSettings.outputFileType, type);
    SetInt(&outputLayerMode, layerMode);
}

void TorxProject::OnOwnStructureEvent(void* object, int event, int a, int b)
{
    // The listener list calls a plain function pointer, so this static function turns the
    // registered object, the project itself, back into a member call.
    static_cast<TorxProject*>(object)->ReactToStructureEvent(event, a, b);
}

void TorxProject::OnOwnFieldChanged(void* userData, const void* key)
{
    // The constructor registers the project as user data, so the cast back to TorxProject holds
    // only for that registration.
    static_cast<TorxProject*>(userData)->ReactToFieldChange(key);
}
