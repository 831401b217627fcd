// The position optimiser's Jacobian columns evaluated at once on the shared row-band workers.
#include "TvkPositionColumnSlots.h"

#include "TvkPositionOptimizer.h"
#include "TvkRowBandWorkers.h"

TvkPositionColumnSlots::TvkPositionColumnSlots(const TvkPositionOptimizer& optimizer) : m_Optimizer(optimizer) {}

void TvkPositionColumnSlots::RunColumns(int count, int helpers,
                                        const std::function<void(int index, int slot)>& column)
{
    const auto slots = static_cast<std::size_t>(helpers + 1);
    if (m_Models.size() < slots)
    {
        m_Models.resize(slots);
        m_CopiedInPass.resize(slots, -1);
    }
    ++m_Pass;
    TvkRowBandWorkers::Shared().RunInSlots(count, helpers, column);
}

void TvkPositionColumnSlots::EvaluateOnSlot(int slot, const double* parameters, double* residuals,
                                            int parameterIndex, TvkMultiLevelProgress* progress)
{
    TvkOptimizerModel& model = m_Models[slot];
    if (m_CopiedInPass[slot] != m_Pass)
    {
        // The flags, the points and the values not optimised may have changed since the last
        // pass; the assignment keeps a model's panorama projection, which line points depend on.
        model = m_Optimizer.m_Model;
        model.m_PanoramaProjection = m_Optimizer.m_Model.m_PanoramaProjection;
        m_CopiedInPass[slot] = m_Pass;
    }
    const int variedImage = TvkPositionOptimizer::SetParameters(model, parameters, parameterIndex);
    TvkPositionOptimizer::FillResiduals(model, variedImage, m_Optimizer.m_ResidualMode, residuals, progress, 0, 0);
}
