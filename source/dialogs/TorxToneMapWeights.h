// The three luminance weights of the tone mapper stay a partition of 1.
#pragma once

// When one weight becomes value, the other two (a, b, in the order red, green, blue) share
// the rest in their previous proportion, rounded to four decimals; both share it equally when
// neither had any, and both become 0 when nothing is left.
void NormalizeOtherWeights(double value, double& a, double& b);
