// The camera response in the EMoR model: its default coefficient sets.
#pragma once

#include <vector>

// Replaces the list by the default EMoR coefficients of the inverse form: three values
// for a wanted count below 5, otherwise five.
void SetDefaultEmorCoefficients(std::vector<double>& coefficients, int count);
