// Working copies of a project whose outputs go to temporary files: for previews, movie
// exports and the fusion and tone-mapping previews.
#include "TorxPrivateFolder.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxUniqueFileName.h"

namespace
{
// The copies are private to their caller: their values are set without notification.
std::unique_ptr<TorxProject> CopyOf(TorxProject& source)
{
    auto copy = std::make_unique<TorxProject>(false);
    *copy = source;
    return copy;
}

// A fresh name in this process's private folder; the name is reserved there, so the names
// derived from it (layers, "_hdr") cannot be taken by anybody else either.
wxString TemporaryOutputFile(const wxString& extension)
{
    return MakeUniqueFileName(GetTemporaryOutputFolder() + "_orxtmp_", extension);
}

void SetOnlyOutputFlag(TorxHdrSettings& hdr, bool TorxHdrSettings::*wanted)
{
    for (bool TorxHdrSettings::*flag :
         {&TorxHdrSettings::outputHdrLayers, &TorxHdrSettings::outputHdrBlendPlanes, &TorxHdrSettings::outputHdrBlended,
          &TorxHdrSettings::outputToneMapped, &TorxHdrSettings::outputLayers, &TorxHdrSettings::outputBlendPlanes})
        hdr.*flag = flag == wanted;
}
}

std::unique_ptr<TorxProject> TorxProject::CreateTemporaryCopy(TorxProject& source, bool movie)
{
    std::unique_ptr<TorxProject> copy = CopyOf(source);
    for (const std::unique_ptr<TorxImage>& image : copy->images)
        image->includeInStitch = image->includeInPreview;
    copy->outputLayerMode = 0;
    TorxOutputSettings& output = copy->outputSettings;
    if (movie)
    {
        if (copy->stitcher == kWeftmaker)
            copy->stitcher = kOwnStitcher;
        output.outputFileType = kOwnTypeMov;
        output.qtvrParams.autoCubeFaceSize = true;
        output.qtvrParams.jpegQuality = 100;
    }
    else
        output.outputFileType = kOwnTypeJpeg;
    output.jpegParams.quality = 100;
    output.outputFile = TemporaryOutputFile(movie ? ".mov" : ".jpg");
    copy->outputWidth = copy->previewWidth;
    copy->outputHeight = copy->previewHeight;
    SetOnlyOutputFlag(copy->hdrSettings, &TorxHdrSettings::outputToneMapped);
    return copy;
}

std::unique_ptr<TorxProject> TorxProject::CreateTemporaryPreviewCopy(TorxProject& source, int width, int height,
                                                                     int hdrMethod)
{
    std::unique_ptr<TorxProject> copy = CopyOf(source);
    TorxHdrSettings& hdr = copy->hdrSettings;
    hdr.enabled = true;
    hdr.method = hdrMethod;
    SetOnlyOutputFlag(hdr, hdrMethod == kFusion ? &TorxHdrSettings::outputBlendPlanes
                                                : &TorxHdrSettings::outputHdrBlended);
    hdr.fileFormat = kHdrFormatRadiance;
    copy->outputSettings.outputFileType = kOwnTypeJpeg;
    copy->blender = 0;
    copy->stitcher = kOwnStitcher;
    copy->outputSettings.outputFile = TemporaryOutputFile("");
    copy->outputWidth = width;
    copy->outputHeight = height;
    return copy;
}
