// Tables of doubles over [0, 1] that the photometric fit reads its response curves from.
#include "TvkLookupTable.h"

#include "TvkException.h"
#include "TvkRounding.h"

void TvkLookupTable::SetSize(std::int32_t count)
{
    m_Values = {};
    m_Count = 0;
    m_Scale = 0.0f;
    if (count < 1)
        return;
    m_Values.assign(static_cast<std::size_t>(count) + 1, 0.0);
    m_Values.back() = 1.0;
    m_Count = count;
    m_Scale = static_cast<float>(count - 1);
}

void TvkLookupTable::SetInverseOf(const TvkLookupTable& source)
{
    // Both grid steps divide by (count - 1): a one-entry table has no step.
    TVK_ASSERT(source.m_Count >= 2);
    TVK_ASSERT(m_Count >= 2);

    const std::int32_t m = source.m_Count;
    const double sourceStep = 1.0 / (m - 1);
    const double levelStep = 1.0 / (m_Count - 1);
    std::int32_t i = 0;
    double previousValue = 0.0;
    double value = source.m_Values[0];
    double previousX = 0.0;
    double x = 0.0;
    double level = 0.0;
    // One forward pass: the source cursor never moves back as the level grows.
    for (std::int32_t j = 0; j < m_Count; ++j, level += levelStep)
    {
        while (value < level && i < m - 1)
        {
            previousValue = value;
            value = source.m_Values[static_cast<std::size_t>(i) + 1];
            ++i;
            previousX = x;
            x += sourceStep;
        }
        double entry = x;
        if (previousValue < value)
        {
            double w = (level - previousValue) / (value - previousValue);
            if (w < 0.0)
                w = 0.0;
            entry = x * w + (1.0 - w) * previousX;
        }
        m_Values[static_cast<std::size_t>(j)] = entry;
    }
}

double TvkLookupTable::LookUp(double v) const
{
    if (m_Count < 2)
        return v;
    v = v > 0.0 ? v : 0.0; // NaN fails the test and counts as 0
    v = v < 1.0 ? v : 1.0;
    const double t = v * m_Scale;
    // The position is rounded in single precision, as every lookup of the fit does.
    std::int32_t i = RoundToInt(static_cast<float>(t - 0.5));
    i = i < 0 ? 0 : (i > m_Count - 1 ? m_Count - 1 : i);
    const double f = t - i;
    return (1.0 - f) * m_Values[static_cast<std::size_t>(i)] + f * m_Values[static_cast<std::size_t>(i) + 1];
}

void MakeTableMonotonic(TvkLookupTable& table)
{
    double runningMaximum = 0.0;
    for (std::int32_t i = 0; i < table.GetCount(); ++i)
    {
        double& entry = table[i];
        if (runningMaximum > entry)
            entry = runningMaximum;
        if (entry > 1.0)
            entry = 1.0;
        runningMaximum = entry;
    }
}
