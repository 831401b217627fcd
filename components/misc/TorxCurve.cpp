// Sampled float curves: resize, inversion and shared creation.
#include "TorxCurve.h"

#include "TvkException.h"

void TorxCurve::Resize(std::int32_t count)
{
    m_Values.clear();
    m_Values.shrink_to_fit();
    m_Count = 0;
    m_Scale = 0.0f;
    if (count < 1)
        return;
    m_Values.assign(static_cast<size_t>(count) + 1, 0.0f);
    m_Values[count] = 1.0f;
    m_Count = count;
    m_Scale = static_cast<float>(count - 1);
}

void TorxCurve::SetInverseOf(const TorxCurve& source)
{
    // Both sample spacings divide by (count - 1): a one-sample curve has no spacing.
    TVK_ASSERT(source.m_Count >= 2);
    TVK_ASSERT(m_Count != 1);

    const std::int32_t sourceCount = source.m_Count;
    const float* s = source.m_Values.data();
    const double sourceStep = 1.0 / (sourceCount - 1);
    const double yStep = m_Count > 1 ? 1.0 / (m_Count - 1) : 0.0;

    // One forward pass: i never moves back as y grows.
    std::int32_t i = 0;
    double y = 0.0;
    for (std::int32_t j = 0; j < m_Count; ++j)
    {
        if (j > 0)
            y += yStep;
        while (s[i] < y && i < sourceCount - 1)
            ++i;
        const double xi = i * sourceStep;
        // Before the first sample the previous value and position count as 0.
        const double previousValue = i > 0 ? s[i - 1] : 0.0;
        const double previousX = i > 0 ? (i - 1) * sourceStep : 0.0;
        double x = xi;
        if (previousValue < s[i])
        {
            double t = (y - previousValue) / (s[i] - previousValue);
            if (t < 0.0)
                t = 0.0;
            x = previousX + t * (xi - previousX);
        }
        m_Values[j] = static_cast<float>(x);
    }
}

TorxCurvePtr NewSharedCurve()
{
    return TorxCurvePtr(new TorxCurve());
}
