// The photometric optimizer: samples of pixels that several images see, each image's
// exposure, white balance and flare, the shared response and vignetting curves, and the
// least-squares fits that estimate them.
#pragma once

#include "TvkEmorResponse.h"
#include "TvkLookupTable.h"
#include "TvkMatrix.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

class TorxProject;
class TorxSourceBitmapQuery;
class TvkLmDif;
class TvkMemBitmap;
class TvkMultiLevelProgress;

// One image's view of a sample point.
struct TvkPhotometricObservation
{
    std::int32_t image = 0;
    // ((y - cy)^2 + (x - cx)^2) / R^2 in that image.
    float r2 = 0.0f;
    // Normalised colour at the point; single-channel images repeat channel 0.
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    // Pixel position in the image.
    float x = 0.0f;
    float y = 0.0f;
};

// A point of the panorama sphere and the images that see it.
struct TvkPhotometricSample
{
    double yaw = 0.0;
    double pitch = 0.0;
    // Root mean square of the point's residuals at the last evaluation, without the response
    // mode's emphasis on differently exposed pairs; -1 before.
    double error = -1.0;
    // Local contrast where the point was drawn; -1 until measured.
    float contrast = -1.0f;
    std::vector<TvkPhotometricObservation> observations;
};

// The camera model of one project image.
struct TvkPhotometricImageParams
{
    // Multipliers of the camera (the reciprocals of the project's corrections).
    double exposure = 1.0;
    double red = 1.0;
    double blue = 1.0;
    // Added to the scene light before exposure.
    double flare = 0.0;
    bool freeWhiteBalance = false;
    bool freeExposure = false;
    bool freeFlare = false;
    // The data are linear: no response curve applies.
    bool linear = false;
};

class TvkPhotometricOptimizer
{
public:
    TvkPhotometricOptimizer(TorxProject* project, TorxSourceBitmapQuery* bitmaps);
    ~TvkPhotometricOptimizer();
    TvkPhotometricOptimizer(const TvkPhotometricOptimizer&) = delete;
    TvkPhotometricOptimizer& operator=(const TvkPhotometricOptimizer&) = delete;

    // Appends samples drawn from the selected images of the project. progress may be null.
    void CollectSamples(TvkMultiLevelProgress* progress, std::vector<TvkPhotometricSample>& samples, int baseCount,
                        int perImageCount);

    // Sizes and fills the parameter and residual columns for the current flags and
    // evaluates the residuals once.
    void PrepareFit(TvkMatrix<double>& parameters, TvkMatrix<double>& residuals);
    void PackParameters(double* destination) const;
    // Reads a parameter vector back and normalises every image group.
    void UnpackParameters(const double* source);
    // Writes the residuals and every sample's error; parameterIndex is -1 for a full
    // evaluation or the one parameter changed since the last one.
    void ComputeResiduals(double* destination, int parameterIndex);
    // One least-squares fit of the free parameters.
    void FitParameters(TvkMultiLevelProgress* progress);
    // The residuals of the current values.
    void ComputeErrors(TvkMatrix<double>& residuals);
    // The staged fits; imageSet holds the images whose values may change.
    void Optimize(TvkMultiLevelProgress* progress, bool vignetting, bool response, bool exposure,
                  bool fineTuneExposure, bool whiteBalance, bool flare, std::set<int> imageSet, bool allImages);
    // Start values from the project; fromMetadataOnly ignores the stored exposure corrections.
    void CollectPhotometricImages(bool fromMetadataOnly);
    // Writes the per-image values and both curves back to the project.
    void WritePhotometricResults();

    // The number of parameters and residuals of the current flags.
    int CountParameters() const;
    int CountResiduals() const;

    std::vector<TvkPhotometricImageParams> m_Images;
    std::array<std::vector<double>, 3> m_ResponseCoefficients;
    std::vector<double> m_VignettingCoefficients;
    bool m_FreeResponse = true;
    bool m_FreeVignetting = true;
    // One curve (red's) serves all three channels.
    bool m_SingleResponse = true;
    std::vector<std::vector<std::int32_t>> m_ImageGroups;
    std::map<std::int32_t, std::int32_t> m_GroupOfImage;
    std::vector<TvkPhotometricSample> m_Samples;
    std::int32_t m_ResponseCount = 3;
    std::int32_t m_VignettingCount = 3;
    // k of the robust residual; 0 or below turns it off.
    double m_RobustThreshold = -1.0;
    bool m_SlopePenalty = false;
    bool m_VignettingPenalty = false;
    double m_ResponseRegularisation = 0.0;
    // 0 plain, 1 favouring differently exposed pairs, 2 colour ratio.
    std::int32_t m_ResidualMode = 0;
    std::array<TvkLookupTable, 3> m_LinearisationTables;
    std::array<TvkLookupTable, 3> m_ResponseTables;
    std::vector<double> m_LogExposures;
    TvkEmorResponse m_ScratchModel;
    std::vector<std::int32_t> m_ReferenceObservations;
    std::array<double, 3> m_MinimumSlopes{};
    TorxProject* m_Project = nullptr;
    TorxSourceBitmapQuery* m_Bitmaps = nullptr;
    // When set, FitParameters calls it in place of the least-squares pass, so that the
    // stage sequence can be watched without fitting.
    std::function<void(TvkPhotometricOptimizer&)> m_FitHook;

private:
    // The coefficients each channel's tables were built from: a Jacobian column of a later
    // parameter must not read tables left over from the previous column's trial curve.
    std::array<std::vector<double>, 3> m_TableCoefficients;

    int CountCurves() const { return m_SingleResponse ? 1 : 3; }
    void RebuildTables(int channel);
    // What one sample's residuals came to: how many were written, and the sum of their
    // squares without the response mode's emphasis, from which the sample's error is formed.
    struct SampleFit
    {
        int written = 0;
        double squares = 0.0;
    };
    SampleFit ComputeSampleResiduals(const TvkPhotometricSample& sample, int reference, double penalty,
                                     double* out) const;
    void NormaliseGroups();
    static void ResidualCallback(void* userData, TvkLmDif* minimiser, const double* parameters, double* residuals,
                                 int parameterIndex, TvkMultiLevelProgress* progress, int block, int blockCount);
};

// Contrast of the neighbourhood of pixel (x, y): small in flat areas.
double LocalContrast(const TvkMemBitmap& bitmap, int x, int y);
// Removes samples at random down to maxCount, sparing images with minPerImage
// observations or fewer.
void ThinSamples(std::vector<TvkPhotometricSample>& samples, int maxCount, int minPerImage);
// Removes the worst-fitting samples while their error stands out from the rest, sparing
// images with minPerImage observations or fewer and pairs of images that share that few.
void PruneSamples(std::vector<TvkPhotometricSample>& samples, int budget, double keepFraction, int minPerImage);
// The sample indexes in ascending order of error.
void SortSamplesByError(const std::vector<TvkPhotometricSample>& samples, std::vector<int>& indexes);
// The images linked by samples, each group ascending, groups by their smallest image.
void BuildImageGroups(const std::vector<TvkPhotometricSample>& samples, std::vector<std::vector<std::int32_t>>& groups);
