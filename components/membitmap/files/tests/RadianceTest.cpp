// Radiance header parsing and RGBE pixels, the conversions checked against numpy's frexp and ldexp.
#include "CodecTestSupport.h"
#include "ThrownMessage.h"
#include "OutsideProgram.h"
#include "TvkRadiance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <sstream>

namespace
{
using namespace codectest;

// The tests compare these texts for equality with what a refused header throws. kOrientation is
// for well-formed axes in an unsupported direction or order, kFormat for another FORMAT value, and
// kInvalid for everything else the cases refuse.
constexpr const char* kInvalid = "这不是一个有效的 HDR Radiance 文件";
constexpr const char* kOrientation = "不被支持的 HDR Radiance 文件。只有文件在 '-Y +X' 配置是被支持的。";
constexpr const char* kFormat = "不被支持的 HDR Radiance 文件。只有文件在 32-bit_rle_rgbe 编码是被支持的。";

std::vector<std::uint8_t> BytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Each header is followed by the word PIXELS, so a good case can also check that reading stopped
// on the first byte after the header.
TEST(Radiance, Headers)
{
    const std::string top = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
    const std::string cp936Comment = "# \xB2\xE2\xCA\xD4\n"; // "测试" in CP936, not UTF-8
    // A comment line that makes the header exactly size bytes long.
    auto padded = [&](std::size_t size) {
        // The fixed parts take 12 bytes at the front and 34 at the end, and the closing newline
        // one more. A size of 99999 therefore gets 99952 fill letters. The two padded cases below
        // pin the limit: 99999 bytes still parse, 100000 are refused.
        const std::string tail = "FORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n";
        std::string head = "#?RADIANCE\n#";
        head += std::string(size - head.size() - tail.size() - 1, 'x') + "\n";
        return head + tail;
    };
    struct Case
    {
        std::string header;
        const char* message; // null: 640 x 480 unless the header says otherwise
        int width = 640;
        int height = 480;
    };
    // Keys and values match in any letter case, and blanks around the size words do not matter. A
    // missing FORMAT line counts as invalid, but a FORMAT with another value has its own message.
    // Axes without a sign give the orientation message, while an unknown sign or axis letter is
    // invalid. Sizes must be positive and fit an int, so 2147483648, one above the largest, is
    // refused.
    const std::vector<Case> cases{
        {top + "-Y 480 +X 640\n", nullptr},
        {"#?radiance\nformat=32-BIT_RLE_RGBE\n\n-Y 480 +X 640\n", nullptr},
        {"#?RADIANCE\n" + cp936Comment + "EXPOSURE=1.0\nFORMAT=32-bit_rle_rgbe\n\n  -Y   480   +X 640  \n", nullptr},
        {padded(99999), nullptr, 3, 2},
        {padded(100000), kInvalid},
        {"", kInvalid},
        {"#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 480 +X 640\n", kFormat},
        {"#?RADIANCE\n\n-Y 480 +X 640\n", kInvalid},
        {"FORMAT=32-bit_rle_rgbe\n\n-Y 480 +X 640\n", kInvalid},
        {top + "Y 480 X 640\n", kOrientation},
        {top + "-Y abc +X 640\n", kInvalid},
        {top + "-Y 480 +X 640 1\n", kInvalid},
        {top + "-Y 480 +X", kInvalid},
        {top, kInvalid},
        {top + "+Y 480 +X 640\n", kOrientation},
        {top + "-Y 480 -X 640\n", kOrientation},
        {top + "+X 640 -Y 480\n", kOrientation},
        {top + "*Y 480 +X 640\n", kInvalid},
        {top + "-Y 480 +Z 640\n", kInvalid},
        {top + "-Y 0 +X 640\n", kInvalid},
        {top + "-Y 480 +X -5\n", kInvalid},
        {top + "-Y 2147483648 +X 640\n", kInvalid},
    };
    for (const Case& c : cases)
    {
        Tvk64BitMemoryStream stream;
        Fill(stream, BytesOf(c.header + "PIXELS"));
        int width = 0;
        int height = 0;
        // The flags start as true so that the check below proves the reader clears them, not that
        // they were never touched.
        bool flips[3] = {true, true, true};
        auto read = [&] { ReadRadianceHeader(stream, width, height, flips[0], flips[1], flips[2]); };
        if (c.message)
        {
            // Only the message is checked here, as sizes and position are not compared after a
            // refusal. The cut to 80 characters keeps the padded header out of the failure text.
            EXPECT_EQ(MessageOf(read), c.message) << c.header.substr(0, 80);
            continue;
        }
        read();
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_FALSE(flips[0] || flips[1] || flips[2]);
        // Seeking by 0 from the current position returns that position, which must be the header's
        // length, just before PIXELS.
        EXPECT_EQ(stream.Seek(0, 1), static_cast<std::int64_t>(c.header.size()));
    }
}

// SplitFirstWord returns the first word and shortens its argument to the rest, with blanks trimmed
// at both ends. Repeated calls can thus eat a line word by word, and an empty rest marks the end.
TEST(Radiance, SplitFirstWord)
{
    wxString text = "  -Y   480 +X 640 ";
    EXPECT_EQ(SplitFirstWord(text), "-Y");
    EXPECT_EQ(text, "480 +X 640");
    wxString single = " 640 ";
    EXPECT_EQ(SplitFirstWord(single), "640");
    EXPECT_TRUE(single.empty());
}

TEST(Radiance, RgbeEdges)
{
    float rgb[3];
    // The factor is 2 to the power of exponent minus 136. Here 129 gives 1/128, so 128, 64 and 32
    // become 1, 0.5 and 0.25.
    RgbeToFloat(rgb[0], rgb[1], rgb[2], 128, 64, 32, 129);
    EXPECT_EQ(rgb[0], 1.0f);
    EXPECT_EQ(rgb[1], 0.5f);
    EXPECT_EQ(rgb[2], 0.25f);
    // Exponent 0 means black whatever the other three bytes hold.
    RgbeToFloat(rgb[0], rgb[1], rgb[2], 255, 255, 255, 0);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0.0f);

    struct Case
    {
        float r, g, b;
        std::uint8_t expected[4];
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The largest channel sets the shared exponent: 1.0 is 0.5 times 2 to the 1st, so the scale is
    // 128 and the exponent byte 1 + 128 = 129. Values below 1e-32 become four zeros, and NaN and
    // negative channels become 0 without spoiling the others. For 3e38 the exponent byte would be
    // 256, so it stays at 255: red would be 451 and is capped at 255, while green is 150.
    const Case cases[] = {
        {1.0f, 0.5f, 0.25f, {128, 64, 32, 129}},
        {0, 0, 0, {0, 0, 0, 0}},
        {1e-33f, 0, 0, {0, 0, 0, 0}},
        {nan, -1.0f, 1.0f, {0, 0, 128, 129}},
        {inf, 0, 0, {255, 0, 0, 255}}, // the largest value an RGBE pixel holds
        {3e38f, 1e38f, 0, {255, 150, 0, 255}},
    };
    for (const Case& c : cases)
    {
        std::uint8_t out[4];
        FloatToRgbe(out, c.r, c.g, c.b);
        EXPECT_EQ(std::vector<int>(out, out + 4), std::vector<int>(c.expected, c.expected + 4)) << c.r;
    }
}

// numpy's float32 frexp and ldexp in the same order of operations.
constexpr const char* kRgbeOracle = R"(
import sys, numpy as np
values = np.frombuffer(sys.stdin.buffer.read(), dtype='<f4').reshape(-1, 3)
out = []
for r, g, b in values:
    v = max(r, g, b)
    if v < np.float32(1e-32):
        out.append('0 0 0 0'); continue
    m, e = np.frexp(v)
    s = np.float32(m) * np.float32(256.0) / v
    out.append(' '.join(str(int(min(c * s, np.float32(255.0)))) for c in (r, g, b)) + ' ' + str(e + 128))
for e in range(256):
    for m in (0, 1, 128, 255):
        f = np.float32(0) if e == 0 else np.float32(np.ldexp(1.0, e - 136))
        out.append(np.float32(f * np.float32(m)).tobytes().hex())
print('\n'.join(out))
)";

// The script prints 1000 lines for the triples and then 1024 for the exponent and mantissa pairs.
// Both loops below read the lines in exactly that order, so a change to either side's loops must
// be made in both.
TEST(Radiance, RgbeAgainstNumpy)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    std::mt19937 generator(11);
    std::vector<float> values;
    for (int i = 0; i < 3000; ++i)
    {
        // Exponents run from -40 to 39, which keeps nonzero values far from the 1e-32 cutoff and
        // the exponent byte's ends; RgbeEdges covers those.
        const int exponent = static_cast<int>(generator() % 80) - 40;
        values.push_back(std::ldexp(static_cast<float>(generator() % 1000000) / 1000000.0f, exponent));
    }
    // The floats go over as raw memory, which the script reads as little-endian 32-bit values.
    std::string input(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    const std::optional<std::string> output = oracle::RunPython(kRgbeOracle, input);
    ASSERT_TRUE(output.has_value());
    std::istringstream lines(*output);
    for (std::size_t i = 0; i < values.size(); i += 3)
    {
        std::uint8_t out[4];
        FloatToRgbe(out, values[i], values[i + 1], values[i + 2]);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, std::to_string(out[0]) + " " + std::to_string(out[1]) + " " + std::to_string(out[2]) + " " +
                            std::to_string(out[3]))
            << values[i] << " " << values[i + 1] << " " << values[i + 2];
    }
    for (int e = 0; e < 256; ++e)
        for (int m : {0, 1, 128, 255})
        {
            float r, g, b;
            RgbeToFloat(r, g, b, static_cast<std::uint8_t>(m), 0, 0, static_cast<std::uint8_t>(e));
            char hex[9];
            unsigned char bytes[4];
            // The float's bytes are compared in memory order, as numpy's tobytes gives them, so
            // even a difference in the last bit fails.
            std::memcpy(bytes, &r, 4);
            std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
            std::string line;
            std::getline(lines, line);
            EXPECT_EQ(line, hex) << e << " " << m;
        }
}
}
