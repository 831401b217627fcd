// The camera response in the EMoR model: its default coefficient sets.
#include "TvkEmorResponse.h"

void SetDefaultEmorCoefficients(std::vector<double>& coefficients, int count)
{
    if (count < 5)
        coefficients = {3.05038, -0.291482, 0.11809};
    else
        coefficients = {3.441228, -0.551975, 0.294423, -0.095632, 0.072139};
}
