// Expand steps and band sums dither from a start value that follows the clock, so two runs a
// millisecond apart may round an integer pixel differently. A fixed start makes a result
// reproducible and two runs comparable.
#pragma once

#include "TvkGaussianPyramid.h"

#include <cstdint>

class FixedDither
{
public:
    FixedDither() { SetDitherStartSource([] { return std::uint32_t{12345}; }); }
    ~FixedDither() { SetDitherStartSource(nullptr); }
    FixedDither(const FixedDither&) = delete;
    FixedDither& operator=(const FixedDither&) = delete;
};
