// Levenberg-Marquardt least squares with a forward-difference Jacobian stored column
// by column, sparse where a column is mostly zero.
#pragma once

#include "TvkMatrix.h"
#include "TvkSparseVector.h"

#include <functional>
#include <memory>

class TvkLmDif;
class TvkLmDifThreadPool;
class TvkMultiLevelProgress;

// Fills the residuals for the given parameters. parameterIndex is -1 at the current
// point and the perturbed parameter during the Jacobian pass. blockCount is 0 for a full
// evaluation; otherwise only block's share of the residuals is filled (the split is the
// function's own), possibly on several threads at once.
using TvkLmDifResidualFunction = void (*)(void* userData, TvkLmDif* minimiser, const double* parameters,
                                          double* residuals, int parameterIndex, TvkMultiLevelProgress* progress,
                                          int block, int blockCount);
// Called before each evaluation with the same parameters and index.
using TvkLmDifPrepareFunction = void (*)(void* userData, TvkLmDif* minimiser, const double* parameters,
                                         int parameterIndex);

// A client that evaluates the residuals of several Jacobian columns at once, each on a slot
// that holds its own copy of what the prepare function would otherwise change in place.
class TvkLmDifColumnSlots
{
public:
    virtual ~TvkLmDifColumnSlots() = default;
    // Runs column(index, slot) for index 0 .. count - 1 on the calling thread and up to helpers
    // others, and returns when all have ended. No two running calls share a slot; the calling
    // thread's calls have slot 0.
    virtual void RunColumns(int count, int helpers, const std::function<void(int index, int slot)>& column) = 0;
    // Prepares slot for the parameters, as the prepare function would, and fills the residuals
    // there, as the residual function would in one block. progress is null except on slot 0.
    virtual void EvaluateOnSlot(int slot, const double* parameters, double* residuals, int parameterIndex,
                                TvkMultiLevelProgress* progress) = 0;
};

// Why Minimize stopped.
enum TvkLmDifResult
{
    LmIterationLimit = 1,      // iterationLimit accepted and rejected steps
    LmCancelled = 2,           // only with returnOnCancel
    LmTooFewResiduals = 3,     // fewer residuals than parameters
    LmErrorReached = 4,        // error at or below errorTolerance
    LmSmallSteps = 5,          // relative step at or below relativeStep, smallStepLimit times in a row
    LmSmallDecreases = 6,      // relative decrease at or below decreaseTolerance, smallDecreaseLimit times
    LmDampingLimit = 7,        // damping factor beyond 10000, or zero and rejected
    LmNoParameterMatters = 8,  // every Jacobian column is zero
    LmNotANumber = 9,          // the residual norm, a Jacobian column or the damping is not finite
};

class TvkLmDif
{
public:
    TvkLmDif();
    ~TvkLmDif();
    TvkLmDif(const TvkLmDif&) = delete;
    TvkLmDif& operator=(const TvkLmDif&) = delete;

    TvkLmDifResidualFunction residualFunction = nullptr;
    TvkLmDifPrepareFunction prepareFunction = nullptr;
    void* userData = nullptr;
    int iterationLimit = 200;
    // The finite-difference step relative to each parameter, and the small-step tolerance.
    double relativeStep = 1e-6;
    int smallStepLimit = 3;
    double errorTolerance = 1e-7;
    double decreaseTolerance = 0.001;
    int smallDecreaseLimit = 4;
    // A cancel then ends Minimize with LmCancelled instead of passing TvkAbort on.
    bool returnOnCancel = false;
    // Step count and average error as progress texts on lines 1 and 2.
    bool showStepTexts = false;
    // Workers of the Jacobian pool, and threads of the column slots; 0 or less: one per processor.
    int threadCount = -1;
    // When set, the columns of a Jacobian without the pool are evaluated at once on its slots,
    // in place of the prepare and residual functions, given more than one thread and a Jacobian
    // of fewestSlotEntries (columns x residuals) or more: below that, waking the slots' threads
    // costs more than the columns take.
    TvkLmDifColumnSlots* columnSlots = nullptr;
    long long fewestSlotEntries = 30000;

    // Minimises the sum of squared residuals over the row vector x; f receives the
    // residuals. On return x and f hold the best point found. progress may be null.
    int Minimize(TvkMultiLevelProgress* progress, TvkMatrix<double>& x, TvkMatrix<double>& f);
    int MinimizeArrays(TvkMultiLevelProgress* progress, double* parameters, int n, double* residuals, int m);

    // Forward difference of all residuals with respect to parameter i at x, where the
    // residuals are f0; the pool form evaluates the residuals in blocks on workers.
    void ComputeColumn(int i, const TvkMatrix<double>& x, const TvkMatrix<double>& f0, TvkMatrix<double>& column,
                       TvkMultiLevelProgress* progress, bool usePool);
    void ComputeJacobian(const TvkMatrix<double>& x, const TvkMatrix<double>& f0, TvkSparseVectorSet& set,
                         TvkMultiLevelProgress* progress, bool usePool);

    // Every accepted or rejected step; Minimize does not reset it.
    int GetStepCount() const { return m_StepCount; }
    // Root mean square of the residuals after the last Minimize; -1 before.
    double GetFinalError() const { return m_FinalError; }

    // Maps a value falling geometrically from start to target onto 0..scale.
    static double LogProgress(double value, double start, double target, double scale);

private:
    struct Iteration;

    void Evaluate(const TvkMatrix<double>& x, TvkMatrix<double>& f, int parameterIndex,
                  TvkMultiLevelProgress* progress);
    void ComputeColumnsOnSlots(const TvkMatrix<double>& x, const TvkMatrix<double>& f0, TvkSparseVectorSet& set,
                               TvkMultiLevelProgress* progress, int helpers);
    int Iterate(Iteration& it, TvkMatrix<double>& x, TvkMatrix<double>& f);
    void UpdateScale(Iteration& it);
    int CheckConvergence(Iteration& it);
    int SolveDamped(Iteration& it, TvkMatrix<double>& x, TvkMatrix<double>& f);
    void ReportStep(const Iteration& it);
    double TryStep(Iteration& it, const TvkMatrix<double>& x);
    void Accept(Iteration& it, double trialError, TvkMatrix<double>& x, TvkMatrix<double>& f);

    int m_StepCount = 0;
    double m_FinalError = -1.0;
    std::unique_ptr<TvkLmDifThreadPool> m_Pool;
};
