// The easing curve and the progress of animation groups.
#include "TvkAnimator.h"

#include "PosixClock.h"

double EaseInOut(double t, double a, double b)
{
    // Area under a speed curve with top speed 1; dividing by it makes the curve end at 1. For a =
    // b = 0.3 it is 0.5, the middle part is empty, and both outer branches give 0.3 at t = 0.3.
    const double g = a / 2 + (b - a) + (1 - b) / 2;
    if (t < a)
        return t * t * (0.5 / a) / g;
    if (t < b)
        return (a / 2 + (t - a)) / g;
    return (g - (1 - t) * (1 - t) * (0.5 / (1 - b))) / g;
}

double GetEasedAnimationFraction(const TvkAnimationTiming& timing, std::int64_t now)
{
    if (now <= timing.start)
        return 0;
    if (now >= timing.end)
        return 1;
    const double x = static_cast<double>(now - timing.start) / static_cast<double>(timing.end - timing.start);
    return EaseInOut(x, 0.3, 0.3);
}

std::int64_t AnimationClockNow()
{
    return static_cast<std::int64_t>(platform::MonotonicMilliseconds());
}
