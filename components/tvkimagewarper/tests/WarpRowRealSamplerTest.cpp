// The built-in warp row members of both routes over the real samplers: every pair of kinds
// and four interpolators, with and without a level map, within the samplers' route tolerances.
#include "SamplerRouteRules.h"
#include "TvkWarpRowMembers.h"
#include "WarpRowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace warptest;

// Sizes the planes and the row buffers alike, and is the count handed to the members, so all of
// them change together.
constexpr int kCount = 48;

// A photometric row samples floats of the destination's channel count, scales them by at most
// 1 and rounds them into the destination: the samplers' float tolerance in the destination's
// units, and one step of rounding for integers.
std::string ComparePhotometric(const samplerrules::Sampled& sampled, const TvkPixelFormat& stored,
                               const std::uint8_t* plain, const std::uint8_t* sse2)
{
    const double full = samplerrules::FullScale(stored);
    // Each route may round its integer by up to half a step, so two results from equal floats can
    // lie one step apart. Float destinations are not rounded and get no allowance.
    const double rounding = stored.DataType() == vkpf32BitFloat ? 0.0 : 1.0;
    const std::size_t samples = static_cast<std::size_t>(stored.NumChannels());
    // Each flag stays true only if every channel of that route's pixel is zero.
    bool plainZero = true, sse2Zero = true;
    for (std::size_t i = 0; i < samples; ++i)
    {
        plainZero = plainZero && linecompare::SampleValue(stored, plain, i) == 0.0;
        sse2Zero = sse2Zero && linecompare::SampleValue(stored, sse2, i) == 0.0;
    }
    // There are two cases in which one route may store an empty pixel while the other does not.
    // The first is nearest sampling from an even to an odd channel count and accepts only a zero
    // from the plain route. The second is an integer path whose bounds do not hold, where a zero
    // from either route will do.
    const bool zeroAllowed =
        (sampled.kind == vkipNearest && sampled.from.NumChannels() % 2 == 0 && stored.NumChannels() % 2 == 1 &&
         plainZero) ||
        (samplerrules::OnIntegerPath(sampled.from, sampled.kind, sampled.radius) &&
         !samplerrules::IntegerPathBounded(sampled));
    // An empty string means that the pixels agree; the caller reports any other text as a failure.
    if (zeroAllowed && (plainZero || sse2Zero))
        return {};
    for (std::size_t i = 0; i < samples; ++i)
    {
        const double a = linecompare::SampleValue(stored, plain, i), b = linecompare::SampleValue(stored, sse2, i);
        // Tolerance takes the value as a fraction of full scale and its result is scaled back:
        // with a full scale of 255, a tolerance of 0.01 allows 2.55 plus 1 for rounding. The
        // negated comparison also rejects a NaN difference, which a plain greater-than would let
        // through.
        if (!(std::fabs(a - b) <= samplerrules::Tolerance(sampled, b / full) * full + rounding))
            return "sample " + std::to_string(i) + ": plain " + std::to_string(a) + ", SSE2 " + std::to_string(b);
    }
    return {};
}

// Positions across the source and past its right edge, one without source.
void FillPlanes(std::vector<float>& xs, std::vector<float>& ys)
{
    for (int i = 0; i < kCount; ++i)
    {
        // Steps of 5.1 take x from 14.3 at pixel 0 to about 254 at pixel 47, with pixel 7 as the
        // gap.
        xs.push_back(i == 7 ? 1e10f : 14.3f + 5.1f * static_cast<float>(i));
        // Y repeats every five pixels between 30.2 and 41, so neighbours in the row also differ
        // vertically.
        ys.push_back(30.2f + 2.7f * static_cast<float>(i % 5));
    }
}

TEST(WarpRowRealSamplers, RoutesAgreeWithinTheSamplerTolerances)
{
    const warprow::FormTable plainForm = warprow::BuiltInPlainForm();
    const warprow::FormTable sse2Form = warprow::BuiltInSse2Form();
    std::vector<float> xs, ys;
    FillPlanes(xs, ys);
    const TvkPhotometricTransform identity;
    TvkPhotometricTransform multipliers;
    // The multipliers must stay at or below 1: a larger one would magnify the sampler's difference
    // beyond the tolerance ComparePhotometric allows.
    multipliers.redMultiplier = 0.8f;
    multipliers.greenMultiplier = 0.9f;
    multipliers.blueMultiplier = 0.7f;
    const int kinds[] = {vkipNearest, vkipBilinear, vkipBicubicNormal, vkipLanczos3};
    for (int s = 0; s < kPixelKindCount; ++s)
    {
        const TvkPixelFormat from = FormatOfKind(s, {2, vkpf16BitInt});
        // Built once per source format and shared by all destinations, so both routes read the
        // same pyramid.
        LeveledStrip strip(from);
        for (int d = 0; d < kPixelKindCount; ++d)
        {
            const TvkPixelFormat to = FormatOfKind(d, {2, vkpf32BitFloat});
            const int pixelBytes = TvkPlainLayout<TvkPixelKind::Any>(to).BytesPerPixel();
            for (int kind : kinds)
                for (float radius : {1.0f, 12.5f})
                    for (bool levels : {false, true})
                        for (bool photometric : {false, true})
                        {
                            TvkInterpolator interpolator;
                            interpolator.SetKind(kind, false);
                            std::vector<std::uint8_t> rows[2];
                            // Both routes go through the photometric member. With photometric off
                            // it receives the identity transform, and the result is then judged as
                            // a row sampled straight into the destination format.
                            const warprow::FormTable* forms[2] = {&plainForm, &sse2Form};
                            for (int f = 0; f < 2; ++f)
                            {
                                // Both buffers start from zero, so a pixel that neither route
                                // writes compares equal.
                                rows[f].assign(static_cast<std::size_t>(pixelBytes) * kCount, 0);
                                // A new copy for each route, started at column 0; a map already
                                // stepped by the first route would give the second one other
                                // levels.
                                TvkWarpLevelMap map = strip.levelMap;
                                map.StartRow(1, 0);
                                // The level can change from pixel to pixel, so every level is
                                // opened for reading before the row and closed after it, in
                                // matching pairs for each route.
                                for (int k = 0; k < strip.pyramid.NumLevels(); ++k)
                                    strip.pyramid.GetLevel(k).BeginRead();
                                (*forms[f])[s][d].photometric(kCount, xs.data(), ys.data(), false, from, to,
                                                              strip.pyramid, rows[f].data(), interpolator, radius,
                                                              false, photometric ? &multipliers : &identity, 1.0f,
                                                              levels ? &map : nullptr, strip.levelScales.data());
                                for (int k = 0; k < strip.pyramid.NumLevels(); ++k)
                                    strip.pyramid.GetLevel(k).EndRead();
                            }
                            // A third walk over the map recovers the level and radius factor each
                            // pixel was sampled with. It must start at the same row and column as
                            // the runs, and step once per pixel, the gap included.
                            TvkWarpLevelMap map = strip.levelMap;
                            map.StartRow(1, 0);
                            for (int i = 0; i < kCount; ++i)
                            {
                                const TvkWarpLevelCell cell =
                                    levels ? map.StepPixel() : TvkWarpLevelCell{1.0f, 1.0f, 0};
                                TvkMemBitmap& level = strip.pyramid.GetLevel(cell.level);
                                const float scale = strip.levelScales[cell.level];
                                // Photometric rows sample floats of the destination's channel count.
                                const TvkPixelFormat sampledTo =
                                    photometric ? TvkPixelFormat{to.NumChannels(), vkpf32BitFloat} : to;
                                samplerrules::Sampled sampled{from, sampledTo, kind, radius * cell.radiusFactor,
                                                              false};
                                // Filled in afterwards because it needs the radius computed just
                                // above. Position and bitmap size must belong to the same level,
                                // so x and y are scaled to it first.
                                sampled.windowInside =
                                    samplerrules::WindowInside(xs[i] * scale, ys[i] * scale, sampled.radius,
                                                               level.GetWidth(), level.GetHeight());
                                const std::uint8_t* plain = rows[0].data() + i * pixelBytes;
                                const std::uint8_t* sse2 = rows[1].data() + i * pixelBytes;
                                // A photometric pixel was sampled as floats and only then stored,
                                // so its comparison needs the stored format separately; a plain
                                // one is compared in the format it was sampled to.
                                const std::string difference =
                                    photometric ? ComparePhotometric(sampled, to, plain, sse2)
                                                : samplerrules::ComparePixels(sampled, plain, sse2);
                                if (!difference.empty())
                                {
                                    ADD_FAILURE() << "source " << s << " destination " << d << " kind " << kind
                                                  << " radius " << radius << " levels " << levels << " photometric "
                                                  << photometric << " pixel " << i << ": " << difference;
                                    // Ends the whole test at the first difference. All levels have
                                    // been closed by then, so no read stays open.
                                    return;
                                }
                            }
                        }
        }
    }
}
}
