// Least-squares orientation and lens values of a panorama from its control points: single
// runs, the phased optimisation and the image-by-image build-up.
#pragma once

#include "TvkOptimizerModel.h"

#include <cstdint>
#include <memory>

class TvkLmDif;
class TvkMultiLevelProgress;
class TvkPositionColumnSlots;

// A control point has no position in an image; ends the run. Deliberately not a
// TvkException, so that no general handler takes it for a failure of the job.
class ECPProjectionFailed
{
};

class TvkPositionOptimizer
{
public:
    TvkPositionOptimizer();
    ~TvkPositionOptimizer();
    TvkPositionOptimizer(const TvkPositionOptimizer&) = delete;
    TvkPositionOptimizer& operator=(const TvkPositionOptimizer&) = delete;

    // One minimiser run in the residual mode; the minimiser's status, 0 after a mapping failure.
    int RunPositionOptimizer(int mode, bool& projectionFailed);
    // Orientation first, then lens values; the status of the last run.
    int Optimize();
    // Optimize with the distortion terms a, b and c held at their start values where the
    // points cannot tell them from the field of view: always for shots in one row or ring,
    // and otherwise when, with them free, the points leave the field of view or an angle
    // looser than an alignment's tolerance (then the fit runs again from the same start).
    // Shots not placed yet are placed with the terms held first and their layout judged then;
    // that fit is the result unless, for a layout other than a row, a free fit from it is
    // pinned.
    int OptimizeHoldingLooseDistortion();
    // Adds the images one by one from the first of every connected group.
    void OptimizeIncrementally();
    bool IsResultPlausible() const;

    // Sets model's variables to the minimiser's parameters; the image whose value parameterIndex
    // varies, -1 for a shared value or none.
    static int SetParameters(TvkOptimizerModel& model, const double* parameters, int parameterIndex);
    // The residuals of model in mode for the points of the block (start, step; step 0 for all),
    // where only those of variedImage change unless it is -1; the others keep their values.
    static void FillResiduals(const TvkOptimizerModel& model, int variedImage, int mode, double* residuals,
                              TvkMultiLevelProgress* progress, int start, int step);

    std::unique_ptr<TvkLmDif> m_LmDif;
    std::int32_t m_ResidualMode = rmOneDirection;
    std::int32_t m_VariedImage = -1;
    std::int32_t m_MaxIterations = 500;
    double m_StepTolerance = 0.000001;
    std::int32_t m_StepCount = 3;
    double m_ErrorTolerance = 0.000001;
    double m_ImprovementTolerance = 0.001;
    std::int32_t m_ImprovementCount = 4;
    bool m_StopOnCancel = false;
    bool m_ShowStatus = false;
    TvkOptimizerModel m_Model;
    double m_Error = 0;
    TvkMultiLevelProgress* m_Progress = nullptr;
    bool m_FixLensStart = true;
    std::int32_t m_NumThreads = -1;

private:
    // The Jacobian columns evaluated at once, each on its own copy of m_Model.
    std::unique_ptr<TvkPositionColumnSlots> m_ColumnSlots;

    static void PrepareParameters(void* userData, TvkLmDif* minimiser, const double* parameters, int parameterIndex);
    static void ComputeResiduals(void* userData, TvkLmDif* minimiser, const double* parameters, double* residuals,
                                 int parameterIndex, TvkMultiLevelProgress* progress, int start, int step);
    void StepTo(double percent);
    // Runs mode 2, and after a mapping failure falls back as the main phase describes.
    int RunWithAngularFallback(double failurePercent);
};
