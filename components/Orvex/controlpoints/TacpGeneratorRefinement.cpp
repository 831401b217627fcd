// The generator's refinement of what matching found: alignment from the working points, the
// final optimisation with its lens check, levelling, and the hand-over to the optimiser model.
#include "TacpGenerator.h"

#include "TvkMultiLevelProgress.h"
#include "TvkPanoramaLeveler.h"
#include "TvkPositionOptimizer.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace
{
constexpr int kMaxIterations = 100;
constexpr double kIncrementalStepTolerance = 0.0001;
constexpr double kFinalStepTolerance = 1e-6;
constexpr int kFinalStepCount = 3;
constexpr int kFineTuneHalfSize = 20;
// Bounds of the linear lens coefficient 1 - a - b - c that a plausible lens keeps.
constexpr double kLowestLinearCoefficient = 0.8;
constexpr double kHighestLinearCoefficient = 1.2;
// A point whose error after the fit exceeds this many times the points' median error, and at
// least kStrayFloor pixels, does not belong to the fit.
constexpr double kStrayFactor = 5;
constexpr double kStrayFloor = 1;
// A pair with this many points or fewer keeps them all, as the pruner keeps them: too few to
// outvote a stray one, they would as readily lose the true ones to a consistent majority of
// matches a repeating texture offset, and the fit would then look sound.
constexpr std::size_t kStrayKeepPerPair = 7;

bool IsPlausibleLens(double a, double b, double c)
{
    const double linear = 1 - a - b - c;
    return linear >= kLowestLinearCoefficient && linear <= kHighestLinearCoefficient;
}

void SetText(TvkMultiLevelProgress* progress, const char* text)
{
    if (progress)
        progress->SetText(TranslateText(wxString::FromUTF8(text)));
}

// Selection position to model image, -1 for a position left out; the same walk for the
// set-up and the hand-back.
std::map<int, int> ModelImageOf(const std::vector<bool>& linkedToPrevious, const std::set<int>* positions)
{
    std::map<int, int> model;
    int next = -1;
    for (int i = 0; i < static_cast<int>(linkedToPrevious.size()); ++i)
    {
        if (positions && !positions->count(i))
            model[i] = -1;
        else if (!positions && i > 0 && linkedToPrevious[i])
            model[i] = model[i - 1];
        else
            model[i] = ++next;
    }
    return model;
}

// Whether the optimiser sees the point: its images map to different model images, and with
// a set both are in it.
bool IsModelPoint(const TvkOptimizerControlPoint& point, const std::map<int, int>& model)
{
    const int first = model.at(point.m_Image1);
    const int second = model.at(point.m_Image2);
    return first >= 0 && second >= 0 && first != second;
}
} // namespace

void TacpGenerator::Refine(bool align, bool fineTune)
{
    std::vector<double> rolls;
    for (const TvkWarpImageParams& image : m_Images)
        rolls.push_back(image.roll);
    if (align)
    {
        if (m_Progress)
            m_Progress->LockText();
        SetText(m_Progress, "对准图像...");
        if (m_Progress)
            m_Progress->StepTo(85);
        OptimizePositions(true, false, false);
    }
    // Shots found on their own pixels are fine-tuned too: corners keep whole strip pixels, and
    // only the fine-tuning places the second ends to a fraction of a pixel.
    if (fineTune)
    {
        const int radius = static_cast<int>(std::trunc(m_ScaleFactor + 2));
        if (m_Progress)
            m_Progress->StepTo(align ? 93 : 100);
        SetText(m_Progress, "微调控制点...");
        FineTuneControlPoints(radius, kFineTuneHalfSize, !align);
    }
    if (align)
    {
        SetText(m_Progress, "优化...");
        if (m_Progress)
            m_Progress->StepTo(97);
        OptimizePositions(false, true, false);
        // Matches a repeating texture offered, and second ends that fine-tuning slid along a
        // stripe, stay within the consensus's 25 pixels; in a row one of them sets the scale.
        DropStrayPoints();
        TvkOptimizerModel snapshot;
        SetupOptimizerModel(snapshot);
        if (m_Progress)
            m_Progress->StepTo(100);
        OptimizePositions(false, true, true);
        const TvkWarpImageParams& lens = m_Images[0];
        m_LensAccepted = IsPlausibleLens(lens.lensA, lens.lensB, lens.lensC);
        if (!m_LensAccepted)
            ApplyOptimizerModel(snapshot);
    }
    LevelImages(rolls);
}

void TacpGenerator::OptimizePositions(bool incremental, bool lens, bool abc, const std::set<int>* positions)
{
    TvkPositionOptimizer optimizer;
    optimizer.m_MaxIterations = kMaxIterations;
    optimizer.m_Progress = m_Progress;
    SetupOptimizerModel(optimizer.m_Model, positions);
    if (incremental)
    {
        optimizer.m_StepTolerance = kIncrementalStepTolerance;
        optimizer.OptimizeIncrementally();
    }
    else
    {
        optimizer.m_StepTolerance = kFinalStepTolerance;
        optimizer.m_StepCount = kFinalStepCount;
        TvkOptimizerModel& model = optimizer.m_Model;
        TvkWarpImageParams& shared = model.m_Shared;
        // A lens the check after the fit would refuse starts from none.
        const auto [a, b, c] = std::apply(IsPlausibleLens, m_GivenDistortion) ? m_GivenDistortion
                                                                               : std::array<double, 3>{};
        shared.lensA = a;
        shared.lensB = b;
        shared.lensC = c;
        shared.shiftD = shared.shiftE = shared.shearG = shared.shearT = 0;
        model.m_SharedFlags = TvkOptimizerFlags();
        model.m_SharedFlags[ovHfov] = lens;
        model.m_SharedFlags[ovLensB] = lens;
        model.m_SharedFlags[ovLensA] = lens && abc;
        model.m_SharedFlags[ovLensC] = lens && abc;
        model.SetPositionFlags();
        optimizer.OptimizeHoldingLooseDistortion();
    }
    ApplyOptimizerModel(optimizer.m_Model, positions);
}

void TacpGenerator::DropStrayPoints()
{
    for (;;)
    {
        std::vector<double> errors;
        std::map<std::pair<int, int>, std::size_t> pairPoints;
        for (const TvkOptimizerControlPoint& point : m_ControlPoints)
        {
            ++pairPoints[std::minmax(point.m_Image1, point.m_Image2)];
            if (point.m_Distance >= 0)
                errors.push_back(point.m_Distance);
        }
        if (errors.empty())
            return;
        const auto middle = errors.begin() + static_cast<std::ptrdiff_t>(errors.size() / 2);
        std::nth_element(errors.begin(), middle, errors.end());
        const double limit = std::max(kStrayFloor, kStrayFactor * *middle);
        // The worst point of each image pair only: one stray point drags its pair's fit, so
        // that its neighbours' errors mean little until it is gone.
        std::map<std::pair<int, int>, std::size_t> worst;
        for (std::size_t k = 0; k < m_ControlPoints.size(); ++k)
        {
            const TvkOptimizerControlPoint& point = m_ControlPoints[k];
            const std::pair<int, int> pair = std::minmax(point.m_Image1, point.m_Image2);
            if (!(point.m_Distance > limit) || pairPoints[pair] <= kStrayKeepPerPair)
                continue;
            const auto [entry, added] = worst.try_emplace(pair, k);
            if (!added && point.m_Distance > m_ControlPoints[entry->second].m_Distance)
                entry->second = k;
        }
        if (worst.empty())
            return;
        std::vector<std::size_t> dropped;
        for (const auto& [pair, k] : worst)
            dropped.push_back(k);
        std::sort(dropped.rbegin(), dropped.rend());
        for (const std::size_t k : dropped)
            m_ControlPoints.erase(m_ControlPoints.begin() + static_cast<std::ptrdiff_t>(k));
        OptimizePositions(false, true, false);
    }
}

void TacpGenerator::SetupOptimizerModel(TvkOptimizerModel& model, const std::set<int>* positions) const
{
    const int anchor = positions && !positions->empty() ? *positions->begin() : 0;
    model.m_SharedFlags = TvkOptimizerFlags();
    model.m_Shared = m_Images[anchor];
    model.m_Images.clear();
    model.m_ImageFlags.clear();
    model.m_OwnFlags.clear();
    model.m_ControlPoints.clear();
    const std::map<int, int> modelImage = ModelImageOf(m_LinkedToPrevious, positions);
    for (int i = 0; i < static_cast<int>(m_Images.size()); ++i)
    {
        if (modelImage.at(i) != static_cast<int>(model.m_Images.size()))
            continue;
        model.m_Images.push_back(m_Images[i]);
        model.m_ImageFlags.emplace_back();
        TvkOptimizerFlags own;
        own.SetOrientation(true);
        model.m_OwnFlags.push_back(own);
    }
    for (const TvkOptimizerControlPoint& point : m_ControlPoints)
    {
        if (!IsModelPoint(point, modelImage))
            continue;
        TvkOptimizerControlPoint copy = point;
        copy.m_Image1 = modelImage.at(point.m_Image1);
        copy.m_Image2 = modelImage.at(point.m_Image2);
        model.m_ControlPoints.push_back(copy);
    }
}

void TacpGenerator::ApplyOptimizerModel(const TvkOptimizerModel& model, const std::set<int>* positions)
{
    const std::map<int, int> modelImage = ModelImageOf(m_LinkedToPrevious, positions);
    for (const auto& [i, index] : modelImage)
        if (index >= 0)
            m_Images[i] = model.m_Images[index];
    std::size_t next = 0;
    for (TvkOptimizerControlPoint& point : m_ControlPoints)
    {
        if (!IsModelPoint(point, modelImage))
            continue;
        point.m_Distance = model.m_ControlPoints[next].m_Distance;
        point.m_Rejected = model.m_ControlPoints[next].m_Rejected;
        ++next;
    }
}

void TacpGenerator::LevelImages(const std::vector<double>& rolls)
{
    TvkPanoramaLeveler leveler;
    leveler.m_ReferenceRolls = rolls;
    leveler.m_Images = m_Images;
    leveler.m_Selected.assign(m_Images.size(), true);
    leveler.m_Mode = lmReferenceRoll;
    leveler.Level();
    for (std::size_t i = 0; i < m_Images.size() && i < leveler.m_Levelled.size(); ++i)
        m_Images[i] = leveler.m_Levelled[i];
}
