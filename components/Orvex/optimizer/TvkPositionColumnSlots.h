// The position optimiser's Jacobian columns evaluated at once on the shared row-band workers.
#pragma once

#include "TvkLmDif.h"
#include "TvkOptimizerModel.h"

#include <vector>

class TvkPositionOptimizer;

// Each slot evaluates on its own copy of the optimiser's model, brought up to date by the
// slot's first column of a pass. Setting the variables of a copy gives the very values that
// setting them on the optimiser's model gives: they overwrite every optimised value and every
// shared value an image takes, and the rest stays as the pass found it.
class TvkPositionColumnSlots : public TvkLmDifColumnSlots
{
public:
    explicit TvkPositionColumnSlots(const TvkPositionOptimizer& optimizer);

    void RunColumns(int count, int helpers, const std::function<void(int index, int slot)>& column) override;
    void EvaluateOnSlot(int slot, const double* parameters, double* residuals, int parameterIndex,
                        TvkMultiLevelProgress* progress) override;

private:
    const TvkPositionOptimizer& m_Optimizer;
    // Kept from pass to pass, so that bringing them up to date reuses their memory.
    std::vector<TvkOptimizerModel> m_Models;
    // Per slot, the pass its model was last brought up to date for.
    std::vector<int> m_CopiedInPass;
    int m_Pass = 0;
};
