// The gamma lookup table: its entries.
#include "TvkGammaTable.h"

#include "TvkException.h"

#include <cmath>

TvkGammaTable::TvkGammaTable(double gamma, std::int32_t count) : m_Gamma(gamma)
{
    // An identity table is never looked up; it still gets a spacing.
    if (gamma == 1.0 && count < 2)
        count = 2;
    TVK_ASSERT(count >= 2);
    m_Count = count;
    m_Scale = static_cast<float>(count - 1);
    m_Values.resize(static_cast<std::size_t>(count) + 1);
    // The position advances by additions in double; the power is a single-precision one.
    const double step = 1.0 / (count - 1);
    const float power = static_cast<float>(gamma);
    double position = 0.0;
    for (std::int32_t i = 0; i < count; ++i, position += step)
        m_Values[i] = std::pow(static_cast<float>(position), power);
    m_Values[count] = 1.0f;
}
