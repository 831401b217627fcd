// The Levenberg-Marquardt minimiser: finite-difference columns, progress mapping, every
// result code on a problem of its own, cancellation, and scipy's minima as reference.
#include "TbqProcessTimer.h"
#include "TestPaths.h"
#include "TvkException.h"
#include "TvkLmDif.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Matrix = TvkMatrix<double>;
using Residuals = std::function<void(const double* x, double* f)>;

Matrix RowVector(const std::vector<double>& values)
{
    Matrix m(static_cast<int>(values.size()), 1);
    std::copy(values.begin(), values.end(), m.GetData());
    return m;
}

std::vector<double> Values(const Matrix& m)
{
    return std::vector<double>(m.GetData(), m.GetData() + m.GetCount());
}

// What the minimiser calls, with a record of the calls.
struct Problem
{
    explicit Problem(Residuals r) : residuals(std::move(r)) {}

    Residuals residuals;
    int calls = 0;
    int jacobianPasses = 0;
    std::vector<int> indexes;
    int prepareCalls = 0;
    // What the prepare function saw last; the evaluation that follows must see the same.
    int preparedIndex = -2;
    const double* preparedParameters = nullptr;
    // Abort() on the progress object when this Jacobian pass starts (0 = never).
    int abortAtJacobianPass = 0;
};

void CallResiduals(void* userData, TvkLmDif*, const double* x, double* f, int index, TvkMultiLevelProgress* progress,
                   int, int)
{
    Problem& p = *static_cast<Problem*>(userData);
    ++p.calls;
    p.indexes.push_back(index);
    if (p.prepareCalls > 0)
    {
        EXPECT_EQ(p.preparedIndex, index);
        EXPECT_EQ(p.preparedParameters, x);
    }
    if (index == 0 && ++p.jacobianPasses == p.abortAtJacobianPass && progress)
        progress->Abort();
    p.residuals(x, f);
}

void CallPrepare(void* userData, TvkLmDif*, const double* x, int index)
{
    Problem& p = *static_cast<Problem*>(userData);
    ++p.prepareCalls;
    p.preparedIndex = index;
    p.preparedParameters = x;
}

void Attach(TvkLmDif& lm, Problem& problem)
{
    lm.residualFunction = &CallResiduals;
    lm.userData = &problem;
}

// A process timer that moves one second at every reading, so every abort check and
// every progress report is due, whatever the machine's speed.
class SteppingClock
{
public:
    SteppingClock() { SetProcessTimerSource(&m_Source); }
    ~SteppingClock() { SetProcessTimerSource(nullptr); }

private:
    static std::int64_t Read()
    {
        static std::atomic<std::int64_t> now{0};
        return now += 1000;
    }
    TbqProcessTimerSource m_Source{&Read, 1000};
};

void Rosenbrock(const double* x, double* f)
{
    f[0] = 10 * (x[1] - x[0] * x[0]);
    f[1] = 1 - x[0];
}

// A minimum at a kink so sharp that every damped step is rejected.
void Kink(const double* x, double* f)
{
    f[0] = 1 + 1e6 * std::fabs(x[0] - 1);
}

TEST(LmDif, LogProgress)
{
    const struct
    {
        double value, start, target, scale, expected;
    } cases[] = {
        {10, 100, 1, 100, 50},  {1000, 100, 1, 100, 0},  {0.5, 100, 1, 100, 100}, {7, 5, 5, 80, 80},
        {1, 0, 1e-7, 100, 0},   {1, 100, 0, 100, 0},     {1, -1, 1e-7, 100, 0},    {1e-3, 1, 1e-6, 80, 40},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TvkLmDif::LogProgress(c.value, c.start, c.target, c.scale), c.expected, 1e-12)
            << c.value << " " << c.start << " " << c.target;
}

TEST(LmDif, ComputeColumnStep)
{
    // h = x[i] x max(relative step, 1e-6), at least 1e-10 in magnitude.
    const struct
    {
        double x, relativeStep, h;
    } cases[] = {
        {0, 1e-6, 1e-10}, {2, 1e-6, 2e-6}, {-3, 1e-6, -3e-6}, {1e-5, 1e-6, 1e-10}, {2, 1e-8, 2e-6}, {2, 1e-3, 2e-3},
    };
    for (const auto& c : cases)
    {
        std::vector<double> seen;
        Problem problem{[&seen](const double* x, double* f) {
            seen.assign(x, x + 2);
            f[0] = 3 * x[0];
            f[1] = HUGE_VAL; // unchanged, so exactly 0 although inf - inf is NaN
            f[2] = x[1];
        }};
        TvkLmDif lm;
        Attach(lm, problem);
        lm.prepareFunction = &CallPrepare;
        lm.relativeStep = c.relativeStep;
        const Matrix x = RowVector({c.x, 5});
        const Matrix f0 = RowVector({3 * c.x, HUGE_VAL, 5});
        Matrix column;
        lm.ComputeColumn(0, x, f0, column, nullptr, false);
        ASSERT_EQ(problem.calls, 1);
        EXPECT_EQ(problem.prepareCalls, 1);
        EXPECT_EQ(problem.indexes[0], 0);
        // Only the perturbed parameter moves, by h.
        EXPECT_EQ(seen, (std::vector<double>{c.x + c.h, 5}));
        ASSERT_EQ(column.GetCount(), 3);
        EXPECT_NEAR(column.GetData()[0], 3, 1e-3) << c.x;
        EXPECT_EQ(column.GetData()[1], 0.0);
        EXPECT_EQ(column.GetData()[2], 0.0);
        EXPECT_EQ(column.GetData()[0], ((c.x + c.h) * 3 - 3 * c.x) / c.h) << c.x;
    }
}

TEST(LmDif, ComputeColumnRejectsBadIndex)
{
    Problem problem{[](const double*, double* f) { f[0] = 0; }};
    TvkLmDif lm;
    Attach(lm, problem);
    Matrix column;
    for (int i : {-1, 1})
        EXPECT_THROW(lm.ComputeColumn(i, RowVector({1}), RowVector({0}), column, nullptr, false), TvkMatrixException);
    EXPECT_EQ(problem.calls, 0);
}

// Neighbour differences around a ring of count parameters plus one anchor residual.
Residuals Ring(std::vector<double> offsets)
{
    return [offsets](const double* x, double* f) {
        const int count = static_cast<int>(offsets.size());
        for (int i = 0; i < count; ++i)
            f[i] = x[(i + 1) % count] - x[i] - offsets[i];
        f[count] = x[0];
    };
}

TEST(LmDif, RingJacobianIsStoredSparse)
{
    Problem problem{Ring(std::vector<double>(40, 0.25))};
    TvkLmDif lm;
    Attach(lm, problem);
    Matrix x(40, 1), f(41, 1);
    problem.residuals(x.GetData(), f.GetData());
    TvkSparseVectorSet jacobian;
    lm.ComputeJacobian(x, f, jacobian, nullptr, false);
    ASSERT_EQ(jacobian.GetCount(), 40);
    EXPECT_EQ(jacobian.GetLength(), 41);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_FALSE(jacobian[i].IsDense()) << i;
        EXPECT_EQ(jacobian[i].GetStored(), i == 0 ? 3 : 2) << i;
    }
}

struct CodeCase
{
    const char* name;
    std::vector<double> start;
    int residualCount;
    void (*residuals)(const double* x, double* f);
    void (*configure)(TvkLmDif& lm);
    int abortAtJacobianPass;
    int code;
    std::vector<double> x;
    std::vector<double> f;
    double finalError;
    int steps;
    int evaluations; // -1: not checked
};

void PrintTo(const CodeCase& c, std::ostream* out)
{
    *out << c.name;
}

void Defaults(TvkLmDif&) {}

int g_NaNCalls = 0;

const CodeCase kCodeCases[] = {
    // The first step from this start is rejected, the second accepted: both count.
    {"1_iteration_limit", {-1.2, 1}, 2, &Rosenbrock, [](TvkLmDif& lm) { lm.iterationLimit = 2; }, 0, LmIterationLimit,
     {-0.93979396912312507, 0.81733189467861123}, {-0.65880809721586164, 1.9397939691231252}, 1.4485904789835584, 2,
     -1},
    // Cancelled as the second Jacobian pass starts: the point after the first accepted step.
    {"2_cancelled", {-1.2, 1}, 2, &Rosenbrock, [](TvkLmDif& lm) { lm.returnOnCancel = true; }, 2, LmCancelled,
     {-0.93979396912312507, 0.81733189467861123}, {-0.65880809721586164, 1.9397939691231252}, 1.4485904789835584, 2,
     -1},
    {"3_too_few_residuals", {1, 2}, 1, [](const double* x, double* f) { f[0] = x[0] + x[1]; }, &Defaults, 0,
     LmTooFewResiduals, {1, 2}, {0}, -1, 0, 0},
    {"4_zero_at_start", {3}, 1, [](const double* x, double* f) { f[0] = x[0] - 3; }, &Defaults, 0, LmErrorReached, {3},
     {0}, 0, 0, 1},
    {"5_small_steps", {6}, 1, [](const double* x, double* f) { f[0] = (x[0] - 5) * (x[0] - 5); },
     [](TvkLmDif& lm) { lm.errorTolerance = 0; }, 0, LmSmallSteps, {5.0000026894601861}, {7.2331960926794585e-12},
     7.2331960926794585e-12, 20, -1},
    {"6_small_decreases", {1}, 2,
     [](const double* x, double* f) {
         f[0] = x[0] * x[0] + 10;
         f[1] = x[0];
     },
     &Defaults, 0, LmSmallDecreases, {-0.00097703107701104831}, {10.000000954589725, -0.00097703107701104831},
     7.0710685206121831, 12, -1},
    {"7_damping_at_minimum", {0}, 3,
     [](const double* x, double* f) {
         for (int i = 0; i < 3; ++i)
             f[i] = x[0] - (i + 1);
     },
     &Defaults, 0, LmDampingLimit, {1.9999999999282234}, {0.99999999992822342, -7.1776584675831145e-11, -1.0000000000717766},
     0.81649658092772615, 9, -1},
    {"7_kink", {1}, 1, &Kink, &Defaults, 0, LmDampingLimit, {1}, {1}, 1, 5, -1},
    // Rejected steps count against the limit too.
    {"1_rejected_steps", {1}, 1, &Kink, [](TvkLmDif& lm) { lm.iterationLimit = 3; }, 0, LmIterationLimit, {1}, {1}, 1,
     3, -1},
    {"8_no_parameter_matters", {1}, 2,
     [](const double*, double* f) {
         f[0] = 1;
         f[1] = 2;
     },
     &Defaults, 0, LmNoParameterMatters, {1}, {1, 2}, 1.5811388300841895, 0, 2},
    {"9_nan_at_trial", {1}, 1, [](const double* x, double* f) { f[0] = ++g_NaNCalls > 2 ? NAN : x[0] - 3; }, &Defaults,
     0, LmNotANumber, {1}, {-2}, 2, 0, 3},
};

class LmDifCode : public testing::TestWithParam<CodeCase>
{
protected:
    SteppingClock m_Clock;
};

void ExpectClose(const std::vector<double>& got, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-12 * std::fabs(expected[i]) + 1e-15) << what << " " << i;
}

TEST_P(LmDifCode, EndsWithItsCode)
{
    const CodeCase& c = GetParam();
    g_NaNCalls = 0;
    Problem problem{c.residuals};
    problem.abortAtJacobianPass = c.abortAtJacobianPass;
    TvkLmDif lm;
    Attach(lm, problem);
    c.configure(lm);
    TvkMultiLevelProgress progress;
    Matrix x = RowVector(c.start);
    Matrix f(c.residualCount, 1);
    EXPECT_EQ(lm.Minimize(&progress, x, f), c.code);
    ExpectClose(Values(x), c.x, "x");
    ExpectClose(Values(f), c.f, "f");
    EXPECT_NEAR(lm.GetFinalError(), c.finalError, 1e-12 * std::fabs(c.finalError));
    EXPECT_EQ(lm.GetStepCount(), c.steps);
    if (c.evaluations >= 0)
    {
        EXPECT_EQ(problem.calls, c.evaluations);
    }
    EXPECT_EQ(progress.GetLevels().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(LmDif, LmDifCode, testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Residuals that are infinite or NaN where the minimiser looks: at the start, in a Jacobian
// column, or a finite jump too steep for a finite slope.
struct NonFiniteCase
{
    const char* name;
    std::vector<double> start;
    int residualCount;
    void (*residuals)(const double* x, double* f);
    std::vector<double> x; // the last accepted point
    int steps;
};

void PrintTo(const NonFiniteCase& c, std::ostream* out)
{
    *out << c.name;
}

const NonFiniteCase kNonFiniteCases[] = {
    {"infinite_at_start", {0, 1}, 2,
     [](const double* x, double* f) {
         f[0] = x[0] == 0 ? HUGE_VAL : 1 / x[0];
         f[1] = x[1];
     },
     {0, 1}, 0},
    {"nan_in_a_column", {0, 0.5}, 3,
     [](const double* x, double* f) {
         f[0] = x[0] - 1 + x[1];
         f[1] = x[0] == 0 ? 1.0 : NAN;
         f[2] = x[1];
     },
     {0, 0.5}, 0},
    {"infinite_slope", {0, 0}, 2,
     [](const double* x, double* f) {
         f[0] = x[0] > 0 ? 1e300 : 1.0;
         f[1] = x[1] - 2;
     },
     {0, 0}, 0},
    // The first step is taken (x[1] is not in the system then), the second Jacobian is NaN.
    {"nan_after_a_step", {1, 0}, 2,
     [](const double* x, double* f) {
         f[0] = x[0] - 3;
         f[1] = x[0] > 2 && x[1] != 0 ? NAN : 0.0;
     },
     {1 + 2 / 1.001, 0}, 1},
};

// Step texts come with every inner step; a run that would never end is cancelled.
void CancelAfterManySteps(void* userData, TvkMultiLevelProgress* progress, const wxString*, int)
{
    if (++*static_cast<int*>(userData) > 10000)
        progress->Abort();
}

class LmDifNonFinite : public testing::TestWithParam<NonFiniteCase>
{
protected:
    SteppingClock m_Clock;
};

TEST_P(LmDifNonFinite, EndsWithCode9AtTheLastAcceptedPoint)
{
    const NonFiniteCase& c = GetParam();
    Problem problem{c.residuals};
    TvkLmDif lm;
    Attach(lm, problem);
    lm.showStepTexts = true;
    TvkMultiLevelProgress progress;
    int texts = 0;
    progress.SetTextCallback(&CancelAfterManySteps, &texts);
    Matrix x = RowVector(c.start);
    Matrix f(c.residualCount, 1);
    EXPECT_EQ(lm.Minimize(&progress, x, f), LmNotANumber);
    ASSERT_EQ(x.GetCount(), static_cast<int>(c.x.size()));
    for (size_t i = 0; i < c.x.size(); ++i)
        EXPECT_NEAR(x.GetData()[i], c.x[i], 1e-9) << i;
    std::vector<double> expected(c.residualCount);
    c.residuals(x.GetData(), expected.data());
    EXPECT_EQ(Values(f), expected);
    EXPECT_EQ(lm.GetStepCount(), c.steps);
    EXPECT_EQ(progress.GetLevels().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(LmDif, LmDifNonFinite, testing::ValuesIn(kNonFiniteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LmDif, CancelWithoutReturnReachesCaller)
{
    SteppingClock clock;
    Problem problem{&Rosenbrock};
    problem.abortAtJacobianPass = 2;
    TvkLmDif lm;
    Attach(lm, problem);
    TvkMultiLevelProgress progress;
    Matrix x = RowVector({-1.2, 1}), f(2, 1);
    EXPECT_THROW(lm.Minimize(&progress, x, f), TvkAbort);
    EXPECT_EQ(progress.GetLevels().size(), 1u);
    EXPECT_EQ(lm.GetFinalError(), -1);
}

// The residual function's own abort test may fire in the first evaluation, before any step.
TEST(LmDif, CancelInTheFirstEvaluation)
{
    for (bool returnOnCancel : {true, false})
    {
        Problem problem{[](const double*, double*) { throw TvkAbort(); }};
        TvkLmDif lm;
        Attach(lm, problem);
        lm.returnOnCancel = returnOnCancel;
        TvkMultiLevelProgress progress;
        Matrix x = RowVector({-1.2, 1}), f(2, 1);
        if (returnOnCancel)
        {
            EXPECT_EQ(lm.Minimize(&progress, x, f), LmCancelled);
            EXPECT_EQ(Values(x), (std::vector<double>{-1.2, 1}));
        }
        else
            EXPECT_THROW(lm.Minimize(&progress, x, f), TvkAbort);
        EXPECT_EQ(progress.GetLevels().size(), 1u) << returnOnCancel;
        EXPECT_EQ(lm.GetFinalError(), -1) << returnOnCancel;
        EXPECT_EQ(problem.calls, 1) << returnOnCancel;
    }
}

TEST(LmDif, FailureOfTheResidualsPopsTheLevel)
{
    Problem problem{[](const double* x, double* f) {
        if (x[0] != 1)
            throw TvkException("residuals failed");
        f[0] = 1;
        f[1] = x[0];
    }};
    TvkLmDif lm;
    Attach(lm, problem);
    TvkMultiLevelProgress progress;
    Matrix x = RowVector({1}), f(2, 1);
    EXPECT_THROW(lm.Minimize(&progress, x, f), TvkException);
    EXPECT_EQ(progress.GetLevels().size(), 1u);
}

TEST(LmDif, UnusedParameterStaysAndStepsAccumulate)
{
    Problem problem{[](const double* x, double* f) {
        f[0] = x[0] - 1;
        f[1] = 2 * (x[0] - 1.5);
        f[2] = x[2] * x[2] - 4;
    }};
    TvkLmDif lm;
    Attach(lm, problem);
    Matrix x = RowVector({0, 0.123456789, 3}), f(3, 1);
    lm.Minimize(nullptr, x, f);
    EXPECT_EQ(x.GetData()[1], 0.123456789);
    EXPECT_NEAR(x.GetData()[0], 1.4, 1e-6);
    EXPECT_NEAR(x.GetData()[2], 2, 1e-6);
    const int steps = lm.GetStepCount();
    EXPECT_GT(steps, 0);
    x = RowVector({0, 0, 3});
    lm.Minimize(nullptr, x, f);
    EXPECT_EQ(lm.GetStepCount(), 2 * steps);
}

// A parameter whose slope is so small that its squares underflow to 0 still has a slope:
// it is no zero column, and damping it by nothing would leave the damped system singular,
// so that every step of the other parameters is rejected too.
TEST(LmDif, ColumnWhoseSquaresUnderflowStillLetsTheOthersMove)
{
    Problem problem{[](const double* x, double* f) {
        f[0] = x[0] - 3;
        f[1] = 1e-170 * x[1] - 1;
    }};
    TvkLmDif lm;
    Attach(lm, problem);
    Matrix x = RowVector({10, 2e170}), f(2, 1);
    lm.Minimize(nullptr, x, f);
    EXPECT_NEAR(x.GetData()[0], 3, 1e-6);
    EXPECT_GT(lm.GetStepCount(), 0);
}

TEST(LmDif, MinimizeArraysCopiesBoth)
{
    Problem problem{&Rosenbrock};
    TvkLmDif lm;
    Attach(lm, problem);
    double x[2] = {-1.2, 1}, f[2] = {0, 0};
    EXPECT_EQ(lm.MinimizeArrays(nullptr, x, 2, f, 2), LmErrorReached);
    EXPECT_NEAR(x[0], 1, 1e-6);
    EXPECT_NEAR(x[1], 1, 1e-6);
    double expected[2];
    Rosenbrock(x, expected);
    EXPECT_EQ(f[0], expected[0]);
    EXPECT_EQ(f[1], expected[1]);
    EXPECT_NEAR(lm.GetFinalError(), std::hypot(f[0], f[1]) / std::sqrt(2.0), 1e-20);
}

TEST(LmDif, ShapesMustBeVectors)
{
    Problem problem{&Rosenbrock};
    TvkLmDif lm;
    Attach(lm, problem);
    Matrix x(2, 2), f(2, 1);
    EXPECT_THROW(lm.Minimize(nullptr, x, f), TvkMatrixException);
    Matrix column(1, 2), square(2, 2);
    EXPECT_THROW(lm.Minimize(nullptr, column, square), TvkMatrixException);
    EXPECT_EQ(problem.calls, 0);
}

void RecordPercent(void* userData, TvkMultiLevelProgress*, int percent)
{
    static_cast<std::vector<int>*>(userData)->push_back(percent);
}

TEST(LmDif, ProgressPercents)
{
    SteppingClock clock;
    Problem problem{[](const double* x, double* f) { f[0] = (x[0] - 5) * (x[0] - 5); }};
    TvkLmDif lm;
    Attach(lm, problem);
    lm.errorTolerance = 0;
    TvkMultiLevelProgress progress;
    std::vector<int> percents;
    progress.SetPercentCallback(&RecordPercent, &percents);
    Matrix x = RowVector({6}), f(1, 1);
    ASSERT_EQ(lm.Minimize(&progress, x, f), LmSmallSteps);
    // The relative step falls geometrically towards 1e-6 and maps onto 0..80; each of the
    // two small steps before the third adds a third of the remaining 20.
    ASSERT_GE(percents.size(), 4u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.end()[-1], 93);
    EXPECT_EQ(percents.end()[-2], 87);
    EXPECT_GT(percents.end()[-3], 70);
    EXPECT_LT(percents.end()[-3], 80);
}

void RecordText(void* userData, TvkMultiLevelProgress*, const wxString* text, int line)
{
    static_cast<std::vector<std::pair<int, wxString>>*>(userData)->emplace_back(line, *text);
}

TEST(LmDif, StepTexts)
{
    Problem problem{&Rosenbrock};
    TvkLmDif lm;
    Attach(lm, problem);
    lm.showStepTexts = true;
    lm.iterationLimit = 1;
    TvkMultiLevelProgress progress;
    std::vector<std::pair<int, wxString>> texts;
    progress.SetTextCallback(&RecordText, &texts);
    Matrix x = RowVector({-1.2, 1}), f(2, 1);
    lm.Minimize(&progress, x, f);
    // One inner step: step count 0 and the start error sqrt((4.4^2 + 2.2^2) / 2).
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].first, 1);
    EXPECT_EQ(texts[0].second, wxString::FromUTF8("步长数: 0"));
    EXPECT_EQ(texts[1].first, 2);
    EXPECT_EQ(texts[1].second, wxString::FromUTF8("平均误差: 3.479"));
}

// scipy's minima, read from the committed table.
class LmOracle
{
public:
    LmOracle()
    {
        std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/components/TvkMultiLevelProgress/tests/oracles/lm_cases.csv");
        std::string line;
        std::getline(in, line); // header
        while (std::getline(in, line))
        {
            std::istringstream fields(line);
            std::string problem, field, index, value;
            std::getline(fields, problem, ',');
            std::getline(fields, field, ',');
            std::getline(fields, index, ',');
            std::getline(fields, value, ',');
            m_Values[{problem, field}].push_back(std::stod(value));
        }
    }
    const std::vector<double>& Get(const std::string& problem, const std::string& field) const
    {
        return m_Values.at({problem, field});
    }

private:
    std::map<std::pair<std::string, std::string>, std::vector<double>> m_Values;
};

Residuals Exponential(std::vector<double> t, std::vector<double> y)
{
    return [t, y](const double* p, double* f) {
        for (size_t k = 0; k < t.size(); ++k)
            f[k] = p[0] * std::exp(-p[1] * t[k]) + p[2] - y[k];
    };
}

TEST(LmDif, ReachesScipyMinima)
{
    const LmOracle oracle;
    const struct
    {
        const char* name;
        Residuals residuals;
        int residualCount;
    } problems[] = {
        {"rosenbrock", &Rosenbrock, 2},
        {"exponential", Exponential(oracle.Get("exponential", "t"), oracle.Get("exponential", "y")), 20},
        {"ring", Ring(oracle.Get("ring", "offset")), 41},
    };
    for (const auto& [name, residuals, residualCount] : problems)
    {
        SCOPED_TRACE(name);
        const std::vector<double>& minimum = oracle.Get(name, "minimum");
        const double rms = oracle.Get(name, "rms")[0];
        Problem problem{residuals};
        TvkLmDif lm;
        Attach(lm, problem);
        // Stop on small steps only, so the point is as close as the steps can tell.
        lm.errorTolerance = 0;
        lm.decreaseTolerance = 0;
        Matrix x = RowVector(oracle.Get(name, "start")), f(residualCount, 1);
        const int code = lm.Minimize(nullptr, x, f);
        // Rosenbrock's residuals can reach exactly 0, which even a tolerance of 0 accepts.
        EXPECT_TRUE(code == LmSmallSteps || code == LmDampingLimit || (code == LmErrorReached && rms == 0)) << code;
        double largest = 0;
        for (double v : minimum)
            largest = std::max(largest, std::fabs(v));
        for (size_t i = 0; i < minimum.size(); ++i)
            EXPECT_NEAR(x.GetData()[i], minimum[i], 1e-5 * largest) << i;
        // A zero minimum (Rosenbrock) can only be compared absolutely.
        EXPECT_NEAR(lm.GetFinalError(), rms, 1e-6 * rms + 1e-12);
    }
}

// NIST's nonlinear regression problems whose parameters differ in scale by up to seven
// orders of magnitude, from NIST's own starts, against the certified values (11 digits).
// MGH10 from its first start takes about 5000 steps (b1 falls below 1e-28 on the way), against
// the core's usual limit of 200. BoxBOD and Rat43 from their second start only: from the
// first, BoxBOD stops on the plateau where its exponential has died out (b1 the mean of y,
// b2 33; MINPACK's damped steps stop there too), and Rat43 reaches the certified sum of
// squares with b4 off by 2.3e-6 of itself, where the forward differences leave no step that
// still lowers the error, however small the step tolerance.
constexpr double kMisraX[] = {77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8,
                              378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
constexpr double kMisraY[] = {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02,
                              44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};
constexpr double kMgh10X[] = {50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100, 105, 110, 115, 120, 125};
constexpr double kMgh10Y[] = {34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744,
                              8261,  7030,  6005,  5147,  4427,  3820,  3307,  2872};
constexpr double kBoxBodX[] = {1, 2, 3, 5, 7, 10};
constexpr double kBoxBodY[] = {109, 149, 149, 191, 213, 224};
constexpr double kRat43X[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr double kRat43Y[] = {16.08,  33.83,  65.80,  97.20,  191.55, 326.20, 386.87, 520.53,
                              590.03, 651.92, 724.93, 699.56, 689.96, 637.56, 717.41};
constexpr double kMisraStart1[] = {500, 1e-4};
constexpr double kMisra1bStart2[] = {300, 2e-4};
constexpr double kMisra1cStart2[] = {600, 2e-4};
constexpr double kMisra1aStart2[] = {250, 5e-4};
constexpr double kMisra1dStart2[] = {450, 3e-4};
constexpr double kMgh10Start1[] = {2, 400000, 25000};
constexpr double kMgh10Start2[] = {0.02, 4000, 250};
constexpr double kBoxBodStart[] = {100, 0.75};
constexpr double kRat43Start[] = {700, 5, 0.75, 1.3};
constexpr double kMisra1a[] = {2.3894212918e+02, 5.5015643181e-04};
constexpr double kMisra1b[] = {3.3799746163e+02, 3.9039091287e-04};
constexpr double kMisra1c[] = {6.3642725809e+02, 2.0813627256e-04};
constexpr double kMisra1d[] = {4.3736970754e+02, 3.0227324449e-04};
constexpr double kMgh10[] = {5.6096364710e-03, 6.1813463463e+03, 3.4522363462e+02};
constexpr double kBoxBod[] = {2.1380940889e+02, 5.4723748542e-01};
constexpr double kRat43[] = {6.9964151270e+02, 5.2771253025e+00, 7.5962938329e-01, 1.2792483859e+00};

struct NistCase
{
    const char* name;
    double (*model)(const double* b, double x);
    std::span<const double> xs, ys, start, certified;
    double certifiedSquares;
    int iterationLimit = 0; // 0: the core's own
};

void PrintTo(const NistCase& c, std::ostream* out)
{
    *out << c.name;
}

// Misra1a's model is also BoxBOD's.
double Misra1a(const double* b, double x)
{
    return b[0] * (1 - std::exp(-b[1] * x));
}

double Misra1b(const double* b, double x)
{
    return b[0] * (1 - 1 / ((1 + b[1] * x / 2) * (1 + b[1] * x / 2)));
}

double Misra1c(const double* b, double x)
{
    return b[0] * (1 - 1 / std::sqrt(1 + 2 * b[1] * x));
}

double Misra1d(const double* b, double x)
{
    return b[0] * b[1] * x / (1 + b[1] * x);
}

double Mgh10(const double* b, double x)
{
    return b[0] * std::exp(b[1] / (x + b[2]));
}

double Rat43(const double* b, double x)
{
    return b[0] / std::pow(1 + std::exp(b[1] - b[2] * x), 1 / b[3]);
}

constexpr NistCase kNistCases[] = {
    {"Misra1a_start1", &Misra1a, kMisraX, kMisraY, kMisraStart1, kMisra1a, 1.2455138894e-01},
    {"Misra1a_start2", &Misra1a, kMisraX, kMisraY, kMisra1aStart2, kMisra1a, 1.2455138894e-01},
    {"Misra1b_start1", &Misra1b, kMisraX, kMisraY, kMisraStart1, kMisra1b, 7.5464681533e-02},
    {"Misra1b_start2", &Misra1b, kMisraX, kMisraY, kMisra1bStart2, kMisra1b, 7.5464681533e-02},
    {"Misra1c_start1", &Misra1c, kMisraX, kMisraY, kMisraStart1, kMisra1c, 4.0966836971e-02},
    {"Misra1c_start2", &Misra1c, kMisraX, kMisraY, kMisra1cStart2, kMisra1c, 4.0966836971e-02},
    {"Misra1d_start1", &Misra1d, kMisraX, kMisraY, kMisraStart1, kMisra1d, 5.6419295283e-02},
    {"Misra1d_start2", &Misra1d, kMisraX, kMisraY, kMisra1dStart2, kMisra1d, 5.6419295283e-02},
    {"MGH10_start1", &Mgh10, kMgh10X, kMgh10Y, kMgh10Start1, kMgh10, 8.7945855171e+01, 8000},
    {"MGH10_start2", &Mgh10, kMgh10X, kMgh10Y, kMgh10Start2, kMgh10, 8.7945855171e+01},
    {"BoxBOD_start2", &Misra1a, kBoxBodX, kBoxBodY, kBoxBodStart, kBoxBod, 1.1680088766e+03},
    {"Rat43_start2", &Rat43, kRat43X, kRat43Y, kRat43Start, kRat43, 8.7864049080e+03},
};

class LmDifNist : public testing::TestWithParam<NistCase>
{
};

TEST_P(LmDifNist, ReachesTheCertifiedMinimum)
{
    const NistCase& c = GetParam();
    Problem problem{[&c](const double* b, double* f) {
        for (size_t k = 0; k < c.xs.size(); ++k)
            f[k] = c.model(b, c.xs[k]) - c.ys[k];
    }};
    TvkLmDif lm;
    Attach(lm, problem);
    lm.errorTolerance = 0;
    lm.decreaseTolerance = 0;
    if (c.iterationLimit > 0)
        lm.iterationLimit = c.iterationLimit;
    Matrix x = RowVector({c.start.begin(), c.start.end()}), f(static_cast<int>(c.xs.size()), 1);
    const int code = lm.Minimize(nullptr, x, f);
    EXPECT_TRUE(code == LmSmallSteps || code == LmDampingLimit) << code;
    for (size_t i = 0; i < c.certified.size(); ++i)
        EXPECT_NEAR(x.GetData()[i], c.certified[i], 1e-6 * std::fabs(c.certified[i])) << i;
    EXPECT_NEAR(f.Dot(f), c.certifiedSquares, 1e-9 * c.certifiedSquares);
}

INSTANTIATE_TEST_SUITE_P(LmDif, LmDifNist, testing::ValuesIn(kNistCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
