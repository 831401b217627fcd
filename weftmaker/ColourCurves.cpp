// Histogram transfer, histogram match and the dithered lookup.
#include "ColourCorrection.h"

#include "Random15.h"

#include <cmath>

namespace weft
{
namespace
{
// Spreads input level k over output levels: the weight peaks at the curve's value c and falls to
// zero at the values of the neighbouring levels. At both ends the missing neighbour is
// extrapolated: curve[0] = 10 and curve[1] = 12 give a lower of 8.
struct Tent
{
    double lower;
    double upper;
    double c;
    int start;
    int end;

    Tent(const Curve& curve, int k)
    {
        lower = k == 0 ? curve[0] - (curve[1] - curve[0]) : curve[k - 1];
        upper = k == 255 ? curve[255] + (curve[255] - curve[254]) : curve[k + 1];
        c = curve[k];
        start = static_cast<int>(std::trunc(lower));
        if (start < lower)
            ++start;
        start = std::max(start, 0);
        end = std::min(static_cast<int>(std::trunc(upper)), 255);
    }
    // An identity curve spans exactly 2 and is not wide; its users then work with the two levels
    // around c.
    bool Wide() const { return upper - lower > 2; }
    double Weight(int j) const
    {
        const double denominator = j < c ? c - lower : upper - c;
        if (denominator == 0)
            return 0;
        return j < c ? (j - lower) / denominator : (upper - j) / denominator;
    }
    double Sum() const
    {
        double sum = 0;
        for (int j = start; j <= end; ++j)
            sum += Weight(j);
        return sum;
    }
};
}

Histogram TransferHistogram(const std::array<unsigned, 256>& counts, const Curve& curve)
{
    Histogram result{};
    for (int k = 0; k < 256; ++k)
    {
        const Tent tent(curve, k);
        const double h = counts[k];
        const double sum = tent.Wide() ? tent.Sum() : 0;
        if (sum != 0)
        {
            // Dividing by the sum keeps the count h whole however many levels share it.
            for (int j = tent.start; j <= tent.end; ++j)
                result[j] += h * tent.Weight(j) / sum;
            continue;
        }
        const int lo = static_cast<int>(std::trunc(tent.c));
        if (lo >= 255)
            result[255] += h;
        else if (lo >= 0)
        {
            // A count of 8 at 100.25 gives 6 to level 100 and 2 to level 101.
            const double f = tent.c - lo;
            result[lo] += h * (1 - f);
            result[lo + 1] += h * f;
        }
    }
    return result;
}

// Walks both histograms upwards once, and each level of own takes as much of the target as it
// holds. With own 4, 2 and target 3 at level 10 and 3 at level 20, the curve starts (3 * 10 + 1 *
// 20) / 4 = 12.5, then 20.
Curve MatchHistogram(const Histogram& own, Histogram target)
{
    Curve curve{};
    int j = 0;
    for (int k = 0; k < 256; ++k)
    {
        double m = own[k];
        double units = 0;
        double weighted = 0;
        for (; j < 256 && m > 0; ++j)
        {
            if (target[j] > m)
            {
                target[j] -= m;
                units += m;
                weighted += j * m;
                m = 0;
                // Leaves j in place, so the next k takes what remains at this level.
                break;
            }
            units += target[j];
            weighted += j * target[j];
            m -= target[j];
            target[j] = 0;
        }
        // -1 marks an empty level. The two ends get fixed values instead, so the search below
        // stops at 255 at the latest.
        curve[k] = units > 0 ? weighted / units : (k == 0 ? 0 : k == 255 ? 255 : -1);
    }
    for (int k = 1; k < 255; ++k)
        if (curve[k] == -1)
        {
            int l = k + 1;
            while (curve[l] == -1)
                ++l;
            // Between 10 at level 4 and 16 at level 7, levels 5 and 6 become 12 and 14.
            curve[k] = curve[k - 1] + (curve[l] - curve[k - 1]) / (l - k + 1);
        }
    return curve;
}

int DitheredLookup(int v, const Curve& curve)
{
    const Tent tent(curve, v);
    if (tent.Wide())
    {
        if (tent.end < tent.start)
            return tent.end;
        // Draws a point in the summed weights; the level whose weight takes it below zero is
        // chosen, so heavier levels come up more often.
        double f = tent.Sum() * platform::NextRandom15() / 32767;
        for (int j = tent.start; j <= tent.end; ++j)
        {
            f -= tent.Weight(j);
            if (f < 0)
                return j;
        }
        return tent.end;
    }
    const int d = static_cast<int>(std::trunc(tent.c));
    if (d >= 255)
        return 255;
    if (d < 0)
        return 0;
    return platform::NextRandom15() <= (tent.c - d) * 32767 ? d + 1 : d;
}
}
