// The photometric tables of a project, the photometric correction of its images and the
// exposure values of the images with the size of a bracketed set.
#include "TorxProject.h"

#include "TorxExposureSeries.h"
#include "TorxSameBits.h"
#include "TvkEmorResponse.h"
#include "TvkPhotometricTransform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kResponseSamples = 1024;
constexpr int kVignettingSamples = 200;

// Bit for bit, so that a list holding a NaN counts as unchanged when it is.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    // The four-iterator form also compares the lengths. Zero and negative zero count as different,
    // which costs no more than a needless rebuild.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double x, double y) { return SameBits(x, y); });
}

bool AnyNonZero(const std::vector<double>& values)
{
    // A NaN counts as non-zero, an empty list as all zero.
    return std::any_of(values.begin(), values.end(), [](double v) { return v != 0.0; });
}
}

void TorxProject::UpdateResponseCurveTables()
{
    TbqUpdateLocker update(this);
    // The tables are rebuilt only if the parameters differ from those they were last built from,
    // so calling this after every change is cheap.
    if (SameValues(cameraCurveParams, responseCurveSource))
        return;
    TvkEmorResponse emor;
    emor.SetCoefficients(cameraCurveParams);
    emor.BuildLut(kResponseSamples, true);
    TorxCurvePtr response(new TorxCurve(emor.GetTable()));
    TorxCurvePtr inverse = NewSharedCurve();
    inverse->Resize(kResponseSamples);
    inverse->SetInverseOf(*response);
    // Readers holding the old tables keep them; published tables never change.
    inverseResponseCurve = inverse;
    responseCurve = response;
    // Recorded last: if building the tables throws, the old source stays and the next call tries
    // again.
    responseCurveSource = cameraCurveParams;
}

void TorxProject::UpdateVignettingTable()
{
    TbqUpdateLocker update(this);
    if (SameValues(vignettingParams, vignettingTableSource))
        return;
    TorxCurvePtr table = NewSharedCurve();
    // With all parameters zero the new curve is published as NewSharedCurve returns it, without
    // samples being computed.
    if (AnyNonZero(vignettingParams))
        BuildVignettingLut(vignettingParams, *table, kVignettingSamples);
    vignettingTable = table;
    vignettingTableSource = vignettingParams;
}

TorxCurvePtr TorxProject::GetResponseCurve()
{
    TbqReadLocker read(this);
    return responseCurve;
}

TorxCurvePtr TorxProject::GetInverseResponseCurve()
{
    TbqReadLocker read(this);
    return inverseResponseCurve;
}

TorxCurvePtr TorxProject::GetVignettingTable()
{
    TbqReadLocker read(this);
    return vignettingTable;
}

// Takes the project lock before the image lock. The curves are those of the last table update, so
// changed response parameters show here only after UpdateResponseCurveTables has run.
void TorxImage::GetPhotometricCorrection(TvkPhotometricTransform& correction, bool forDisplay)
{
    TbqReadLocker projectRead(project);
    TbqReadLocker imageRead(this);
    const double imageRed = exposureParams[0];
    const double imageBlue = exposureParams[1];
    const double flare = exposureParams[2];
    const double projectRed = project->wbExposure[0];
    const double projectBlue = project->wbExposure[1];
    correction.offset = static_cast<float>(-flare);

    double e = project->wbExposure[2] + exposureParams[3];
    if (forDisplay)
        e += project->hdrSettings.displayExposure;
    // The statistics value is added only to images that have one, and not in HDR mode.
    if (project->exposureCorrection && !project->hdrSettings.enabled && statisticsValueSet)
        e += statisticsValue;
    correction.redMultiplier = static_cast<float>(std::exp2(e + imageRed + projectRed));
    // Green takes the opposite of the red and blue shifts, so the three exponents add up to 3e and
    // white balance does not change the overall exposure. With e = 1, red 0.5 and blue -0.25, the
    // exponents are 1.5, 0.75 and 0.75.
    correction.greenMultiplier = static_cast<float>(std::exp2(e - imageRed - imageBlue - projectRed - projectBlue));
    correction.blueMultiplier = static_cast<float>(std::exp2(e + imageBlue + projectBlue));

    correction.inverseResponse = project->inverseResponseCurve;
    correction.response = project->responseCurve;
    // Tests the parameters themselves, so correction that was just switched off does not go on
    // using the old table.
    correction.vignetting = AnyNonZero(project->vignettingParams) ? project->vignettingTable : NewSharedCurve();

    const TvkRect crop = GetCropPixelRect();
    const double width = crop.width;
    const double height = crop.height;
    // The centre is given in coordinates of the whole image, not of the crop: a crop 4000 wide at
    // x = 100 with a shift of 10 gives 2110.
    correction.centerX = static_cast<float>(width * 0.5 + crop.x + shift.first);
    correction.centerY = static_cast<float>(height * 0.5 + crop.y + shift.second);
    // Half the diagonal of the crop, 2500 for 4000 x 3000 pixels.
    correction.radiusScale = static_cast<float>(std::sqrt(width * width + height * height) * 0.5);
}

bool TorxImage::IsLinear()
{
    TbqReadLocker read(this);
    return metadata.linear;
}

// Each value is log2(aperture² / (time × ISO)), so a higher value means less exposure. f/8 at
// 1/125 s and ISO 100 gives log2(80), about 6.32. The result has one value per image in image
// order, including images left out of the stitch.
void TorxProject::GetImageExposureValues(std::vector<double>& values, bool centre)
{
    values.clear();
    TbqReadLocker read(this);
    // A quantity is used only if every image has a positive value for it, since values with and
    // without it could not be compared. If none qualifies, each image gets log2(1) = 0.
    const auto allPositive = [&](double TorxImageMetadata::*field) {
        return std::all_of(images.begin(), images.end(),
                           [&](const auto& image) { return image->metadata.*field > 0.0; });
    };
    const bool useAperture = allPositive(&TorxImageMetadata::aperture);
    const bool useTime = allPositive(&TorxImageMetadata::exposureTime);
    const bool useIso = allPositive(&TorxImageMetadata::iso);
    for (const auto& image : images)
    {
        const TorxImageMetadata& m = image->metadata;
        double q = useAperture ? m.aperture * m.aperture : 1.0;
        if (useTime)
            q /= m.exposureTime;
        if (useIso)
            q /= m.iso;
        values.push_back(std::log2(q));
    }
    // An empty list must leave here, as the iterators below are dereferenced.
    if (!centre || values.empty())
        return;
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    // Centres on the middle of the range, not on the mean: 6, 6, 10 become -2, -2, 2. It is
    // computed before the loop because lowest and highest point into the values being changed.
    const double middle = (*highest + *lowest) / 2;
    for (double& value : values)
        value -= middle;
}

int TorxProject::DetectBracketSetSize()
{
    std::vector<double> values;
    GetImageExposureValues(values, false);
    // A plain repeat takes precedence; the mirrored pattern is looked for only when no repeat is
    // found, and its result is returned as it is.
    const int repeating = DetectRepeatPeriod(values);
    return repeating > 0 ? repeating : DetectMirroredPeriod(values);
}
