// Moving the photometric values between a project and the optimizer: start values in,
// results out.
#include "TvkPhotometricOptimizer.h"

#include "TorxImage.h"
#include "TorxProject.h"
#include "TorxRecordAssign.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>

namespace
{
// The project keeps corrections as base-2 logarithms; the optimizer models the camera, whose
// multipliers are their reciprocals.
double MultiplierOf(double storedLog2)
{
    return std::exp2(-storedLog2);
}

double StoredLog2Of(double multiplier)
{
    return -std::log2(multiplier);
}

void ThrowInvalidImage(std::size_t index)
{
    throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("图像 %d 的光度参数无效")),
                                        static_cast<int>(index) + 1));
}

// A multiplier must be a positive finite number for its logarithm to exist.
bool IsUsableImage(const TvkPhotometricImageParams& image)
{
    const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    return positive(image.exposure) && positive(image.red) && positive(image.blue) && std::isfinite(image.flare);
}

// Values come back through exp2 and log2; a difference of rounding alone keeps the stored value,
// so that writing unchanged results wakes no listener. An exact 0 (a correction below the
// limit) is always stored, so that no remainder of rounding size stays behind.
void StoreResult(TorxImage& image, double& field, double value)
{
    if (value != 0.0 && std::fabs(value - field) <= 1e-12 * std::max(1.0, std::fabs(field)))
        return;
    image.SetDouble(&field, value);
}

void CheckCoefficients(const std::vector<double>& coefficients)
{
    for (double c : coefficients)
        if (!std::isfinite(c))
            throw TvkException(TranslateText(wxString::FromUTF8("无效值: ")) + wxString::FromCDouble(c));
}
} // namespace

void TvkPhotometricOptimizer::CollectPhotometricImages(bool fromMetadataOnly)
{
    TorxProject& project = *m_Project;
    TbqReadLocker lock(&project);
    std::vector<double> exposureValues;
    project.GetImageExposureValues(exposureValues, true);
    CheckCoefficients(project.cameraCurveParams);
    CheckCoefficients(project.vignettingParams);

    std::vector<TvkPhotometricImageParams> images;
    for (std::size_t i = 0; i < project.images.size(); ++i)
    {
        TorxImage& source = *project.images[i];
        const std::array<double, 4>& stored = source.exposureParams;
        TvkPhotometricImageParams image;
        const double ev = (i < exposureValues.size() ? exposureValues[i] : 0.0) + (fromMetadataOnly ? 0.0 : stored[3]);
        image.exposure = MultiplierOf(ev);
        image.red = MultiplierOf(stored[0]);
        image.blue = MultiplierOf(stored[1]);
        image.flare = stored[2];
        image.linear = source.IsLinear();
        if (!std::isfinite(stored[3]) || !IsUsableImage(image))
            ThrowInvalidImage(i);
        images.push_back(image);
    }
    m_Images = std::move(images);
    m_ResponseCoefficients.fill(project.cameraCurveParams);
    m_VignettingCoefficients = project.vignettingParams;
}

void TvkPhotometricOptimizer::WritePhotometricResults()
{
    TorxProject& project = *m_Project;
    for (std::size_t i = 0; i < m_Images.size(); ++i)
        if (!IsUsableImage(m_Images[i]))
            ThrowInvalidImage(i);
    CheckCoefficients(m_ResponseCoefficients[0]);
    CheckCoefficients(m_VignettingCoefficients);

    TbqUpdateLocker lock(&project);
    std::vector<double> exposureValues;
    project.GetImageExposureValues(exposureValues, true);
    // Only the images both sides know: a project that lost images meanwhile keeps the rest.
    const std::size_t count = std::min(m_Images.size(), project.images.size());
    // The exposure values come from the metadata as it is now; every correction is checked
    // before the first store, so that a value that is not a number changes nothing.
    std::vector<double> corrections;
    for (std::size_t i = 0; i < count; ++i)
    {
        double correction = StoredLog2Of(m_Images[i].exposure) - (i < exposureValues.size() ? exposureValues[i] : 0.0);
        if (!std::isfinite(correction))
            ThrowInvalidImage(i);
        corrections.push_back(std::fabs(correction) < 0.00001 ? 0.0 : correction);
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        const TvkPhotometricImageParams& image = m_Images[i];
        TorxImage& target = *project.images[i];
        const double correction = corrections[i];
        StoreResult(target, target.exposureParams[1], StoredLog2Of(image.blue));
        StoreResult(target, target.exposureParams[0], StoredLog2Of(image.red));
        StoreResult(target, target.exposureParams[2], image.flare);
        StoreResult(target, target.exposureParams[3], correction);
    }
    AssignField(&project, project.cameraCurveParams, m_ResponseCoefficients[0]);
    AssignField(&project, project.vignettingParams, m_VignettingCoefficients);
}
