// What single destination pixels receive from the warp row members of both routes: coverage
// thresholds, the correction steps, lookups at the table ends, stores and pixels without source.
#include "FakeWarpSampling.h"
#include "TvkException.h"
#include "TvkWarpRowMembers.h"
#include "WarpRowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace warptest;
using warprow::FormTable;

// Sends one destination pixel at a time through the warp row members and compares the stored
// samples with values worked out by hand. The sampler is replaced by one that returns a constant
// colour, so the results depend on the coverage test, the correction steps and the conversion to
// the destination type. RenderPixel prepares the transform, the pixel's old bytes and the fake
// sampler, calls the member chosen by the destination's kind and reads the pixel back. The tests
// run the plain and the SSE2 table against the same expectations. NaN serves both as an input
// value and as the mark for no coverage written.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// An x this large stands for a destination pixel that no source position maps to.
constexpr float kNoSource = 1e10f;

struct EdgeCase
{
    const char* name;
    TvkPixelFormat destination;
    // The colour and alpha the fake sampler returns, with 1 as full scale.
    std::array<float, 4> sampled;
    // The coverage alpha the pixel holds before the call, as a sample of its type; NaN: none.
    double coverage;
    // When set, a pixel whose stored alpha lies below half scale is zeroed instead of sampled;
    // formats without alpha are sampled regardless.
    bool skipUncovered;
    // Runs after RenderPixel has set the centre, so it needs to set just the fields its case is
    // about.
    std::function<void(TvkPhotometricTransform&)> transform;
    // One value for each destination channel, in the units of the sample type: 0 to 255, 0 to
    // 65535, or the float itself.
    std::vector<double> stored;
    // The default position is the centre that RenderPixel gives the transform, so vignetting takes
    // its first entry unless a case moves the pixel.
    float x = 5.5f, y = 3.5f;
};

// The samples of the pixel, integers as their values.
std::vector<double> StoredSamples(const std::uint8_t* pixel, const TvkPixelFormat& format)
{
    const TvkPlainLayout<TvkPixelKind::Any> layout(format);
    std::vector<double> values;
    for (int k = 0; k < layout.channels; ++k)
        values.push_back(ReadSamplePlain(pixel, k, layout.type));
    return values;
}

void WriteCoverage(std::uint8_t* pixel, const TvkPixelFormat& format, double alpha)
{
    const TvkPlainLayout<TvkPixelKind::Any> layout(format);
    // NaN leaves the bytes the caller filled in, as does a format without alpha.
    if (!layout.HasAlpha() || std::isnan(alpha))
        return;
    // Alpha is the last channel, so its offset is one sample less than the pixel's size.
    std::uint8_t* sample = pixel + (layout.channels - 1) * layout.BytesPerSample();
    if (layout.type == vkpf32BitFloat)
    {
        const float value = static_cast<float>(alpha);
        // The pixel is a plain byte buffer, so wider samples are copied in bytewise instead of
        // through a cast pointer.
        std::memcpy(sample, &value, sizeof value);
    }
    else if (layout.type == vkpf16BitInt)
    {
        const auto value = static_cast<std::uint16_t>(alpha);
        std::memcpy(sample, &value, sizeof value);
    }
    else
        *sample = static_cast<std::uint8_t>(alpha);
}

class WarpRowEdgeCases : public ::testing::Test
{
protected:
    // One pixel through the photometric member of a form, from an RGB8 source.
    std::vector<double> RenderPixel(const FormTable& form, const EdgeCase& c, TvkWarpLevelMap* levelMap = nullptr,
                                    int levelColumn = 0)
    {
        TvkPhotometricTransform transform;
        transform.centerX = 5.5f;
        transform.centerY = 3.5f;
        c.transform(transform);
        // Sixteen bytes hold the largest pixel used, four floats. The non-zero fill makes a zero
        // in the result proof that the member stored it.
        std::vector<std::uint8_t> pixel(16, 0xA5);
        WriteCoverage(pixel.data(), c.destination, c.coverage);
        FakeSampling::Clear();
        // The fake sampler's colour is static and shared by both routes, so it is set anew for
        // each call.
        FakeSampling::constant = c.sampled;
        // The row's cursor has to be placed before the member runs, since the cell it points to
        // supplies the level.
        if (levelMap)
            levelMap->StartRow(1, levelColumn);
        const int d = static_cast<int>(KindOf(c.destination));
        // The first index selects the source format and must agree with the format record passed
        // along; the second is the destination's kind.
        form[0][d].photometric(1, &c.x, &c.y, c.skipUncovered, kLabelledFormats[0], c.destination, m_Strip.pyramid,
                               pixel.data(), m_Interpolator, 1.0f, false, &transform, 0.25f, levelMap,
                               m_Strip.levelScales.data());
        return StoredSamples(pixel.data(), c.destination);
    }

    LeveledStrip m_Strip;
    TvkInterpolator m_Interpolator;
    // Both tables are built over the same fake sampler, so a difference between them comes from
    // the row code and not from filtering.
    const FormTable m_Plain = warprow::BuildForm<warprow::PlainForm, FakeSampling>();
    const FormTable m_Sse2 = warprow::BuildForm<warprow::Sse2Form, FakeSampling>();
};

// For cases in which the sampled colour should reach the store uncorrected.
void Nothing(TvkPhotometricTransform&) {}

TEST_F(WarpRowEdgeCases, PixelsOnBothRoutes)
{
    const TvkPixelFormat rgb8{3, vkpf8BitInt}, rgba8{4, vkpf8BitInt}, rgb16{3, vkpf16BitInt},
        rgba16{4, vkpf16BitInt}, rgb32{3, vkpf32BitFloat}, rgba32{4, vkpf32BitFloat}, mono{1, vkpf32BitFloat};
    // These helpers capture their arguments by value, because the returned function is kept in the
    // case table and called after the helper has returned.
    const auto offset = [](float o) { return [o](TvkPhotometricTransform& t) { t.offset = o; }; };
    const auto red = [](float m) { return [m](TvkPhotometricTransform& t) { t.redMultiplier = m; }; };
    const auto pixelTable = [](std::vector<float> v, bool nearest) {
        return [v, nearest](TvkPhotometricTransform& t) {
            t.response = CurveOf(v);
            t.nearestLookup = nearest;
        };
    };
    // Corrects, but changes no value.
    const auto unchanged = [](TvkPhotometricTransform& t) { t.vignetting = CurveOf({1.0f}); };
    // Half scale falls on a rounding tie: 0.5 * 255 = 127.5 is stored as 128, and 0.5 * 65535 =
    // 32767.5 as 32768.
    const std::array<float, 4> grey{0.5f, 0.5f, 0.5f, 1.0f};
    // Coverage starts at 128, 32768 or 0.5, depending on the sample type. Pixels without coverage
    // or source store 0 and skip the correction, so an offset cannot lift them. Offsets and
    // multipliers leave alpha alone: grey plus 0.25 in the two-channel case gives 0.75 * 255 = 191
    // beside an alpha of 255. A table lookup scales by the entry count less one, so 0.5 in four
    // entries lands on 1.5, which the nearest lookup rounds to entry 2.
    const EdgeCase cases[] = {
        {"RGBA8 coverage 127 is zeroed", rgba8, grey, 127, true, Nothing, {0, 0, 0, 0}},
        {"RGBA8 coverage 128 takes the sampled alpha", rgba8, {0.5f, 0.5f, 0.5f, 0.2f}, 128, true, Nothing,
         {128, 128, 128, 51}},
        {"RGBA16 coverage 32767 is zeroed", rgba16, grey, 32767, true, Nothing, {0, 0, 0, 0}},
        {"RGBA16 coverage 32768 is sampled", rgba16, grey, 32768, true, Nothing, {32768, 32768, 32768, 65535}},
        {"RGBA32F coverage 0.49999 is zeroed", rgba32, grey, 0.49999, true, Nothing, {0, 0, 0, 0}},
        {"RGBA32F coverage NaN is zeroed", rgba32, grey, kNaN, true, Nothing, {0, 0, 0, 0}},
        {"RGBA32F coverage 0.5 is sampled", rgba32, grey, 0.5, true, Nothing, {0.5, 0.5, 0.5, 1}},
        {"coverage flag clear samples every pixel", rgba8, grey, 0, false, Nothing, {128, 128, 128, 255}},
        {"three channels of any format are always sampled", {3, vkpf16BitInt}, grey, kNaN, true, offset(0.25f),
         {49151, 49151, 49151}},
        {"two 16-bit channels test the second", {2, vkpf16BitInt}, grey, 32767, true, offset(0.25f), {0, 0}},
        {"an unknown data type counts as 8-bit", {2, static_cast<TvkPixelDataType>(5)}, grey, 127, true,
         offset(0.25f), {0, 0}},
        {"an unknown data type samples from 128", {2, static_cast<TvkPixelDataType>(5)}, grey, 128, true,
         offset(0.25f), {191, 255}},
        {"no source: RGB8 stays black under an offset", rgb8, grey, kNaN, true, offset(0.2f), {0, 0, 0},
         kNoSource},
        {"no source: RGBA32F zero with the flag clear", rgba32, grey, kNaN, false, offset(0.2f), {0, 0, 0, 0},
         kNoSource},
        {"NaN position counts as no source", rgb16, grey, kNaN, true, offset(0.2f), {0, 0, 0}, kNaN},
        {"nearest lookup of 4 entries at 0.5 takes entry 2 (ties to even)", rgb32, grey, kNaN, true,
         pixelTable({0.0f, 0.1f, 0.7f, 0.9f}, true), {0.7f, 0.7f, 0.7f}},
        {"linear lookup at 1 gives the last of an even count", rgb32, {1, 1, 1, 1}, kNaN, true,
         pixelTable({0.1f, 0.2f, 0.3f, 0.6f}, false), {0.6f, 0.6f, 0.6f}},
        {"linear lookup at 1 gives the last of an odd count", rgb32, {1, 1, 1, 1}, kNaN, true,
         pixelTable({0.1f, 0.2f, 0.3f, 0.6f, 0.8f}, false), {0.8f, 0.8f, 0.8f}},
        {"lookups clamp below 0 and above 1", rgb32, {-0.5f, 3.0f, 0.5f, 1}, kNaN, true,
         pixelTable({0.1f, 0.2f, 0.3f, 0.6f, 0.8f}, false), {0.1f, 0.8f, 0.3f}},
        {"five entries at 0.5 give entry 2 in the linear lookup", rgb32, grey, kNaN, true,
         pixelTable({0.1f, 0.2f, 0.3f, 0.6f, 0.8f}, false), {0.3f, 0.3f, 0.3f}},
        {"a one-entry table passes values, integers saturate", rgb8, {1.7f, 0.5f, -0.2f, 1}, kNaN, true,
         [](TvkPhotometricTransform& t) {
             // A response of one entry is not applied, whereas a vignetting table of one entry is
             // a factor, here 1. The values reach the store as 1.7, 0.5 and -0.2 and saturate to
             // 255, 128 and 0.
             t.response = CurveOf({0.3f});
             t.vignetting = CurveOf({1.0f});
         },
         {255, 128, 0}},
        {"16-bit store of 0.5", rgb16, grey, kNaN, true, unchanged, {32768, 32768, 32768}},
        {"alpha passes the multipliers", rgba8, {0.2f, 0.2f, 0.2f, 0.5f}, 255, true,
         [](TvkPhotometricTransform& t) { t.redMultiplier = t.greenMultiplier = t.blueMultiplier = 2.0f; },
         {102, 102, 102, 128}},
        {"float keeps red 2.0 of white under a red multiplier 2", rgba32, {1, 1, 1, 1}, 1.0, true, red(2.0f),
         {2, 1, 1, 1}},
        {"offset 0.5 on 0.75 stores 1.25", rgb32, {0.75f, 0.75f, 0.75f, 1}, kNaN, true, offset(0.5f),
         {1.25, 1.25, 1.25}},
        {"Mono32F takes the red multiplier only", mono, {0.5f, 0.25f, 0.125f, 1}, kNaN, true,
         [](TvkPhotometricTransform& t) {
             // The single channel is the sampled red times this factor: 0.5 * 1.5 = 0.75.
             t.redMultiplier = 1.5f;
             t.greenMultiplier = 3.0f;
         },
         {0.75}},
        {"two float channels store corrected red and sampled alpha", {2, vkpf32BitFloat}, {0.5f, 0.0f, 0.0f, 0.25f},
         1.0, true, red(0.5f), {0.25, 0.25}},
        {"NaN samples store 0", rgba16, {kNaN, 0.5f, kNaN, kNaN}, 65535, true, unchanged, {0, 32768, 0, 0}},
        {"NaN colour after a NaN multiplier stores 0", rgb32, grey, kNaN, true, red(kNaN), {0, 0.5, 0.5}},
        {"vignetting at the centre is the first entry", rgb32, grey, kNaN, true,
         [](TvkPhotometricTransform& t) { t.vignetting = CurveOf({0.5f, 0.75f, 1.0f}); }, {0.25, 0.25, 0.25}},
        {"vignetting from a normalised radius of 1 on is the last entry", rgb32, grey, kNaN, true,
         [](TvkPhotometricTransform& t) { t.vignetting = CurveOf({0.5f, 0.75f, 0.8f}); }, {0.4f, 0.4f, 0.4f},
         7.5f, 3.5f},
        {"a one-entry vignetting table is the factor everywhere", rgb32, grey, kNaN, true,
         [](TvkPhotometricTransform& t) { t.vignetting = CurveOf({0.5f}); }, {0.25, 0.25, 0.25}, 105.5f, 3.5f},
    };
    for (const EdgeCase& c : cases)
        for (const FormTable* form : {&m_Plain, &m_Sse2})
        {
            const std::vector<double> stored = RenderPixel(*form, c);
            // Stops before the loop below could index past the shorter list.
            ASSERT_EQ(stored.size(), c.stored.size()) << c.name;
            // The comparison is made in float with a few units of rounding allowed, which products
            // such as 0.5 * 0.8 need. At the size of integer samples that tolerance is far below
            // 1, so those must match exactly.
            for (std::size_t k = 0; k < stored.size(); ++k)
                EXPECT_FLOAT_EQ(stored[k], c.stored[k])
                    << c.name << ", sample " << k << (form == &m_Plain ? ", plain route" : ", SSE2 route");
        }
}

// The same destination pixel gets the same factor whichever level the level map picks.
TEST_F(WarpRowEdgeCases, VignettingUsesTheFullResolutionPosition)
{
    // The pixel lies 1.75 right of and 0.5 below the centre, where the factor depends on the
    // position. The expected samples stay empty because the test compares renderings with each
    // other.
    EdgeCase c{"", {3, vkpf32BitFloat}, {0.5f, 0.5f, 0.5f, 1.0f}, kNaN, true,
               [](TvkPhotometricTransform& t) { t.vignetting = RisingCurve(5, 1.0f, 0.2f); }, {}, 7.25f, 4.0f};
    for (const FormTable* form : {&m_Plain, &m_Sse2})
    {
        // Rendered without a level map, as the reference for the columns below.
        const std::vector<double> flat = RenderPixel(*form, c);
        for (int column : {0, 12, 28})
        {
            // A copy, because RenderPixel moves the cursor of the map it is given while the
            // strip's own map is shared by all passes.
            TvkWarpLevelMap map = m_Strip.levelMap;
            EXPECT_EQ(RenderPixel(*form, c, &map, column), flat) << column;
        }
        // Without this the comparison above would also hold if vignetting were never applied.
        EXPECT_LT(flat[0], 0.5);
    }
}

// A destination record of -1 channels is refused once a correction is due, even for an
// empty span; the plain twin and a transform that needs no correction never look at it.
TEST_F(WarpRowEdgeCases, AnyDestinationOfMinusOneChannels)
{
    const TvkPixelFormat broken{-1, vkpf8BitInt};
    TvkPhotometricTransform correcting;
    correcting.offset = 0.1f;
    // Left at its defaults, which ask for no correction.
    const TvkPhotometricTransform identity;
    const float x = 1.5f, y = 1.5f;
    std::uint8_t pixel[16] = {};
    for (const FormTable* form : {&m_Plain, &m_Sse2})
    {
        // The last destination kind takes its layout from the format record, so the channel count
        // of -1 matters here.
        const auto& member = (*form)[0][kPixelKindCount - 1];
        // The count of 0 shows that the record is checked before any pixel is handled.
        EXPECT_THROW(member.photometric(0, &x, &y, true, kLabelledFormats[0], broken, m_Strip.pyramid, pixel,
                                        m_Interpolator, 1.0f, false, &correcting, 1.0f, nullptr, nullptr),
                     TvkException);
        // Same call with the identity transform: no correction is due, so the broken record goes
        // unread.
        EXPECT_NO_THROW(member.photometric(0, &x, &y, true, kLabelledFormats[0], broken, m_Strip.pyramid, pixel,
                                           m_Interpolator, 1.0f, false, &identity, 1.0f, nullptr, nullptr));
        EXPECT_NO_THROW(member.plain(0, &x, &y, true, kLabelledFormats[0], broken, m_Strip.pyramid, pixel,
                                     m_Interpolator, 1.0f, false, nullptr, nullptr));
    }
}
}
