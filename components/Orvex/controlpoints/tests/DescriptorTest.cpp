// Corner descriptors: the sample pattern, when a disc is refused, and invariance to turning, brightness and contrast.
#include "BitmapTestSupport.h"
#include "CornerTestSupport.h"
#include "OutsideProgram.h"
#include "TacpCorner.h"
#include "TacpDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>

using cornertest::FloatBitmap;
using cornertest::Texture;

namespace
{
// The farthest samples lie 15.84 from the centre; with the window radius 3.2 they reach 19.04,
// within the 20 pixels between the centre and the outermost row or column.
constexpr int kSize = 41; // a disc of radius 16 around the centre, with room for the sample windows
constexpr int kCentre = 20;

// The pattern points into the arrays of this same object. A copy of the inner pattern still reads
// them, so the Pattern it came from has to outlive it, and a copied Pattern would point at the
// arrays of the original.
struct Pattern
{
    Pattern()
    {
        pattern.count = MakeDescriptorSamples(16, xs, ys, 10);
        pattern.xOffsets = xs;
        pattern.yOffsets = ys;
        pattern.windowRadius = 3.2;
        // The least contrast is relative: the mean absolute deviation of the brightness as a share
        // of its mean.
        pattern.minContrast = 0.02;
    }
    double xs[100];
    double ys[100];
    TacpDescriptorPattern pattern;
};

struct Described
{
    bool ok = false;
    TacpDiscFeature feature;
    std::int16_t values[kDescriptorLength] = {};
};

// Describes the one disc of radius 16 around the centre. A refused disc comes back as ok == false,
// while an exception, such as the one for a wrong pixel format, passes through to the caller.
Described Describe(TvkMemBitmap& bitmap, const TacpDescriptorPattern& pattern, TvkMemBitmap* mask = nullptr)
{
    Described result;
    result.ok = GetFeatureVector(bitmap, kCentre, kCentre, 16, pattern, mask, result.feature, result.values);
    return result;
}

double Distance(const Described& a, const Described& b)
{
    // One factor is converted to double before multiplying: two 16-bit values can differ by 65535,
    // whose square does not fit a 32-bit int.
    double sum = 0;
    for (int i = 0; i < kDescriptorLength; ++i)
        sum += (a.values[i] - b.values[i]) * double(a.values[i] - b.values[i]);
    return std::sqrt(sum);
}

// The difference of two angles in degrees, in (-180, 180].
double AngleDifference(double a, double b)
{
    // fmod keeps the sign of its first argument and stays within 360 either way, so a single
    // correction is enough: -170 and 170 give -340, which becomes 20. Exactly -180 becomes 180.
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

// A mask of the disc's size whose alpha is full except at one pixel of the disc.
TvkMemBitmap MaskWithOnePixel(TvkPixelDataType type, double alpha)
{
    TvkMemBitmap mask;
    mask.SetSizeAndFormat(kSize, kSize, 2, type, false);
    mask.BeginWrite();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // The pixel lies at offset (5, -3), about 5.8 from the centre and so well inside the
            // disc: one masked pixel decides the outcome.
            const double a = x == kCentre + 5 && y == kCentre - 3 ? alpha : 1.0;
            std::uint8_t* pixel = mask.GetLine(y) + x * mask.GetBytesPerPixel();
            // Alpha is the second of the two channels, scaled to the full range of the type.
            // Rounding recovers the exact integer the cases were written with, so 127 / 255.0 is
            // stored as 127 again.
            if (type == vkpf8BitInt)
                pixel[1] = static_cast<std::uint8_t>(std::lround(a * 255));
            else if (type == vkpf16BitInt)
                reinterpret_cast<std::uint16_t*>(pixel)[1] = static_cast<std::uint16_t>(std::lround(a * 65535));
            else
                reinterpret_cast<float*>(pixel)[1] = static_cast<float>(a);
        }
    mask.EndWrite();
    return mask;
}
}

TEST(Descriptor, SamplePatternHoldsEightyPointsInColumns)
{
    // A grid of ten by ten points is the most the call can produce here, hence room for 100.
    double xs[100];
    double ys[100];
    ASSERT_EQ(MakeDescriptorSamples(16, xs, ys, 10), 80);
    const double firstColumn[] = {-4.8, -1.6, 1.6, 4.8};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(xs[i], -14.4, 1e-12);
        EXPECT_NEAR(ys[i], firstColumn[i], 1e-12);
    }
    // The grid has a spacing of 3.2 and keeps the points inside the radius 16. In the outer
    // column, x = -14.4, y = 4.8 gives 15.2 and stays, while y = 8 gives 16.5 and drops out, which
    // leaves four points.
    const int columnSizes[] = {4, 8, 8, 10, 10, 10, 10, 8, 8, 4};
    int at = 0;
    for (int column = 0; column < 10; ++column)
        for (int k = 0; k < columnSizes[column]; ++k, ++at)
            EXPECT_NEAR(xs[at], -14.4 + 3.2 * column, 1e-12) << "sample " << at;
    for (int i = 0; i < 80; ++i)
    {
        EXPECT_LE(std::fabs(xs[i]), 14.4 + 1e-12);
        EXPECT_GE(std::fabs(ys[i]), 1.6 - 1e-12);
    }
}

TEST(Descriptor, RefusesDiscsWithoutStructureOrRoom)
{
    const Pattern p;
    struct Case
    {
        const char* name;
        std::function<float(int, int)> value;
        double contrast;
        bool described;
    };
    // Mean 0.5 with a mean absolute deviation just below 0.009: below 2 % of the mean, above 1 %.
    const auto faint = [](int x, int) { return x == kCentre ? 0.5f : x < kCentre ? 0.509f : 0.491f; };
    // Black has a mean of zero, so relative contrast means nothing there and the disc is refused
    // even when no contrast is demanded. A NaN or infinite pixel spoils the mean or the deviation,
    // and since comparisons with NaN are false, a plain test for "below the limit" would let such
    // a disc through.
    const Case cases[] = {
        {"flat", [](int, int) { return 0.4f; }, 0.02, false},
        {"black", [](int, int) { return 0.0f; }, 0.02, false},
        {"black under no contrast demand", [](int, int) { return 0.0f; }, 0.0, false},
        {"faint at 2 %", faint, 0.02, false},
        {"faint at 1 %", faint, 0.01, true},
        {"not a number", [](int x, int) { return x == kCentre ? NAN : 0.5f; }, 0.02, false},
        {"infinite", [](int x, int) { return x == kCentre ? INFINITY : 0.5f; }, 0.02, false},
    };
    for (const Case& c : cases)
    {
        TvkMemBitmap bitmap = FloatBitmap(kSize, kSize, c.value);
        TacpDescriptorPattern pattern = p.pattern;
        pattern.minContrast = c.contrast;
        EXPECT_EQ(Describe(bitmap, pattern).ok, c.described) << c.name;
    }
    const Texture texture(3, kSize);
    TvkMemBitmap textured = FloatBitmap(kSize, kSize, [&](int x, int y) { return texture(x, y); });
    // The centred disc is accepted, so the refusals that follow can only come from the position.
    ASSERT_TRUE(Describe(textured, p.pattern).ok);
    TacpDiscFeature feature;
    std::int16_t values[kDescriptorLength];
    // Each disc crosses one edge by a single pixel: 15 - 16 = -1 on the left and top, 25 + 16 = 41
    // on the right and bottom, where 40 is the last index.
    for (auto [x, y] : {std::pair{15, 20}, {20, 15}, {25, 20}, {20, 25}})
        EXPECT_FALSE(GetFeatureVector(textured, x, y, 16, p.pattern, nullptr, feature, values))
            << "disc at " << x << ", " << y << " leaves the bitmap";
    TvkMemBitmap grey;
    grey.SetSizeAndFormat(kSize, kSize, 1, vkpf8BitInt, false);
    // A wrong pixel format is a caller's error and throws, unlike an unsuitable disc, which
    // returns false.
    EXPECT_EQ(MessageOf([&] { Describe(grey, p.pattern); }), "像素格式应该是 pfFloat!");
}

TEST(Descriptor, MaskPixelsBelowHalfAlphaRefuseTheDisc)
{
    const Pattern p;
    const Texture texture(5, kSize);
    TvkMemBitmap bitmap = FloatBitmap(kSize, kSize, [&](int x, int y) { return texture(x, y); });
    struct Case
    {
        TvkPixelDataType type;
        double alpha;
        bool described;
    };
    // The limit falls between 127 and 128 of 255 for every pixel type. The 16-bit cases use the
    // same two levels times 257, 32639 and 32896, so a mask decides alike whatever its depth.
    const Case cases[] = {
        {vkpf8BitInt, 127 / 255.0, false},          {vkpf8BitInt, 128 / 255.0, true},
        {vkpf16BitInt, 127 * 257 / 65535.0, false}, {vkpf16BitInt, 128 * 257 / 65535.0, true},
        {vkpf32BitFloat, 127 / 255.0, false},       {vkpf32BitFloat, 128 / 255.0, true},
        {vkpf32BitFloat, 0.0, false},               {vkpf32BitFloat, 1.0, true},
    };
    for (const Case& c : cases)
    {
        TvkMemBitmap mask = MaskWithOnePixel(c.type, c.alpha);
        EXPECT_EQ(Describe(bitmap, p.pattern, &mask).ok, c.described) << "type " << c.type << " alpha " << c.alpha;
    }
    TvkMemBitmap opaque;
    opaque.SetSizeAndFormat(kSize, kSize, 3, vkpf8BitInt, false); // no alpha: not a mask
    EXPECT_TRUE(Describe(bitmap, p.pattern, &opaque).ok);
}

TEST(Descriptor, TurningBrighteningAndStretchingKeepTheDescriptor)
{
    const Pattern p;
    for (unsigned start = 1; start <= 6; ++start)
    {
        const Texture blobs(start, kSize);
        const auto texture = [&](int x, int y) { return blobs.Windowed(x, y, kCentre); };
        TvkMemBitmap original = FloatBitmap(kSize, kSize, texture);
        const Described reference = Describe(original, p.pattern);
        ASSERT_TRUE(reference.ok) << start;
        struct Variant
        {
            const char* name;
            std::function<float(int, int)> value;
            double turn;
        };
        // The size is odd, so the centre 20 maps onto itself (40 - 20) and every turn moves whole
        // pixels without resampling. The last variant can exceed 1, which float pixels hold
        // without clipping.
        const int last = kSize - 1;
        // A quarter turn takes the offset (dx, dy) to (-dy, dx), which adds 90 degrees.
        const Variant variants[] = {
            {"quarter turn", [&](int x, int y) { return texture(y, last - x); }, 90},
            {"half turn", [&](int x, int y) { return texture(last - x, last - y); }, 180},
            {"three quarters", [&](int x, int y) { return texture(last - y, x); }, 270},
            {"brighter, more contrast", [&](int x, int y) { return 1.5f * texture(x, y) + 0.2f; }, 0},
        };
        for (const Variant& variant : variants)
        {
            TvkMemBitmap changed = FloatBitmap(kSize, kSize, variant.value);
            const Described described = Describe(changed, p.pattern);
            ASSERT_TRUE(described.ok) << variant.name;
            // The bound is about 1638 descriptor units, a sixth of the distance 0.3 that the
            // corner tests treat as alike.
            EXPECT_LE(Distance(described, reference), 0.05 * 32767) << variant.name << ", texture " << start;
            // The expected angle may pass 360 after adding the turn; taking the wrapped difference
            // makes that harmless.
            EXPECT_NEAR(AngleDifference(described.feature.orientation, reference.feature.orientation + variant.turn),
                        0, 0.01)
                << variant.name << ", texture " << start;
        }
    }
}

TEST(Descriptor, NormalizeLeavesTinyVectorsAlone)
{
    // The length is about 0.00007. Such a vector must come back unchanged to the last bit, hence
    // the exact comparisons, because dividing by a length near zero would blow noise up to full
    // size.
    float tiny[3] = {0.00005f, 0, -0.00005f};
    NormalizeVector(tiny, 3);
    EXPECT_EQ(tiny[0], 0.00005f);
    EXPECT_EQ(tiny[2], -0.00005f);
    // The length is 5, so the components become 3 / 5 and -4 / 5 and keep their signs.
    float values[2] = {3, -4};
    NormalizeVector(values, 2);
    EXPECT_FLOAT_EQ(values[0], 0.6f);
    EXPECT_FLOAT_EQ(values[1], -0.8f);
}

// Random discs of several sizes, textures, contrasts and noise against a float64 model.
TEST(Descriptor, AgreesWithAFloat64Model)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const Pattern p;
    std::mt19937 generator(21);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    std::string dump;
    for (unsigned start = 1; start <= 40; ++start)
    {
        const Texture texture(start, kSize);
        const double strength = start % 4 == 0 ? 0.02 : 1.0; // some too faint for the contrast test
        // The noisy pixels are drawn once and stored, because the bitmap and the dump must hold
        // identical values for the comparison to mean anything.
        std::vector<float> pixels(kSize * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                pixels[y * kSize + x] = static_cast<float>(0.5 + strength * (texture(x, y) - 0.5 + noise(generator)));
        TvkMemBitmap bitmap = FloatBitmap(kSize, kSize, [&](int x, int y) { return pixels[y * kSize + x]; });
        // The centre moves through 19, 20 and 21, so discs off the middle of the bitmap are
        // covered too; even at 21 the disc ends at 37, inside the bitmap.
        const int centreX = kCentre + static_cast<int>(start % 3) - 1;
        TacpDiscFeature feature;
        float values[kDescriptorLength] = {};
        // The float descriptor is compared, so rounding to 16 bits does not enter. Refused discs
        // are dumped as well, with ok as 0, so the model has to agree on the refusal too.
        const bool ok = GetFloatFeatureVector(bitmap, centreX, kCentre, 16, p.pattern, nullptr, feature, values);
        // Each record is five ints, four doubles, the x and y offsets, the pixels and the
        // descriptor, with no separators or padding. The script has to read the same order and
        // types, so a change here needs one there.
        for (int v : {kSize, centreX, kCentre, 16, int(ok)})
            cornertest::Append(dump, v);
        for (double v : {p.pattern.windowRadius, p.pattern.minContrast, double(feature.orientation),
                         double(p.pattern.count)})
            cornertest::Append(dump, v);
        cornertest::Append(dump, p.xs, p.pattern.count);
        cornertest::Append(dump, p.ys, p.pattern.count);
        cornertest::Append(dump, pixels.data(), pixels.size());
        cornertest::Append(dump, values, kDescriptorLength);
    }
    // Zero is the script's success status; a dump that could not be written gives -1 and fails the
    // test as well.
    EXPECT_EQ(cornertest::CheckDumpWithOracle("descriptor_check.py", "descriptor_discs.bin", dump), 0);
}
