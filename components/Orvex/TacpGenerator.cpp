// The pixel budget of corner detection.
#include "TacpGenerator.h"

#include <algorithm>
#include <cmath>

std::int32_t TacpGenerator::GetPixelBudget(double hfov) const
{
    double pixels = 1000000;
    if (hfov > 120)
        pixels = std::min(1000000 + std::trunc((hfov - 120) * 1500000 / 60), 2500000.0);
    const double once = std::trunc(pixels / m_BudgetFactor);
    return static_cast<std::int32_t>(std::trunc(once / m_BudgetFactor));
}
