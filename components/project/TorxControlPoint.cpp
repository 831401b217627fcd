// Control points as files, scripts and views give them.
#include "TorxControlPoint.h"

#include <cmath>
#include <limits>

// Rounds with floor(position + 0.5) and settles NaN and both limits before the cast, because
// converting an out-of-range double to an integer is undefined; -2.5 gives -2.
std::int32_t WholePixelOf(double position)
{
    const double whole = std::floor(position + 0.5);
    if (std::isnan(whole))
        return 0;
    if (whole <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (whole >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(whole);
}
