// The data of a position optimisation: image descriptions, the shared lens, which values
// are optimised, the control points, and their residuals for the least-squares minimiser.
#pragma once

#include "TvkImageTransforms.h"
#include "TvkWarpImageParams.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

class TorxProject;
struct TorxControlPoint;

// One optimisable value of an image description; the index of its flag.
enum TvkOptimizerValue
{
    ovYaw = 0,
    ovPitch = 1,
    ovRoll = 2,
    ovLensA = 3,
    ovLensB = 4,
    ovLensC = 5,
    ovHfov = 6,
    ovShiftD = 7,
    ovShiftE = 8,
    ovShearG = 9,
    ovShearT = 10,
    ovViewpointFirst = 11, // the five viewpoint values in their order in TvkWarpImageParams
    ovValueCount = 16,
};

struct TvkOptimizerFlags
{
    std::array<bool, ovValueCount> flags{};

    bool& operator[](int index) { return flags[index]; }
    bool operator[](int index) const { return flags[index]; }
    bool operator==(const TvkOptimizerFlags&) const = default;
    int Count() const;
    // Flag by flag AND.
    TvkOptimizerFlags Combine(const TvkOptimizerFlags& other) const;
    void SetOrientation(bool value);
};

struct TvkOptimizerControlPoint
{
    std::int32_t m_Image1 = 0;
    std::int32_t m_Image2 = 0;
    // Pixel indexes in the uncropped images; the pixel centre is at index + 0.5.
    double m_X1 = 0;
    double m_Y1 = 0;
    double m_X2 = 0;
    double m_Y2 = 0;
    // The error after the last run (MeanControlPointDistance).
    double m_Distance = 0;
    // Outside the consistent set of the consensus filter; the optimiser ignores it.
    bool m_Rejected = false;
    bool m_Active = true;
    // 0 normal, 1 vertical line, 2 horizontal line.
    std::int32_t m_Type = 0;

    bool IsLine() const { return m_Type == 1 || m_Type == 2; }
};

enum TvkResidualMode
{
    rmAngular = 0,
    rmBothDirections = 1,
    rmOneDirection = 2,
    rmDistance = 3,
};

// One value of the variable vector: the image whose record holds it (-1 for the shared
// record) and which value it is (a TvkOptimizerValue).
struct TvkOptimizerVariable
{
    std::int32_t image = -1;
    std::int32_t value = 0;
};

// A project control point between the given images (model or project indexes), active.
TvkOptimizerControlPoint OptimizerControlPointOf(const TorxControlPoint& source, int image1, int image2);

// The value of a description that a flag index names.
double& OptimizerValue(TvkWarpImageParams& params, int index);
double OptimizerValue(const TvkWarpImageParams& params, int index);

class TvkOptimizerModel
{
public:
    TvkOptimizerModel();
    ~TvkOptimizerModel();
    TvkOptimizerModel(const TvkOptimizerModel&) = default;
    // Keeps this model's panorama projection.
    TvkOptimizerModel& operator=(const TvkOptimizerModel& other);

    // The variable vector from position on, which advances; room for 16 x (images + 1).
    void GetVariables(double* variables, int& position) const;
    void SetVariables(const double* variables, int& position);
    void PropagateSharedValues();
    // The image whose value sits at index of the variable vector; -1 for a shared value or
    // an index outside the vector.
    int ImageOfVariable(int index) const;
    // Every value of the variable vector, in its order.
    std::vector<TvkOptimizerVariable> Variables() const;
    void NormalizeAngles();
    // Optimised lens coefficients that are tiny or huge restart from +-0.01.
    void FixLensStartValues();

    // Slots of one point in one evaluation.
    static int ResidualCount(const TvkOptimizerControlPoint& point, int mode);
    // True when a mapping failed and nothing usable was written. The transforms come from a set
    // over m_Images made after its last change, which a pass over many points shares.
    bool ComputeControlPointResiduals(const TvkOptimizerControlPoint& point, int mode,
                                      TvkImageTransforms& transforms, double* residuals, int& position) const;
    bool ComputeControlPointError(const TvkOptimizerControlPoint& point, int mode, TvkImageTransforms& transforms,
                                  double& error) const;
    double MeanControlPointDistance();

    void ImagesByControlPointCount(std::vector<int>& order) const;
    void ConnectedGroups(std::vector<std::vector<int>>& groups) const;
    void AnchorImages(std::set<int>& anchors) const;
    void SetPositionFlags();

    // Under the project's read lock; allowLines admits line points.
    void SetupFromProject(TorxProject& project, bool allowLines);
    // Under the project's write lock, without notifications; the same allowLines as the set-up.
    void ApplyToProject(TorxProject& project, bool allowLines) const;

    TvkWarpImageParams m_Shared;
    TvkOptimizerFlags m_SharedFlags;
    std::vector<TvkWarpImageParams> m_Images;
    std::vector<TvkOptimizerFlags> m_ImageFlags;
    std::vector<TvkOptimizerFlags> m_OwnFlags;
    std::vector<TvkOptimizerControlPoint> m_ControlPoints;
    std::int32_t m_PanoramaProjection = vkwpEquirectangular;

private:
    // Calls visit(record, flags) for the shared record and then every image, in vector order.
    template <typename Visit>
    void ForEachRecord(Visit visit) const;
    bool ComputeLineResidual(const TvkOptimizerControlPoint& point, TvkImageTransforms& transforms,
                             double& residual) const;
};
