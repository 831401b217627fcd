// The three luminance weights of the tone mapper stay a partition of 1.
#include "TorxToneMapWeights.h"

#include <algorithm>
#include <cmath>

namespace
{
double RoundToFourDecimals(double value)
{
    return std::floor(value * 10000 + 0.5) / 10000;
}
}

void NormalizeOtherWeights(double value, double& a, double& b)
{
    const double rest = 1 - value;
    if (!(rest > 0))
    {
        a = b = 0;
        return;
    }
    const double sum = a + b;
    if (!(sum > 0))
    {
        a = b = rest / 2;
        return;
    }
    a = std::clamp(RoundToFourDecimals(rest * a / sum), 0.0, rest);
    b = RoundToFourDecimals(rest - a);
}
