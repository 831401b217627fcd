// Least-squares orientation and lens values of a panorama from its control points: single
// runs, the phased optimisation and the image-by-image build-up.
#include "TvkPositionOptimizer.h"

#include "TvkImageTransforms.h"
#include "TvkLmDif.h"
#include "TvkMultiLevelProgress.h"
#include "TvkParameterUncertainty.h"
#include "TvkPointMapping.h"
#include "TvkPositionColumnSlots.h"
#include "TvkProfiler.h"
#include "TvkTranslation.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace
{
constexpr int kLensValues[] = {ovLensA, ovLensB, ovLensC, ovHfov};
constexpr int kDistortionValues[] = {ovLensA, ovLensB, ovLensC};
// How far apart, in radians, the lines from an image to its neighbours in one row may turn:
// the shots' own tilts and pitch offsets stay well within it, a neighbour above a shot of
// the row beside it is at a right angle.
constexpr double kRowLineSpread = std::numbers::pi / 4;

struct Settings
{
    double stepTolerance;
    double improvementTolerance;
    double errorTolerance;
    int maxIterations;
    int stepCount;
    int improvementCount;
};

// Puts the optimiser's minimiser settings back on every way out of a phase.
class SettingsRestorer
{
public:
    explicit SettingsRestorer(TvkPositionOptimizer& optimizer)
        : m_Optimizer(optimizer),
          m_Saved{optimizer.m_StepTolerance,  optimizer.m_ImprovementTolerance, optimizer.m_ErrorTolerance,
                  optimizer.m_MaxIterations,  optimizer.m_StepCount,            optimizer.m_ImprovementCount}
    {
    }
    ~SettingsRestorer()
    {
        m_Optimizer.m_StepTolerance = m_Saved.stepTolerance;
        m_Optimizer.m_ImprovementTolerance = m_Saved.improvementTolerance;
        m_Optimizer.m_ErrorTolerance = m_Saved.errorTolerance;
        m_Optimizer.m_MaxIterations = m_Saved.maxIterations;
        m_Optimizer.m_StepCount = m_Saved.stepCount;
        m_Optimizer.m_ImprovementCount = m_Saved.improvementCount;
    }
    SettingsRestorer(const SettingsRestorer&) = delete;
    SettingsRestorer& operator=(const SettingsRestorer&) = delete;

private:
    TvkPositionOptimizer& m_Optimizer;
    Settings m_Saved;
};

wxString AligningText()
{
    return TranslateText(wxString::FromUTF8("对准控制点..."));
}

bool OptimisesAny(const TvkOptimizerModel& model, std::span<const int> values)
{
    for (int value : values)
    {
        if (model.m_SharedFlags[value])
            return true;
        for (const TvkOptimizerFlags& flags : model.m_ImageFlags)
            if (flags[value])
                return true;
    }
    return false;
}

void ClearFlags(TvkOptimizerModel& model, std::span<const int> values)
{
    for (int value : values)
    {
        model.m_SharedFlags[value] = false;
        for (TvkOptimizerFlags& flags : model.m_ImageFlags)
            flags[value] = false;
    }
}

enum class ShotLayout
{
    OneRow,
    Spread,
    NotPlaced,
};

// Whether the shots form one row or ring: every image meets its neighbours along one line
// through its centre (left and right, or above and below for a camera turned on its side).
// There the overlaps lie at the same distances from the centres on every side a point comes
// from, and the points cannot tell a change of the field of view from radial distortion.
// Neighbours are the images a point joins; the line of each is where its centre maps into the
// image, taken without its sense, and a row keeps those lines within kRowLineSpread of one
// another. A neighbour whose centre lands on the image's own, as for shots not placed yet, has
// no line: unless other lines already spread, nothing is known of the layout then.
ShotLayout LayoutOf(const TvkOptimizerModel& model)
{
    std::vector<std::set<int>> neighbours(model.m_Images.size());
    for (const TvkOptimizerControlPoint& point : model.m_ControlPoints)
        if (point.m_Type == 0 && point.m_Image1 != point.m_Image2)
        {
            neighbours[point.m_Image1].insert(point.m_Image2);
            neighbours[point.m_Image2].insert(point.m_Image1);
        }
    const double limit = std::cos(2 * kRowLineSpread);
    bool placed = true;
    for (std::size_t i = 0; i < model.m_Images.size(); ++i)
    {
        const TvkWarpImageParams& image = model.m_Images[i];
        std::vector<std::array<double, 2>> lines;
        for (const int other : neighbours[i])
        {
            const TvkWarpImageParams& neighbour = model.m_Images[other];
            double x = 0, y = 0;
            if (!MapPoint(neighbour, image, neighbour.width / 2.0, neighbour.height / 2.0, x, y))
                continue;
            if (std::hypot(x - image.width / 2.0, y - image.height / 2.0) < 1)
            {
                placed = false;
                continue;
            }
            // The doubled angle makes a line and its opposite sense one direction.
            const double angle = 2 * std::atan2(y - image.height / 2.0, x - image.width / 2.0);
            const std::array<double, 2> line{std::cos(angle), std::sin(angle)};
            for (const std::array<double, 2>& seen : lines)
                if (seen[0] * line[0] + seen[1] * line[1] < limit)
                    return ShotLayout::Spread;
            lines.push_back(line);
        }
    }
    return placed ? ShotLayout::OneRow : ShotLayout::NotPlaced;
}
} // namespace

TvkPositionOptimizer::TvkPositionOptimizer()
    : m_LmDif(std::make_unique<TvkLmDif>()), m_ColumnSlots(std::make_unique<TvkPositionColumnSlots>(*this))
{
    m_LmDif->residualFunction = ComputeResiduals;
    m_LmDif->prepareFunction = PrepareParameters;
    m_LmDif->userData = this;
    m_LmDif->columnSlots = m_ColumnSlots.get();
}

TvkPositionOptimizer::~TvkPositionOptimizer() = default;

void TvkPositionOptimizer::StepTo(double percent)
{
    if (m_Progress)
        m_Progress->StepTo(percent);
}

int TvkPositionOptimizer::SetParameters(TvkOptimizerModel& model, const double* parameters, int parameterIndex)
{
    int position = 0;
    model.SetVariables(parameters, position);
    return model.ImageOfVariable(parameterIndex);
}

void TvkPositionOptimizer::FillResiduals(const TvkOptimizerModel& model, int variedImage, int mode,
                                         double* residuals, TvkMultiLevelProgress* progress, int start, int step)
{
    const int pointCount = static_cast<int>(model.m_ControlPoints.size());
    // The model stays as the parameters set it until this evaluation is over.
    TvkImageTransforms transforms(model.m_Images);
    int position = 0;
    int visited = 0;
    for (int i = 0; i < pointCount; ++i)
    {
        const TvkOptimizerControlPoint& point = model.m_ControlPoints[i];
        const bool inBlock = step == 0 || (i >= start && (i - start) % step == 0);
        if (inBlock && progress && visited++ % 128 == 0)
            progress->CheckAbort();
        // Points that the changed variable cannot move keep their residuals.
        const bool evaluate = inBlock && point.m_Active &&
                              (variedImage < 0 || point.m_Image1 == variedImage || point.m_Image2 == variedImage);
        if (!evaluate)
            position += TvkOptimizerModel::ResidualCount(point, mode);
        else if (model.ComputeControlPointResiduals(point, mode, transforms, residuals, position))
            throw ECPProjectionFailed();
    }
}

void TvkPositionOptimizer::PrepareParameters(void* userData, TvkLmDif*, const double* parameters, int parameterIndex)
{
    auto& self = *static_cast<TvkPositionOptimizer*>(userData);
    self.m_VariedImage = SetParameters(self.m_Model, parameters, parameterIndex);
}

void TvkPositionOptimizer::ComputeResiduals(void* userData, TvkLmDif*, const double*, double* residuals, int,
                                            TvkMultiLevelProgress* progress, int start, int step)
{
    const auto& self = *static_cast<const TvkPositionOptimizer*>(userData);
    FillResiduals(self.m_Model, self.m_VariedImage, self.m_ResidualMode, residuals, progress, start, step);
}

int TvkPositionOptimizer::RunPositionOptimizer(int mode, bool& projectionFailed)
{
    const TvkProfilerScope section("Optimize positions", __FILE__, __LINE__);
    TvkProgressLevelScope level(m_Progress, 0);
    if (m_Progress)
        m_Progress->SetText(AligningText());
    projectionFailed = false;
    m_ResidualMode = mode;
    if (m_FixLensStart)
        m_Model.FixLensStartValues();
    int residualCount = 0;
    for (const TvkOptimizerControlPoint& point : m_Model.m_ControlPoints)
        residualCount += TvkOptimizerModel::ResidualCount(point, mode);
    std::vector<double> x(ovValueCount * (m_Model.m_Images.size() + 1));
    int n = 0;
    m_Model.GetVariables(x.data(), n);
    std::vector<double> residuals(residualCount);

    TvkLmDif& lm = *m_LmDif;
    lm.iterationLimit = m_MaxIterations;
    lm.relativeStep = m_StepTolerance;
    lm.smallStepLimit = m_StepCount;
    lm.errorTolerance = m_ErrorTolerance;
    lm.decreaseTolerance = m_ImprovementTolerance;
    lm.smallDecreaseLimit = m_ImprovementCount;
    lm.returnOnCancel = m_StopOnCancel;
    lm.showStepTexts = m_ShowStatus;
    lm.threadCount = m_NumThreads;
    int status;
    try
    {
        status = lm.MinimizeArrays(m_Progress, x.data(), n, residuals.data(), residualCount);
    }
    catch (const ECPProjectionFailed&)
    {
        // x still holds the start values.
        projectionFailed = true;
        status = 0;
    }
    int position = 0;
    m_Model.SetVariables(x.data(), position);
    m_Model.NormalizeAngles();
    m_Error = m_Model.MeanControlPointDistance();
    return status;
}

int TvkPositionOptimizer::RunWithAngularFallback(double failurePercent)
{
    bool failed;
    const TvkOptimizerModel backup = m_Model;
    int status = RunPositionOptimizer(rmOneDirection, failed);
    if (!failed)
        return status;
    // The angular mode cannot fail, and its solution is a start from which the points map.
    StepTo(failurePercent);
    m_Model = backup;
    status = RunPositionOptimizer(rmAngular, failed);
    if (status == 2)
        return status;
    const TvkOptimizerModel angular = m_Model;
    StepTo(100);
    status = RunPositionOptimizer(rmOneDirection, failed);
    if (failed)
        m_Model = angular;
    return status;
}

int TvkPositionOptimizer::Optimize()
{
    TvkProgressLevelScope level(m_Progress, 0);
    if (m_Progress)
        m_Progress->SetText(AligningText());
    const TvkOptimizerModel backup = m_Model;
    int status = 0;
    if (OptimisesAny(m_Model, kLensValues))
    {
        // The orientations first, with the lens held, so that the lens starts from a sane fit.
        ClearFlags(m_Model, kLensValues);
        StepTo(30);
        TvkProgressLevelScope prePhase(m_Progress, 0);
        StepTo(80);
        {
            SettingsRestorer restorer(*this);
            m_StepTolerance = 0.001;
            m_ImprovementTolerance = 0.1;
            m_StepCount = 2;
            m_ImprovementCount = 4;
            m_MaxIterations = 80;
            const TvkOptimizerModel start = m_Model;
            bool failed;
            status = RunPositionOptimizer(rmOneDirection, failed);
            if (failed)
            {
                // Repeating mode 2 from the same start would fail again.
                StepTo(100);
                m_Model = start;
                status = RunPositionOptimizer(rmAngular, failed);
            }
        }
        m_Model.m_SharedFlags = backup.m_SharedFlags;
        m_Model.m_ImageFlags = backup.m_ImageFlags;
    }
    if (status == 2)
        return status;
    StepTo(100);
    TvkProgressLevelScope mainPhase(m_Progress, 0);
    StepTo(80);
    return RunWithAngularFallback(90);
}

int TvkPositionOptimizer::OptimizeHoldingLooseDistortion()
{
    if (!OptimisesAny(m_Model, kDistortionValues))
        return Optimize();
    const TvkOptimizerModel start = m_Model;
    // The fit with them held, kept when it ran first.
    std::optional<TvkOptimizerModel> held;
    double heldError = 0;
    int heldStatus = 0;
    if (LayoutOf(m_Model) != ShotLayout::Spread)
    {
        // Shots not placed yet show their layout only once placed: with the terms held.
        ClearFlags(m_Model, kDistortionValues);
        heldStatus = Optimize();
        if (heldStatus == 2 || LayoutOf(m_Model) != ShotLayout::Spread)
            return heldStatus;
        held = m_Model;
        heldError = m_Error;
        m_Model.m_SharedFlags = start.m_SharedFlags;
        m_Model.m_ImageFlags = start.m_ImageFlags;
    }
    const int status = Optimize();
    if (status == 2 || ArePinnedWithinTolerance(EstimateStandardErrors(m_Model)))
        return status;
    if (held)
    {
        m_Model = *held;
        m_Error = heldError;
        return heldStatus;
    }
    m_Model = start;
    ClearFlags(m_Model, kDistortionValues);
    return Optimize();
}

void TvkPositionOptimizer::OptimizeIncrementally()
{
    const TvkOptimizerModel backup = m_Model;
    TvkProgressLevelScope level(m_Progress, 0);
    std::vector<std::vector<int>> groups;
    m_Model.ConnectedGroups(groups);

    const TvkOptimizerFlags orientationOnly = [] {
        TvkOptimizerFlags flags;
        flags.SetOrientation(true);
        return flags;
    }();
    auto clearTransform = [](TvkWarpImageParams& params) {
        for (int value = 0; value < ovValueCount; ++value)
            if (value != ovHfov)
                OptimizerValue(params, value) = 0;
    };
    for (size_t i = 0; i < m_Model.m_Images.size(); ++i)
    {
        m_Model.m_OwnFlags[i] = orientationOnly;
        clearTransform(m_Model.m_Images[i]);
    }
    clearTransform(m_Model.m_Shared);
    m_Model.m_SharedFlags = TvkOptimizerFlags();

    const int imageCount = static_cast<int>(m_Model.m_Images.size());
    std::set<int> added, anchors;
    int counter = 0;
    for (const std::vector<int>& group : groups)
    {
        for (TvkOptimizerControlPoint& point : m_Model.m_ControlPoints)
            point.m_Active = false;
        for (TvkOptimizerFlags& flags : m_Model.m_ImageFlags)
            flags = TvkOptimizerFlags();
        const int last = static_cast<int>(group.size()) - 1;
        for (int o = 0; o <= last; ++o)
        {
            ++counter;
            StepTo(counter * 100.0 / imageCount);
            added.insert(group[o]);
            if (o == 0)
            {
                anchors.insert(group[o]);
                continue;
            }
            const int w = static_cast<int>(added.size());
            const bool fullStep = w >= 10 && w % 10 == 0;
            for (size_t i = 0; i < m_Model.m_ImageFlags.size(); ++i)
            {
                const int image = static_cast<int>(i);
                m_Model.m_ImageFlags[i] = TvkOptimizerFlags();
                if (fullStep)
                    m_Model.m_ImageFlags[i].SetOrientation(added.contains(image) && !anchors.contains(image));
            }
            if (!fullStep)
            {
                // Early in a group and at its end every image moves; otherwise only the newcomer.
                const int first = o <= 10 || o == last ? 1 : o;
                for (int k = first; k <= o; ++k)
                    m_Model.m_ImageFlags[group[k]].SetOrientation(true);
            }
            for (size_t p = 0; p < m_Model.m_ControlPoints.size(); ++p)
            {
                TvkOptimizerControlPoint& point = m_Model.m_ControlPoints[p];
                const bool both = added.contains(point.m_Image1) && added.contains(point.m_Image2);
                const bool moves =
                    m_Model.m_ImageFlags[point.m_Image1][ovYaw] || m_Model.m_ImageFlags[point.m_Image2][ovYaw];
                point.m_Active = backup.m_ControlPoints[p].m_Active && both && (fullStep || moves);
            }
            m_Model.m_SharedFlags[ovHfov] = fullStep;
            if (!fullStep)
                m_Model.m_SharedFlags[ovLensB] = false;

            SettingsRestorer restorer(*this);
            m_StepTolerance = 0.00001;
            m_ImprovementTolerance = 0.001;
            m_StepCount = 4;
            m_ErrorTolerance = 5;
            m_ImprovementCount = 4;
            TvkProgressLevelScope step(m_Progress, 0);
            Optimize();
        }
    }

    for (size_t i = 0; i < m_Model.m_ImageFlags.size(); ++i)
    {
        m_Model.m_ImageFlags[i] = TvkOptimizerFlags();
        m_Model.m_ImageFlags[i].SetOrientation(!anchors.contains(static_cast<int>(i)));
    }
    for (size_t p = 0; p < m_Model.m_ControlPoints.size(); ++p)
        m_Model.m_ControlPoints[p].m_Active = backup.m_ControlPoints[p].m_Active;
    bool failed;
    StepTo(90);
    m_Model.m_SharedFlags[ovHfov] = true;
    RunPositionOptimizer(rmOneDirection, failed);
    m_Model.m_SharedFlags[ovLensB] = true;
    StepTo(100);
    RunPositionOptimizer(rmOneDirection, failed);
}

bool TvkPositionOptimizer::IsResultPlausible() const
{
    // A NaN error would pass "above 100".
    if (!std::isfinite(m_Error) || m_Error > 100)
        return false;
    auto plausible = [](const TvkWarpImageParams& record, const TvkOptimizerFlags& optimised) {
        for (int value : {ovLensA, ovLensB, ovLensC})
        {
            if (optimised[value] && !(std::fabs(OptimizerValue(record, value)) <= 5))
                return false;
        }
        return true;
    };
    if (!plausible(m_Model.m_Shared, m_Model.m_SharedFlags))
        return false;
    for (size_t i = 0; i < m_Model.m_Images.size(); ++i)
        if (!plausible(m_Model.m_Images[i], m_Model.m_ImageFlags[i].Combine(m_Model.m_OwnFlags[i])))
            return false;
    return true;
}
