// Levels a whole aligned panorama by one common pitch and roll, found by least squares
// under one of four criteria, and decides whether a straightening is plausible.
#pragma once

#include "TvkOptimizerModel.h"

#include <cstdint>
#include <memory>
#include <vector>

class TorxProject;
class TvkLmDif;
class TvkMultiLevelProgress;

enum TvkLevelMode
{
    lmEqualRoll = 0,
    lmEqualPitch = 2,
    lmReferenceRoll = 3,
    lmLineControlPoints = 4,
};

class TvkPanoramaLeveler
{
public:
    TvkPanoramaLeveler();
    ~TvkPanoramaLeveler();
    TvkPanoramaLeveler(const TvkPanoramaLeveler&) = delete;
    TvkPanoramaLeveler& operator=(const TvkPanoramaLeveler&) = delete;

    // Under the project's read lock; withLines takes its active line points.
    void SetupFromProject(TorxProject& project, bool withLines);
    // The minimiser's status, 0 when there were fewer residuals than variables.
    int Level();
    // Equal pitch first, then equal roll, each judged by yaw span, pitch range and error.
    bool FindLevel();
    // Tries leaving out up to four trailing images that point steeply up or down.
    bool FindPlausibleLevel();
    // Under the project's write lock, through the notifying setters; the optimised flag stays.
    void ApplyToProject(TorxProject& project);

    // A difference of angles in degrees brought into [-180, 180).
    static double WrapAngle(double v);

    std::unique_ptr<TvkLmDif> m_LmDif;
    std::vector<TvkOptimizerControlPoint> m_LineControlPoints;
    std::vector<TvkWarpImageParams> m_Images;
    std::vector<bool> m_Selected;
    std::vector<TvkWarpImageParams> m_Levelled;
    std::vector<double> m_ReferenceRolls;
    std::int32_t m_MaxIterations = 100;
    TvkMultiLevelProgress* m_Progress = nullptr;
    TvkLevelMode m_Mode = lmEqualRoll;
    double m_Error = 0;
    double m_LevelPitch = 0;
    double m_LevelRoll = 0;
    bool m_OptimizeRoll = true;
    bool m_OptimizePitch = true;

private:
    static void ComputeResiduals(void* userData, TvkLmDif* minimiser, const double* parameters, double* residuals,
                                 int parameterIndex, TvkMultiLevelProgress* progress, int block, int blockCount);
    int ResidualCount() const;
    void SetAngles(const double* variables);
    void ApplyRotation();
    void Residuals(double* residuals) const;
    // Over the selected levelled images; all 0 without one.
    void MeasureSelection(double& yawSpan, double& pitchMin, double& pitchMax) const;
};
