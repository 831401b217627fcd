// Levenberg-Marquardt least squares with a forward-difference Jacobian stored column
// by column, sparse where a column is mostly zero.
#include "TvkLmDif.h"
#include "TvkLmDifThreadPool.h"

#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkThreadPool.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <vector>

namespace
{
void CheckAbort(TvkMultiLevelProgress* progress)
{
    if (progress)
        progress->CheckAbort();
}

double Norm(const TvkMatrix<double>& v)
{
    return std::sqrt(v.Dot(v));
}

bool AllFinite(const TvkSparseVectorSet& set)
{
    for (int i = 0; i < set.GetCount(); ++i)
    {
        const double* values = set[i].GetValues();
        if (!std::all_of(values, values + set[i].GetStored(), [](double v) { return std::isfinite(v); }))
            return false;
    }
    return true;
}

// The forward difference of the residuals f0 at x in parameter i, into column;
// evaluate(perturbed, residuals) fills the residuals at x with parameter i moved by its step.
template <typename Evaluate>
void ForwardDifference(int i, double relativeStep, const TvkMatrix<double>& x, const TvkMatrix<double>& f0,
                       TvkMatrix<double>& column, TvkMultiLevelProgress* progress, Evaluate evaluate)
{
    if (i < 0 || i >= x.GetCount())
        throw TvkMatrixException("Index out of range");
    TvkMatrix<double> perturbed(x);
    CheckAbort(progress);
    double h = x.GetData()[i] * std::max(relativeStep, 1e-6);
    if (std::fabs(h) < 1e-10)
        h = 1e-10;
    perturbed.GetData()[i] += h;
    const int m = f0.GetCount();
    // A residual function may leave out entries that the parameter cannot move; they must
    // then hold f0, not what the buffer held from the previous column.
    column.Copy(f0);
    evaluate(perturbed, column);
    CheckAbort(progress);
    double* values = column.GetData();
    const double* start = f0.GetData();
    // Residuals that did not move give exact zeros, which keep the column sparse.
    for (int k = 0; k < m; ++k)
        values[k] = values[k] == start[k] ? 0.0 : (values[k] - start[k]) / h;
}

// Counts consecutive iterations whose value stayed at or below the tolerance and ends
// with code when there were limit of them; otherwise advances the progress percent.
int TrackSmallChanges(double value, double reference, double tolerance, int& count, int limit, double floor,
                      int code, double& percent)
{
    if (value <= tolerance)
    {
        if (++count >= limit)
            return code;
        percent = std::max(percent, floor + (100 - floor) * count / limit);
        return 0;
    }
    count = 0;
    percent = std::max(percent, TvkLmDif::LogProgress(value, reference, tolerance, floor));
    return 0;
}
} // namespace

// The state of one Minimize run.
struct TvkLmDif::Iteration
{
    TvkMultiLevelProgress* progress;
    int residualCount;
    double error;        // norm of the residuals at the current point
    double startError;
    double percent = 0;
    double stepFloor;    // where progress stands when the steps start to be small
    double decreaseFloor;
    int k = 0;           // accepted and rejected steps of this run
    int smallSteps = 0;
    int smallDecreases = 0;
    double stepNorm = 0;  // relative size of the last solved step
    double decrease = 0;  // relative decrease of the last accepted step
    double stepReference = 0;
    double decreaseReference = 0;
    double mu = 0;        // damping, relative to each parameter's scale
    double largestDiagonal = 0;
    TvkSparseVectorSet jacobian;
    TvkMatrix<int> kept;  // parameter -> column of the reduced system, or -1
    // Per parameter: the largest diagonal element of the normal equations seen in this run.
    std::vector<double> largestSeen;
    TvkMatrix<double> normal, diagonal, scale, gradient, delta, trialX, trialF;
};

TvkLmDif::TvkLmDif() : m_Pool(std::make_unique<TvkLmDifThreadPool>(this)) {}

TvkLmDif::~TvkLmDif() = default;

double TvkLmDif::LogProgress(double value, double start, double target, double scale)
{
    if (start == target)
        return scale;
    if (start <= 0 || target <= 0)
        return 0;
    const double clamped = std::clamp(value, std::min(start, target), std::max(start, target));
    return scale * std::log(clamped / start) / std::log(target / start);
}

void TvkLmDif::Evaluate(const TvkMatrix<double>& x, TvkMatrix<double>& f, int parameterIndex,
                        TvkMultiLevelProgress* progress)
{
    TVK_ASSERT(residualFunction != nullptr);
    if (prepareFunction)
        prepareFunction(userData, this, x.GetData(), parameterIndex);
    residualFunction(userData, this, x.GetData(), f.GetData(), parameterIndex, progress, 0, 0);
}

void TvkLmDif::ComputeColumn(int i, const TvkMatrix<double>& x, const TvkMatrix<double>& f0,
                             TvkMatrix<double>& column, TvkMultiLevelProgress* progress, bool usePool)
{
    ForwardDifference(i, relativeStep, x, f0, column, progress,
                      [&](const TvkMatrix<double>& perturbed, TvkMatrix<double>& residuals) {
                          if (usePool)
                              m_Pool->Compute(perturbed, residuals, i, progress);
                          else
                              Evaluate(perturbed, residuals, i, progress);
                      });
}

void TvkLmDif::ComputeJacobian(const TvkMatrix<double>& x, const TvkMatrix<double>& f0, TvkSparseVectorSet& set,
                               TvkMultiLevelProgress* progress, bool usePool)
{
    const int n = x.GetCount();
    set.SetSize(f0.GetCount(), n);
    // The size first: most Jacobians are small, and counting the processors is a system call.
    if (!usePool && columnSlots && static_cast<long long>(n) * f0.GetCount() >= fewestSlotEntries)
    {
        const int threads = std::min(ResolveThreadCount(threadCount), n);
        if (threads > 1)
        {
            ComputeColumnsOnSlots(x, f0, set, progress, threads - 1);
            return;
        }
    }
    TvkMatrix<double> column;
    for (int i = 0; i < n; ++i)
    {
        ComputeColumn(i, x, f0, column, progress, usePool);
        set.SetVector(i, column);
    }
}

// Each column as ComputeColumn gives it, only progress and its cancel belong to slot 0 alone.
// A failed column stops the columns after it, and the failure of the first failed column
// passes on: the one that the columns in order would have met.
void TvkLmDif::ComputeColumnsOnSlots(const TvkMatrix<double>& x, const TvkMatrix<double>& f0,
                                     TvkSparseVectorSet& set, TvkMultiLevelProgress* progress, int helpers)
{
    const int n = x.GetCount();
    std::vector<TvkMatrix<double>> slotColumns(helpers + 1);
    std::vector<std::exception_ptr> failures(n);
    std::atomic<int> firstFailed{n};
    columnSlots->RunColumns(n, helpers, [&](int i, int slot) {
        if (i > firstFailed.load())
            return;
        TvkMultiLevelProgress* const slotProgress = slot == 0 ? progress : nullptr;
        TvkMatrix<double>& column = slotColumns[slot];
        try
        {
            ForwardDifference(i, relativeStep, x, f0, column, slotProgress,
                              [&](const TvkMatrix<double>& perturbed, TvkMatrix<double>& residuals) {
                                  columnSlots->EvaluateOnSlot(slot, perturbed.GetData(), residuals.GetData(), i,
                                                              slotProgress);
                              });
            set.SetVector(i, column);
        }
        catch (...)
        {
            failures[i] = std::current_exception();
            int seen = firstFailed.load();
            while (i < seen && !firstFailed.compare_exchange_weak(seen, i))
            {
            }
        }
    });
    if (firstFailed.load() < n)
        std::rethrow_exception(failures[firstFailed.load()]);
}

int TvkLmDif::MinimizeArrays(TvkMultiLevelProgress* progress, double* parameters, int n, double* residuals, int m)
{
    TvkMatrix<double> x(n, 1), f(m, 1);
    std::copy(parameters, parameters + n, x.GetData());
    std::copy(residuals, residuals + m, f.GetData());
    const int code = Minimize(progress, x, f);
    std::copy(x.GetData(), x.GetData() + n, parameters);
    std::copy(f.GetData(), f.GetData() + m, residuals);
    return code;
}

int TvkLmDif::Minimize(TvkMultiLevelProgress* progress, TvkMatrix<double>& x, TvkMatrix<double>& f)
{
    if (!x.IsVector() || !f.IsVector())
        throw TvkMatrixException("Not a vector");
    m_FinalError = -1.0;
    const int n = x.GetLength(), m = f.GetLength();
    if (m < n)
        return LmTooFewResiduals;
    // Row vectors from here on; the element counts stay, so do the values.
    x.Resize(n, 1);
    f.Resize(m, 1);
    try
    {
        // The residual function may test for a cancel in this first evaluation as well.
        Evaluate(x, f, -1, progress);
    }
    catch (const TvkAbort&)
    {
        if (!returnOnCancel)
            throw;
        return LmCancelled;
    }

    Iteration it;
    it.progress = progress;
    it.residualCount = m;
    it.error = it.startError = Norm(f);
    it.stepFloor = (11 - smallStepLimit) * 100.0 / 10;
    it.decreaseFloor = (11 - smallDecreaseLimit) * 100.0 / 10;
    int code;
    {
        // Pushes a level and pops it on every way out.
        TvkProgressLevelScope level(progress, 0);
        try
        {
            code = Iterate(it, x, f);
        }
        catch (const TvkAbort&)
        {
            if (!returnOnCancel)
                throw;
            code = LmCancelled;
        }
    }
    m_FinalError = m > 0 ? it.error / std::sqrt(m) : 0.0;
    return code;
}

int TvkLmDif::Iterate(Iteration& it, TvkMatrix<double>& x, TvkMatrix<double>& f)
{
    // No step could ever lower an infinite or NaN error.
    if (!std::isfinite(it.error))
        return LmNotANumber;
    for (;;)
    {
        if (it.k >= iterationLimit)
            return LmIterationLimit;
        it.percent = std::max(it.percent, (it.k + 1) * 100.0 / iterationLimit);
        if (it.error <= errorTolerance)
            return LmErrorReached;
        it.percent = std::max(it.percent, LogProgress(it.error, it.startError, errorTolerance, 100));
        if (const int code = CheckConvergence(it))
            return code;

        ComputeJacobian(x, f, it.jacobian, it.progress, false);
        // An infinite or NaN slope makes every damped system unsolvable.
        if (!AllFinite(it.jacobian))
            return LmNotANumber;
        it.jacobian.RemoveZeroVectors(it.kept);
        if (it.jacobian.GetCount() == 0)
            return LmNoParameterMatters;
        CheckAbort(it.progress);
        it.jacobian.ProductMatrix(it.jacobian, it.normal, 0, 0, INT_MAX, INT_MAX);
        CheckAbort(it.progress);
        it.jacobian.MultiplyDense(f, it.gradient, 0, 0, INT_MAX, INT_MAX);
        CheckAbort(it.progress);
        it.normal.GetDiagonal(it.diagonal);
        it.largestDiagonal = it.diagonal.Max();
        UpdateScale(it);
        if (it.k == 0)
            it.mu = 0.001;
        if (const int code = SolveDamped(it, x, f))
            return code;
    }
}

// The damping scale of each column of the reduced system: its own diagonal element. A
// column whose squares underflow to 0 while its values do not would be damped by nothing,
// leaving the damped system singular so that every step, of every parameter, is rejected:
// it takes the largest diagonal element its parameter has had in this run, or 1.
void TvkLmDif::UpdateScale(Iteration& it)
{
    const int n = it.kept.GetCount();
    it.largestSeen.resize(n, 0.0);
    it.scale.Copy(it.diagonal);
    for (int i = 0; i < n; ++i)
    {
        const int column = it.kept.GetData()[i];
        if (column < 0)
            continue;
        double& seen = it.largestSeen[i];
        double& scale = it.scale.GetData()[column];
        seen = std::max(seen, scale);
        if (scale == 0)
            scale = seen > 0 ? seen : 1.0;
    }
}

int TvkLmDif::CheckConvergence(Iteration& it)
{
    if (it.k == 0)
        return 0;
    if (it.k == 1)
    {
        it.stepReference = it.stepNorm;
        it.decreaseReference = it.decrease;
    }
    if (const int code = TrackSmallChanges(it.stepNorm, it.stepReference, relativeStep, it.smallSteps,
                                           smallStepLimit, it.stepFloor, LmSmallSteps, it.percent))
        return code;
    return TrackSmallChanges(it.decrease, it.decreaseReference, decreaseTolerance, it.smallDecreases,
                             smallDecreaseLimit, it.decreaseFloor, LmSmallDecreases, it.percent);
}

// Tries damped steps on the current Jacobian until one lowers the error (0) or a stop
// condition ends the run (its code).
int TvkLmDif::SolveDamped(Iteration& it, TvkMatrix<double>& x, TvkMatrix<double>& f)
{
    double nu = 10;
    TvkMatrix<double> damped;
    for (;;)
    {
        ReportStep(it);
        // The damping limit below can never fire with these: inf > inf and NaN compare false.
        if (!std::isfinite(it.largestDiagonal) || !std::isfinite(it.mu))
            return LmNotANumber;
        if (it.mu > 10000)
            return LmDampingLimit;
        // Damping each parameter by its own curvature keeps the steps independent of the
        // parameters' units: a parameter a thousand times smaller than another still moves,
        // where one damping added to every diagonal element would freeze it.
        it.diagonal.MulScalar(1 + it.mu, damped);
        for (int c = 0; c < damped.GetCount(); ++c)
            if (it.diagonal.GetData()[c] == 0)
                damped.GetData()[c] = it.mu * it.scale.GetData()[c];
        it.normal.SetDiagonal(damped);
        const bool solved = it.normal.SolveCholesky(it.gradient, it.delta);
        CheckAbort(it.progress);
        const double trialError = solved ? TryStep(it, x) : it.error;
        if (std::isnan(trialError))
            return LmNotANumber;
        if (trialError < it.error)
        {
            Accept(it, trialError, x, f);
            return 0;
        }
        if (it.mu == 0)
            return LmDampingLimit;
        ++m_StepCount;
        ++it.k;
        // Rejected steps count against the limit too, so a run ends even when no step is taken.
        if (it.k >= iterationLimit)
            return LmIterationLimit;
        it.mu *= nu;
        nu *= 2;
    }
}

void TvkLmDif::ReportStep(const Iteration& it)
{
    if (!it.progress)
        return;
    it.progress->StepTo(it.percent);
    if (!showStepTexts)
        return;
    it.progress->DoSetText(wxString::Format(TranslateText(wxString::FromUTF8("步长数: %d")), m_StepCount), 1);
    it.progress->DoSetText(
        wxString::Format(TranslateText(wxString::FromUTF8("平均误差: %0.3f")), it.error / std::sqrt(it.residualCount)),
        2);
}

// Evaluates x minus the full step (zero for the parameters left out of the system) and
// returns the norm of its residuals.
double TvkLmDif::TryStep(Iteration& it, const TvkMatrix<double>& x)
{
    const int n = x.GetCount();
    it.trialX.Copy(x);
    double* trial = it.trialX.GetData();
    double squares = 0;
    for (int i = 0; i < n; ++i)
    {
        const int column = it.kept.GetData()[i];
        const double step = column >= 0 ? it.delta.GetData()[column] : 0.0;
        const double relative = std::fabs(step) / std::max(1e-8, std::fabs(trial[i]));
        squares += relative * relative;
        trial[i] -= step;
    }
    it.stepNorm = std::sqrt(squares);
    it.trialF.Resize(it.residualCount, 1);
    Evaluate(it.trialX, it.trialF, -1, it.progress);
    return Norm(it.trialF);
}

// Takes the trial point and adapts the damping to how well the linear model predicted
// the decrease (gain ratio).
void TvkLmDif::Accept(Iteration& it, double trialError, TvkMatrix<double>& x, TvkMatrix<double>& f)
{
    it.decrease = it.error > 0 ? (it.error - trialError) / it.error : 0.0;
    // The decrease the linear model predicts: delta . (mu D delta + g), D the damping scale.
    TvkMatrix<double> predicted;
    it.delta.ElementWise(it.scale, predicted, TvkMatrix<double>::Multiply);
    predicted.MulScalar(it.mu, predicted);
    predicted.ElementWise(it.gradient, predicted, TvkMatrix<double>::Add);
    double y = it.delta.Dot(predicted);
    if (y == 0)
        y = 1e-10;
    const double t = 2 * (it.error * it.error - trialError * trialError) / y - 1;
    it.mu *= std::max(0.33, 1 - t * t * t);
    x.Copy(it.trialX);
    f.Copy(it.trialF);
    it.error = trialError;
    ++m_StepCount;
    ++it.k;
}
