// Patterns in the exposure values of a series of images.
#include "TorxExposureSeries.h"

#include <cstddef>

namespace
{
// p when 2 <= p < count, count is a multiple of p and value j equals value sourceOf(j, p)
// for every j; otherwise 0.
template <class Source>
int CheckPeriod(const std::vector<double>& values, size_t p, Source sourceOf)
{
    const size_t count = values.size();
    if (p < 2 || p >= count || count % p != 0)
        return 0;
    for (size_t j = 0; j < count; ++j)
        if (values[j] != values[sourceOf(j, p)])
            return 0;
    return static_cast<int>(p);
}

// The first index above 0 whose value equals that of before(index); count when there is none.
template <class Before>
size_t FirstRepeat(const std::vector<double>& values, Before before)
{
    for (size_t p = 1; p < values.size(); ++p)
        if (values[p] == values[before(p)])
            return p;
    return values.size();
}
}

int DetectRepeatPeriod(const std::vector<double>& values)
{
    const size_t p = FirstRepeat(values, [](size_t) { return size_t{0}; });
    return CheckPeriod(values, p, [](size_t j, size_t period) { return j % period; });
}

int DetectMirroredPeriod(const std::vector<double>& values)
{
    const size_t p = FirstRepeat(values, [](size_t index) { return index - 1; });
    return CheckPeriod(values, p, [](size_t j, size_t period) {
        const size_t offset = j % period;
        return (j / period) % 2 == 0 ? offset : period - 1 - offset;
    });
}
