// The interpolation kernel: kernel functions, weights by kind and the weight tables.
#include "TvkInterpolator.h"

#include "TvkByteBuffer.h"
#include "TvkException.h"
#include "TvkRounding.h"
#include "TvkTranslation.h"

#include <cmath>

namespace
{
// Computes interpolation weights and, for the Lanczos and bicubic kinds, samples them into a float
// and an integer table. Weight takes the distance as a fraction of the kind's radius, so 1 is the
// kernel's edge. SetKind stores the kind and the clamp flag before it calls BuildTables, which
// reads both.
constexpr double kPi = 3.141592653589793;

bool HasTables(int kind)
{
    return kind >= vkipLanczos2 && kind <= vkipBicubicSharp;
}

[[noreturn]] void ThrowUnsupportedKind()
{
    throw TvkException(TranslateText(wxString::FromUTF8("插补器不被支持")));
}
}

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    return std::sin(kPi * x) / (kPi * x);
}

double KeysCubic(double r, double a)
{
    const double t = std::fabs(2.0 * r);
    // Doubling r gives a distance of 0 to 2; both pieces reach 0 at t = 1, so they join without a
    // jump.
    if (t < 1.0)
        return (a + 2.0) * t * t * t - (a + 3.0) * t * t + 1.0;
    if (t < 2.0)
        return a * t * t * t - 5.0 * a * t * t + 8.0 * a * t - 4.0 * a;
    return 0.0;
}

TvkInterpolator::TvkInterpolator() = default;

void TvkInterpolator::SetKind(int kind, bool clamp)
{
    // Checked before anything changes: an unknown kind would leave half-built tables behind.
    if (kind < vkipNearest || kind > vkipBicubicSharp)
        ThrowUnsupportedKind();
    m_Kind = static_cast<TvkInterpolatorKind>(kind);
    m_ClampNegative = clamp;
    if (HasTables(kind))
        BuildTables(kTableSize);
    else
    {
        TvkArrayBuffer::SetSize(m_FloatTable, 0);
        TvkArrayBuffer::SetSize(m_IntegerTable, 0);
    }
    // A distance r times this scale, squared, is r * r * count, the index of its entry: with 1024
    // entries the scale is 32, and r = 0.5 gives 16 * 16 = 256.
    m_TableScale = static_cast<float>(std::sqrt(static_cast<double>(m_FloatTable.Count())));
}

double TvkInterpolator::GetRadius(int kind)
{
    switch (kind)
    {
    case vkipLanczos2:
    case vkipBicubicSoft:
    case vkipBicubicNormal:
    case vkipBicubicSharp:
        return 2.0;
    case vkipLanczos3:
        return 3.0;
    case vkipLanczos4:
        return 4.0;
    // Unknown kinds also get 1 here, whereas SetKind throws for them.
    default:
        return 1.0;
    }
}

double TvkInterpolator::Weight(double r) const
{
    if (r >= 1.0)
        return 0.0;
    switch (m_Kind)
    {
    case vkipNearest:
        return 1.0;
    case vkipBilinear:
        return 1.0 - r;
    case vkipLanczos2:
    case vkipLanczos3:
    case vkipLanczos4:
    {
        // Relies on the three Lanczos kinds having consecutive values: vkipLanczos3 gives 3 lobes.
        const double lobes = 2.0 + (m_Kind - vkipLanczos2);
        return Sinc(lobes * r) * Sinc(r);
    }
    case vkipBicubicSoft:
        return KeysCubic(r, 0.0);
    case vkipBicubicNormal:
        return KeysCubic(r, -0.25);
    case vkipBicubicSharp:
        return KeysCubic(r, -0.75);
    }
    ThrowUnsupportedKind();
}

void TvkInterpolator::BuildTables(int count)
{
    TvkArrayBuffer::SetSize(m_FloatTable, count);
    TvkArrayBuffer::SetSize(m_IntegerTable, count);
    // The squared distance runs as a sum of steps, so entry i sits at sqrt(i / count) up to
    // the rounding of that sum.
    const double step = 1.0 / count;
    double squaredDistance = 0.0;
    for (int i = 0; i < count; ++i)
    {
        double weight = Weight(std::sqrt(squaredDistance));
        if (m_ClampNegative && weight < 0.0)
            weight = 0.0;
        m_FloatTable[i] = static_cast<float>(weight);
        // A weight of 1 becomes 127; negative weights stay negative unless clamped above.
        m_IntegerTable[i] = RoundToInt(static_cast<float>(weight * 127.0));
        squaredDistance += step;
    }
}
