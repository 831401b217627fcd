// Patterns in the exposure values of a series of images: the size of a bracketed set.
#pragma once

#include <vector>

// The period p of a list that repeats its first p values (value j equals value j mod p);
// p is the first index above 0 whose value equals the first. 0 unless 2 <= p < count and
// count is a multiple of p.
int DetectRepeatPeriod(const std::vector<double>& values);
// The period p of a list whose blocks of p values run alternately forward and backward;
// p is the first index above 0 whose value equals the one before it. 0 unless
// 2 <= p < count and count is a multiple of p.
int DetectMirroredPeriod(const std::vector<double>& values);
