// The pixel budget of corner detection.
#include "TacpGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

std::int32_t TacpGenerator::GetPixelBudget(double hfov) const
{
    double pixels = 1000000;
    if (hfov > 120)
        pixels = std::min(1000000 + std::trunc((hfov - 120) * 1500000 / 60), 2500000.0);
    const double once = std::trunc(pixels / m_BudgetFactor);
    const double budget = std::trunc(once / m_BudgetFactor);
    // A tiny factor asks for more pixels than an int32 holds: no image is then reduced.
    return budget < INT32_MAX ? static_cast<std::int32_t>(budget) : INT32_MAX;
}
