// The vignetting test: the correction of each image from the optimizer's estimate, and the
// files it writes.
#include "TvkVignettingTest.h"

#include "TbqFileSystem.h"
#include "TbqFileUtilities.h"
#include "TbqPaths.h"
#include "TorxProject.h"
#include "TorxSourceBitmapQuery.h"
#include "TvkEmorResponse.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPhotometricOptimizer.h"
#include "TvkPhotometricTransform.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kResponseSamples = 1000;
constexpr int kVignettingSamples = 200;

// The output of every image, refused before anything is written when a name is no file name
// or the output would be a source: its own, or another image's through a link in the folder
// (the writer replaces what a link leads to).
std::vector<wxString> OutputPaths(TorxProject& project, const wxString& folder)
{
    const wxString base = folder.EndsWith("/") ? folder : folder + "/";
    std::vector<wxString> sources;
    std::vector<wxString> paths;
    TbqReadLocker read(&project);
    for (const auto& image : project.images)
        sources.push_back(image->fileName.Get());
    for (const wxString& source : sources)
    {
        const wxString name = ExtractFileName(source);
        const wxString path = base + name;
        const bool overwritesSource = std::any_of(sources.begin(), sources.end(),
                                                  [&](const wxString& other) { return IsSameFile(path, other); });
        if (name.empty() || name == "." || name == ".." || overwritesSource)
            throw TvkException(
                wxString::Format(TranslateText(wxString::FromUTF8("测试图像不能覆盖源图像: %s")), path));
        paths.push_back(path);
    }
    return paths;
}

// The correction of image index: the shared tables, the optimizer's gains and flare, and the
// image's vignetting centre and radius.
TvkPhotometricTransform ImageCorrection(TorxProject& project, int index, const TvkPhotometricImageParams& params,
                                        bool applyExposure, const TorxCurvePtr& response,
                                        const TorxCurvePtr& inverseResponse, const TorxCurvePtr& vignetting)
{
    TvkPhotometricTransform transform;
    transform.response = response;
    transform.inverseResponse = inverseResponse;
    transform.vignetting = vignetting;
    const double q = applyExposure ? params.exposure : 1.0;
    transform.redMultiplier = static_cast<float>(1 / (q * params.red));
    transform.greenMultiplier = static_cast<float>(params.red * params.blue / q);
    transform.blueMultiplier = static_cast<float>(1 / (q * params.blue));
    transform.offset = static_cast<float>(-params.flare);
    TbqReadLocker read(&project);
    TorxImage& image = *project.images[index];
    const TvkRect crop = image.GetCropPixelRect();
    transform.centerX = static_cast<float>(crop.width / 2.0 + crop.x + image.shift.first);
    transform.centerY = static_cast<float>(crop.height / 2.0 + crop.y + image.shift.second);
    const double width = crop.width;
    const double height = crop.height;
    transform.radiusScale = static_cast<float>(std::sqrt(width * width + height * height) / 2);
    return transform;
}
}

void RunVignettingTest(TvkMultiLevelProgress* progress, TvkPhotometricOptimizer& optimizer, bool applyExposure,
                       const wxString& folder)
{
    TorxProject& project = *optimizer.m_Project;
    const std::vector<wxString> outputs = OutputPaths(project, folder);
    const int count = static_cast<int>(outputs.size());
    if (static_cast<int>(optimizer.m_Images.size()) != count)
        ThrowAssertionFailure("optimizer.m_Images.size() == project.images.size()", __FILE__, __LINE__);
    CreateFolder(folder, 0700);

    // Channel 0's curve serves all three channels, as in the project's own correction.
    TvkEmorResponse emor;
    emor.SetCoefficients(optimizer.m_ResponseCoefficients[0]);
    emor.BuildLut(kResponseSamples, true);
    const TorxCurvePtr response(new TorxCurve(emor.GetTable()));
    const TorxCurvePtr inverseResponse = NewSharedCurve();
    inverseResponse->Resize(kResponseSamples);
    inverseResponse->SetInverseOf(*response);
    const TorxCurvePtr vignetting = NewSharedCurve();
    BuildVignettingLut(optimizer.m_VignettingCoefficients, *vignetting, kVignettingSamples);

    TvkProgressLevelScope images(progress, count);
    for (int i = 0; i < count; ++i)
    {
        images.StepToItem(i);
        TvkMemBitmap source = optimizer.m_Bitmaps->GetSourceBitmap(i);
        const TvkPhotometricTransform transform = ImageCorrection(project, i, optimizer.m_Images[i], applyExposure,
                                                                  response, inverseResponse, vignetting);
        TvkProgressLevelScope steps(progress, 1);
        steps.StepTo(80);
        TvkMemBitmap corrected;
        corrected.ApplyPhotometricCorrection(source, false, transform);
        steps.StepTo(100);
        corrected.SaveToFile(outputs[i], nullptr);
    }
}
