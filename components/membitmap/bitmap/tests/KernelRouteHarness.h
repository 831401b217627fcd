// Runs a row kernel on both routes on the same rows, placed against guard pages, and compares
// the results sample by sample; shared by the tests of the pyramid row kernels.
#pragma once

#include "GuardedPage.h"
#include "LineConversionSupport.h"
#include "RouteComparison.h"
#include "TbqSimdSwitch.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace routeharness
{
using linetest::Route;

// The ways of reaching a route: SSE2; the plain route by the user's switch; the plain route on
// a processor that reports no SSE2. Both plain ways must give the same bytes.
enum class RouteWay
{
    Sse2,
    PlainBySwitch,
    PlainWithoutSse2,
};
inline constexpr RouteWay kRouteWays[] = {RouteWay::Sse2, RouteWay::PlainBySwitch, RouteWay::PlainWithoutSse2};

inline const char* RouteWayName(RouteWay way)
{
    static const char* const names[] = {"SSE2", "plain by the switch", "plain without SSE2"};
    return names[static_cast<int>(way)];
}

class RouteWayScope
{
public:
    explicit RouteWayScope(RouteWay way)
    {
        SetSSE2Disabled(way == RouteWay::PlainBySwitch);
        if (way == RouteWay::PlainWithoutSse2)
            OverrideSSE2Present(false);
    }
    ~RouteWayScope()
    {
        SetSSE2Disabled(false);
        DetectCpuFeatures();
    }
    RouteWayScope(const RouteWayScope&) = delete;
    RouteWayScope& operator=(const RouteWayScope&) = delete;
};

// Integer samples anywhere in their range; float samples in 0..1, or, when wide, also the
// special values (NaN, infinities, negatives, a denormal, values above 1) and -1..4.
inline std::vector<std::uint8_t> RandomRun(const TvkPixelFormat& format, int count, bool wide, std::mt19937& generator)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double specials[] = {nan, inf, -inf, -0.5, 1.5, 1e-40, 0.999995, 0.0, 1.0, 1e30};
    std::vector<double> samples(static_cast<std::size_t>(count) * format.NumChannels());
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), beyond(-1.0f, 4.0f);
    std::uniform_int_distribution<int> integer(0, format.DataType() == vkpf8BitInt ? 255 : 65535);
    std::uniform_int_distribution<std::size_t> special(0, std::size(specials) - 1);
    for (double& sample : samples)
    {
        if (format.DataType() != vkpf32BitFloat)
            sample = integer(generator);
        else if (!wide)
            sample = unit(generator);
        else
            sample = generator() % 3 == 0 ? specials[special(generator)] : beyond(generator);
    }
    return linetest::Pack(format, samples);
}

// One call of the kernel under test; it picks its route itself (through UseSSE2).
using Entry = std::function<void(const std::uint8_t* source, std::uint8_t* destination)>;

struct WayOutputs
{
    std::vector<std::uint8_t> plain, sse2;
    std::string fault; // empty, or what went wrong
};

// Runs entry once per way, the source and the destination rows each flush against an upper
// guard page (atEnd) or starting at an odd address just above a lower one. A byte of the
// destination's page outside its row that changes is a fault, and so are plain ways that differ.
inline WayOutputs RunOnEveryWay(const std::vector<std::uint8_t>& source, std::size_t destinationBytes, bool atEnd,
                                const Entry& entry)
{
    constexpr std::uint8_t fill = 0xCD;
    WayOutputs outputs;
    GuardedPage sourcePage(source.size() + 1), destinationPage(destinationBytes + 1);
    if (!sourcePage.IsMapped() || !destinationPage.IsMapped())
    {
        outputs.fault = "no guarded pages";
        return outputs;
    }
    std::uint8_t* sourceRow = sourcePage.Place(source.size(), atEnd);
    std::copy(source.begin(), source.end(), sourceRow);
    std::vector<std::uint8_t> plainByWay[2];
    for (RouteWay way : kRouteWays)
    {
        std::fill(destinationPage.Begin(), destinationPage.End(), fill);
        std::uint8_t* destinationRow = destinationPage.Place(destinationBytes, atEnd);
        {
            RouteWayScope scope(way);
            entry(sourceRow, destinationRow);
        }
        const auto untouched = [](std::uint8_t b) { return b == fill; };
        if (!std::all_of(destinationPage.Begin(), destinationRow, untouched) ||
            !std::all_of(destinationRow + destinationBytes, destinationPage.End(), untouched))
            outputs.fault = std::string(RouteWayName(way)) + " wrote outside its row";
        std::vector<std::uint8_t> result(destinationRow, destinationRow + destinationBytes);
        if (way == RouteWay::Sse2)
            outputs.sse2 = std::move(result);
        else
            plainByWay[way == RouteWay::PlainBySwitch ? 0 : 1] = std::move(result);
    }
    if (plainByWay[0] != plainByWay[1])
        outputs.fault = "the two plain ways differ";
    outputs.plain = std::move(plainByWay[0]);
    return outputs;
}

// How far the routes may differ on one sample.
enum class Agreement
{
    Exact, // the same bits (any NaN equals any NaN)
    Close, // floats within the given ulps, integers within 1
    Free,  // anything
};

// "" or the first sample of a row in format where plain and SSE2 differ beyond rule(sample).
inline std::string CompareSamples(const TvkPixelFormat& format, const std::vector<std::uint8_t>& plain,
                                  const std::vector<std::uint8_t>& sse2,
                                  const std::function<Agreement(std::size_t sample)>& rule, int ulps = 1)
{
    if (plain.size() != sse2.size())
        return "the outputs differ in size";
    const std::size_t samples = plain.size() / format.BytesPerSample();
    const bool isFloat = format.DataType() == vkpf32BitFloat;
    for (std::size_t i = 0; i < samples; ++i)
    {
        const Agreement agreement = rule(i);
        if (agreement == Agreement::Free)
            continue;
        bool agree;
        if (isFloat)
        {
            const float a = linecompare::FloatAt(plain.data(), i), b = linecompare::FloatAt(sse2.data(), i);
            agree = agreement == Agreement::Exact ? linecompare::SameBits(a, b) : linetest::UlpDistance(a, b) <= ulps;
        }
        else
        {
            const double a = linecompare::SampleValue(format, plain.data(), i);
            const double b = linecompare::SampleValue(format, sse2.data(), i);
            agree = std::abs(a - b) <= (agreement == Agreement::Exact ? 0.0 : 1.0);
        }
        if (!agree)
            return "sample " + std::to_string(i) + ": plain " +
                   std::to_string(linecompare::SampleValue(format, plain.data(), i)) + ", SSE2 " +
                   std::to_string(linecompare::SampleValue(format, sse2.data(), i));
    }
    return {};
}

// A colour divided by an alpha whose reciprocal is not a normal float (denormal alpha, or so
// large that the reciprocal is denormal) is where the routes' division and reciprocal part ways.
inline bool DivisionIsIrregular(float alpha)
{
    return alpha > 0.0f && !std::isnormal(1.0f / alpha);
}
}
