// The Photoshop writer against our own structural walker: sections, layer records, channels, names, refusals and failures.
#include "PsdTestSupport.h"
#include "Tvk64BitMemoryStream.h"
#include "TvkPSDChannels.h"
#include "TvkPSDFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using namespace psdtest;
using bitmaptest::CountedProgress;
using bitmaptest::ExpectIdle;

// Checks the writer in three ways: sample conversion and name fields directly, whole files through
// a structural walker, and refused, cancelled or failing writes by what they leave behind. Layers
// keeps the source pixels beside the bitmaps, so expectations can still be built once the writer
// has emptied a bitmap. Walker results are compared as text, which is why samples are turned into
// quoted hex. The failure tests first run once undisturbed to count the steps or writes, then
// repeat the same job and stop it at each of them in turn.
std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes)
    {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Nothing is escaped, so the text must hold no quotes or backslashes; the callers pass hex.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

const TvkPixelFormat kRGB8{3, vkpf8BitInt};
const TvkPixelFormat kRGBA16{4, vkpf16BitInt};
const TvkPixelFormat kGreyAlpha8{2, vkpf8BitInt};
const TvkPixelFormat kRGBAFloat{4, vkpf32BitFloat};
const TvkPixelFormat kGrey8{1, vkpf8BitInt};

TEST(PSDSamples, ChannelsConvertToEveryDepth)
{
    struct Case
    {
        TvkPixelDataType type;
        std::vector<double> samples;
        std::uint32_t depth;
        std::string expected; // hex, big-endian
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Going from 16 to 8 bits, the value changes halfway between multiples of 256: 127 gives 0,
    // 128 gives 1 and 383 still gives 1, while 65535 stays at 255. Division by 257 would turn 128
    // into 0. Going from 8 to 16 bits repeats the byte, so 128 becomes 8080. Float to float keeps
    // values outside 0 to 1, as -2 shows.
    const std::vector<Case> cases{
        {vkpf8BitInt, {0, 1, 128, 255}, 0, "000180ff"},
        {vkpf8BitInt, {0, 1, 128, 255}, 1, "000001018080ffff"},
        {vkpf8BitInt, {0, 255}, 2, "000000003f800000"},
        {vkpf16BitInt, {0, 127, 128, 383, 65535}, 0, "00000101ff"},
        {vkpf16BitInt, {0, 258, 65535}, 1, "00000102ffff"},
        {vkpf16BitInt, {65535, 0}, 2, "3f80000000000000"},
        // Saturation, NaN as 0, ties to even: 0.5 x 255 = 127.5 gives 128.
        {vkpf32BitFloat, {-1, 0, 0.5, 1, 2, nan, 0.25}, 0, "000080ffff0040"},
        {vkpf32BitFloat, {-1, 0.5, 1, nan}, 1, "00008000ffff0000"},
        {vkpf32BitFloat, {-2, 0.5}, 2, "c00000003f000000"},
    };
    for (const Case& c : cases)
    {
        // Two-channel pixels: the converted channel is 1, channel 0 holds a distractor.
        const int width = static_cast<int>(c.samples.size());
        const int bytes = c.type == vkpf8BitInt ? 1 : c.type == vkpf16BitInt ? 2 : 4;
        std::vector<std::uint8_t> line(static_cast<std::size_t>(2 * width * bytes), 0x5A);
        for (int x = 0; x < width; ++x)
        {
            // Skips channel 0 of the pixel: for 16-bit samples, x = 1 lands at byte (2 + 1) x 2 =
            // 6.
            std::uint8_t* sample = line.data() + (2 * x + 1) * bytes;
            // Negative and NaN samples appear only in the float rows, because casting them to an
            // unsigned integer is undefined.
            if (c.type == vkpf8BitInt)
                *sample = static_cast<std::uint8_t>(c.samples[x]);
            else if (c.type == vkpf16BitInt)
            {
                const auto value = static_cast<std::uint16_t>(c.samples[x]);
                // Copied bytewise because the buffer is a plain byte array with no typed samples
                // in it.
                std::memcpy(sample, &value, 2);
            }
            else
            {
                const auto value = static_cast<float>(c.samples[x]);
                std::memcpy(sample, &value, 4);
            }
        }
        std::string out(static_cast<std::size_t>(width * PSDBytesPerSample(c.depth)), '\0');
        PSDConvertChannel(line.data(), c.type, 2, 1, width, c.depth, reinterpret_cast<std::uint8_t*>(out.data()));
        EXPECT_EQ(Hex(out), c.expected) << c.type << " to depth " << c.depth;
    }
}

TEST(PSDFields, NamesAreCountedCodePageTextCutBetweenCharacters)
{
    struct Case
    {
        std::string name; // UTF-8
        int n;
        std::string expected; // hex
    };
    // The count is a single byte, so 300 letters are cut to 255, written as ff.
    std::string threeHundredCut = "ff";
    for (int i = 0; i < 255; ++i)
        threeHundredCut += "78";
    std::string twoHundredCjk;
    std::string cjkCut = "fe"; // 254 bytes: the 128th character would not fit
    for (int i = 0; i < 200; ++i)
        twoHundredCjk += "图";
    for (int i = 0; i < 127; ++i)
        cjkCut += "cdbc";
    // The count byte and the text together are filled with zeros to a multiple of n, and 0 means
    // no filling. With n = 4 the two Chinese characters take 1 + 4 = 5 bytes and grow to 8. The
    // last literal is split because a b straight after \x80 would be read as a further hex digit.
    const std::vector<Case> cases{
        {"", 4, "00000000"},
        {"abc", 4, "03616263"},
        {"ab", 0, "026162"},
        {"ab", 2, "02616200"},
        {std::string(300, 'x'), 4, threeHundredCut},
        {"图层", 4, "04cdbcb2e3000000"},
        {twoHundredCjk, 4, cjkCut + "00"},
        {"a\xF0\x9F\x98\x80" "b", 4, "03613f62"}, // no code in the code page
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(PSDCountedString(wxString::FromUTF8(c.name), c.n)), c.expected) << c.name.size();
}

// Covers the mask modes together with awkward places: the float layer starts at -1, -1, outside
// the canvas, and the last one sits on the bottom right pixel of the 8 x 6 canvas. It also has
// mode 1 without an alpha channel, which must give a white mask.
std::vector<LayerSetup> TestLayers()
{
    return {
        {kRGB8, 3, 2, 0, "plain", 1, 1},
        {kRGBA16, 5, 3, 1, "图层一", 0, 0},
        {kGreyAlpha8, 2, 4, 2, "", 3, 2},
        {kRGBAFloat, 2, 2, 7, "float", -1, -1},
        {kGrey8, 1, 1, 1, "g", 7, 5},
    };
}

std::string Repeat(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

TEST_F(PsdFiles, LayeredFilesWalkInEveryForm)
{
    for (const std::uint32_t large : {0u, 1u})
        for (const std::uint32_t depth : {0u, 1u})
        {
            const int size = depth == 0 ? 1 : 2;
            // Lives outside the compression loop so that the raw and the packed file of the same
            // form can be compared at the end.
            std::string channels[2];
            for (const std::uint32_t compression : {0u, 1u})
            {
                SCOPED_TRACE(testing::Message() << "large " << large << " depth " << depth << " packed " << compression);
                TvkPSDWriter writer(8, 6, large);
                writer.m_Depth = depth;
                writer.m_Compression = compression;
                Layers layers;
                // Restarts for each file, so both compressions get the same pixels; the comparison
                // of hashes below depends on it.
                unsigned start = 1;
                for (const LayerSetup& setup : TestLayers())
                    layers.Add(writer, setup, start++);
                const std::string path = Path("layered.psd");
                writer.Save(WxPath("layered.psd"), false);
                // Layered bitmaps are expected to be empty afterwards although Save was given
                // false. In the flat test that argument decides.
                for (const auto& bitmap : layers.bitmaps)
                    EXPECT_TRUE(bitmap->IsEmpty());

                // The first layer has three 8-bit channels, so red is every third byte. At 16 bits
                // each byte appears twice, because 8-bit samples widen by repetition: 128 becomes
                // 8080.
                std::string reds;
                for (std::size_t i = 0; i < layers.pixels[0].size(); i += 3)
                    reds += Repeat(Hex(std::string(1, static_cast<char>(layers.pixels[0][i]))), size);
                // Channel -1 is alpha and -2 the mask, so a layer lists -1 only if its format has
                // alpha and -2 only if its mask mode is not 0. Heads show the first bytes of a
                // channel: a mask of 2 x 4 samples fits whole even at 16 bits, while the 48
                // samples of a composite channel are cut to 16 bytes.
                ExpectWalk(path,
                           {
                               {"[w['version'], w['channels'], w['depth'], 'lr16' in w]",
                                "[" + std::to_string(large + 1) + ",3," + std::to_string(8 * size) + "," +
                                    (depth == 1 ? "true" : "false") + "]"},
                               {"[l['channel_ids'] for l in w['layers']]",
                                "[[0,1,2],[-1,0,1,2,-2],[-1,0,1,2,-2],[-1,0,1,2,-2],[0,1,2,-2]]"},
                               {"[[l['top'],l['left'],l['bottom'],l['right'],l['mask']] for l in w['layers']]",
                                "[[1,1,3,4,null],[0,0,3,5,[0,0,3,5]],[2,3,6,5,[2,3,6,5]],[-1,-1,1,1,[-1,-1,1,1]],"
                                "[5,7,6,8,[5,7,6,8]]]"},
                               {"[l['name'] for l in w['layers']]", "[\"plain\",\"图层一\",\"\",\"float\",\"g\"]"},
                               // Mask modes: alpha as mask, all black, all white (mode 7, and mode 1 without alpha).
                               {"[w['layers'][1]['channel_data']['-2']['sha1'] == "
                                "w['layers'][1]['channel_data']['-1']['sha1']] + "
                                "[w['layers'][i]['channel_data']['-2']['head'] for i in (2, 3, 4)]",
                                "[true," + Quoted(Repeat("00", 8 * size)) + "," + Quoted(Repeat("ff", 4 * size)) + "," +
                                    Quoted(Repeat("ff", size)) + "]"},
                               // A grey bitmap fills red, green and blue alike.
                               {"[len(set(w['layers'][i]['channel_data'][c]['sha1'] for c in '012')) "
                                "for i in (0, 2, 4)]",
                                "[3,1,1]"},
                               {"w['layers'][0]['channel_data']['0']['head']", Quoted(reds)},
                               {"list(set(c['head'] for c in w['composite']))", "[" + Quoted(Repeat("00", 16)) + "]"},
                               {"sorted(set(v['compression'] for l in w['layers'] for v in "
                                "l['channel_data'].values()) | set(c['compression'] for c in w['composite']))",
                                "[" + std::to_string(compression) + "]"},
                           });
                channels[compression] = Walk(path, "[{k: v['sha1'] for k, v in l['channel_data'].items()} "
                                                   "for l in w['layers']]");
            }
            // Hashes of the channel data must not depend on how it was packed.
            EXPECT_EQ(channels[0], channels[1]);
        }
}

// The samples of a 2 x 2 bitmap's channel in the file's depth, as the walker shows them.
std::string ExpectedChannel(const std::vector<std::uint8_t>& pixels, const TvkPixelFormat& format, int channel,
                            std::uint32_t depth)
{
    // Four samples of at most 4 bytes are 16 bytes, which still fit in the walker's head, so whole
    // channels are compared.
    std::string out(static_cast<std::size_t>(4 * PSDBytesPerSample(depth)), '\0');
    PSDConvertChannel(pixels.data(), format.DataType(), format.NumChannels(), channel, 4, depth,
                      reinterpret_cast<std::uint8_t*>(out.data()));
    return Quoted(Hex(out));
}

TEST_F(PsdFiles, FlatFilesHoldTheBitmapAsTheirComposite)
{
    struct Case
    {
        TvkPixelFormat format;
        std::uint32_t depth;
        int channels;
    };
    // The last number counts the composite's channels: grey is spread over three, and alpha adds a
    // fourth.
    const std::vector<Case> cases{
        {kRGB8, 0, 3}, {kRGBA16, 1, 4}, {kGrey8, 2, 3}, {kGreyAlpha8, 0, 4}, {kRGBAFloat, 2, 4}, {kRGBAFloat, 1, 4},
    };
    for (const Case& c : cases)
        for (const std::uint32_t large : {0u, 1u})
            for (const std::uint32_t compression : {0u, 1u})
            {
                SCOPED_TRACE(testing::Message() << c.format.NumChannels() << " channels, type " << c.format.DataType()
                                                << ", depth " << c.depth << " large " << large << " packed "
                                                << compression);
                TvkMemBitmap bitmap;
                const auto pixels = bitmaptest::FillRandomly(bitmap, 2, 2, c.format, 5);
                TvkPSDWriter writer(2, 2, large);
                writer.m_Flat = true;
                writer.m_Depth = c.depth;
                writer.m_Compression = compression;
                writer.AddLayer(&bitmap, 0, "", 0, 0);
                // Tied to the compression so that both values are exercised without another loop.
                const bool release = compression == 1;
                writer.Save(WxPath("flat.psd"), release);
                EXPECT_EQ(bitmap.IsEmpty(), release);
                const std::string path = Path("flat.psd");
                const bool grey = c.format.NumChannels() < 3;
                std::string composite = "[";
                for (int i = 0; i < c.channels; ++i)
                {
                    // The fourth channel is alpha, the last of the pixel. Grey with alpha thus
                    // expects source channels 0, 0, 0, 1.
                    const int channel = i == 3 ? c.format.NumChannels() - 1 : grey ? 0 : i;
                    composite += (i ? "," : "") + ExpectedChannel(pixels, c.format, channel, c.depth);
                }
                // A flat file has an empty layer section, and only the 32-bit depth is expected to
                // carry colour mode data.
                ExpectWalk(path, {
                                     {"[w['channels'], w['depth'], w['layer_and_mask_length'], "
                                      "len(w['colour_mode_data']) // 2, len(w['composite'])]",
                                      "[" + std::to_string(c.channels) + "," +
                                          std::to_string(8 * PSDBytesPerSample(c.depth)) + ",0," +
                                          (c.depth == 2 ? "74" : "0") + "," + std::to_string(c.channels) + "]"},
                                     {"[c['head'] for c in w['composite']]", composite + "]"},
                                 });
            }
}

// A classic file counts each packed row in 2 bytes: rows that could pack beyond 65535 bytes
// (float rows wider than 16255 pixels, 16-bit rows wider than 32510) must still give a file
// whose every row decodes, flat or layered.
TEST_F(PsdFiles, WideRowsOfAPackedClassicFileDecode)
{
    struct Case
    {
        bool flat;
        std::uint32_t depth;
        TvkPixelFormat format;
        int width;
        const char* expression;
    };
    // The first float row is 16255 x 4 = 65020 bytes, just within a 2-byte count. The others
    // exceed it before any packing overhead: 17000 x 4 = 68000 and 33000 x 2 = 66000.
    const std::vector<Case> cases{
        {true, 2, kRGBAFloat, 16255, "[c['size'] for c in w['composite']]"},
        {true, 2, kRGBAFloat, 17000, "[c['size'] for c in w['composite']]"},
        {false, 1, kRGB8, 33000, "[c['size'] for c in w['layers'][0]['channel_data'].values()]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << (c.flat ? " flat" : " layered"));
        // The layered case keeps a canvas 4 pixels wide, since the 30000 pixel limit applies to
        // the canvas and would refuse 33000 there.
        TvkPSDWriter writer(c.flat ? c.width : 4, 2, 0);
        writer.m_Flat = c.flat;
        writer.m_Depth = c.depth;
        writer.m_Compression = 1;
        Layers layers;
        layers.Add(writer, {c.format, c.width, 2, 0, "", 0, 0}, 9);
        writer.Save(WxPath("wide.psd"), false);
        // Size of a decoded channel of two rows, for example 2 x 16255 x 4 = 130040 bytes.
        const std::string size = std::to_string(2 * c.width * PSDBytesPerSample(c.depth));
        const int channels = c.flat ? 4 : 3;
        EXPECT_EQ(Walk(Path("wide.psd"), c.expression), "[" + Repeat(size + ",", channels - 1) + size + "]");
    }
}

TEST_F(PsdFiles, OddChannelsArePaddedAndNamesCounted)
{
    // Raw, 8 bits, 3 x 3: the compression code and 9 bytes make an odd total.
    TvkPSDWriter writer(3, 3, 0);
    Layers layers;
    layers.Add(writer, {kRGB8, 3, 3, 0, "", 0, 0}, 3);
    layers.Add(writer, {kRGB8, 1, 1, 0, "图层", 0, 0}, 4);
    writer.Save(WxPath("odd.psd"), false);
    // Lengths include the 2-byte compression code and the padding: 2 + 9 = 11 becomes 12, and 2 +
    // 1 = 3 becomes 4. Name fields fill up to a multiple of 4, so even an empty name takes four
    // bytes.
    ExpectWalk(Path("odd.psd"), {
                                    {"[l['name_field'] for l in w['layers']]", "[\"00000000\",\"04cdbcb2e3000000\"]"},
                                    {"[l['channel_lengths'] for l in w['layers']]", "[[12,12,12],[4,4,4]]"},
                                });
}

// A memory stream whose n-th write (from 1) throws; 0 never.
class FailingStream : public Tvk64BitMemoryStream
{
public:
    explicit FailingStream(int failingWrite) : m_FailingWrite(failingWrite) {}
    int Write(const void* buffer, int count) override
    {
        // Counts before comparing, so the first write is number 1 and 0 never matches. It throws
        // ahead of the base call, so nothing of the failing write is stored.
        if (++writes == m_FailingWrite)
            throw TvkException(wxString::FromUTF8("磁盘已满"));
        return Tvk64BitMemoryStream::Write(buffer, count);
    }
    // Public because the tests read it, both as the number of failure points and as proof that
    // nothing was written.
    int writes = 0;

private:
    int m_FailingWrite;
};

TEST_F(PsdFiles, RefusalsComeBeforeAnyByteAndKeepTheOldFile)
{
    struct Case
    {
        const char* what;
        std::int32_t width;
        std::int32_t height;
        std::uint32_t large;
        bool flat;
        std::uint32_t depth;
        int layers;
        std::int32_t left;
        int bitmapWidth;
        const char* message;
    };
    // Each row breaks one rule. The size rows set only the canvas numbers and keep the bitmap
    // tiny, so no large picture is allocated.
    const std::vector<Case> cases{
        {"flat, two layers", 2, 2, 0, true, 0, 2, 0, 2, "平面文件将包含正确的一个图层"},
        {"flat, no layer", 2, 2, 0, true, 0, 0, 0, 2, "平面文件将包含正确的一个图层"},
        {"flat, layer at (1, 0)", 2, 2, 0, true, 0, 1, 1, 2, "图层尺寸将等于图像尺寸"},
        {"flat, narrow layer", 2, 2, 0, true, 0, 1, 0, 1, "图层尺寸将等于图像尺寸"},
        {"layered float", 2, 2, 0, false, 2, 1, 0, 1, "分层的 32 bit 文件不被支持!"},
        {"depth 3", 2, 2, 0, true, 3, 1, 0, 2, "像素格式不被支持!"},
        {"PSD 30001 wide", 30001, 2, 0, false, 0, 1, 0, 1, "Photoshop PSD 文件不能更宽或更高于 30000 像素!"},
        {"PSD 30001 high", 2, 30001, 0, false, 0, 1, 0, 1, "Photoshop PSD 文件不能更宽或更高于 30000 像素!"},
        {"PSB 300001 wide", 300001, 2, 1, false, 0, 1, 0, 1, "Photoshop PSB 文件不能更宽或更高于 300000 像素!"},
        {"PSB 300001 high", 2, 300001, 1, false, 0, 1, 0, 1, "Photoshop PSB 文件不能更宽或更高于 300000 像素!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteBytes(Path("old.psd"), "old");
        TvkPSDWriter writer(c.width, c.height, c.large);
        writer.m_Flat = c.flat;
        writer.m_Depth = c.depth;
        Layers layers;
        for (int i = 0; i < c.layers; ++i)
            layers.Add(writer, {kRGB8, c.bitmapWidth, 2, 0, "", c.left, 0}, 1);
        // Passing true asks for the bitmaps to be released, so finding them still filled at the
        // end shows that the refusal came before any release. It also lets the same writer be
        // tried again on a stream.
        EXPECT_EQ(MessageOf([&] { writer.Save(WxPath("old.psd"), true); }), c.message);
        EXPECT_EQ(ReadBytes(Path("old.psd")), "old");
        // No temporary file may stay behind beside the old one.
        EXPECT_EQ(m_Folder.Names(), std::set<std::string>{"old.psd"});
        FailingStream stream(0);
        EXPECT_EQ(MessageOf([&] { writer.WriteFile(stream, true); }), c.message);
        EXPECT_EQ(stream.writes, 0);
        for (const auto& bitmap : layers.bitmaps)
            EXPECT_FALSE(bitmap->IsEmpty());
    }
}

TEST(PSDLimits, TheLargestSidesPassTheCheck)
{
    TestMemory memory;
    for (const auto& [large, side] : {std::pair<std::uint32_t, int>{0, 30000}, {1, 300000}})
    {
        TvkMemBitmap bitmap;
        bitmaptest::FillRandomly(bitmap, 1, 1, kRGB8);
        TvkPSDWriter writer(side, side, large);
        writer.AddLayer(&bitmap, 0, "", 0, 0);
        // Failing at the very first write shows that the size check was passed, without producing
        // a canvas of 30000 or 300000 pixels a side.
        FailingStream stream(1);
        EXPECT_EQ(MessageOf([&] { writer.WriteFile(stream, false); }), "磁盘已满") << side;
    }
}

TEST_F(PsdFiles, A30000SquareLayeredCanvasWalks)
{
    TvkPSDWriter writer(30000, 30000, 0);
    writer.m_Compression = 1;
    Layers layers;
    // Position 29999 is the last column and row of the canvas, so the layer's far edges fall
    // exactly on 30000.
    layers.Add(writer, {kRGBA16, 1, 1, 1, "1", 29999, 29999}, 2);
    writer.Save(WxPath("huge.psd"), false);
    // Each composite channel decodes to 30000 x 30000 = 900000000 bytes.
    EXPECT_EQ(Walk(Path("huge.psd"), "[w['width'], w['height'], len(w['layers']), w['composite'][0]['size']]"),
              "[30000,30000,1,900000000]");
}

TEST(PSDFourGigabytes, AClassicFileMayNotEndBeyond4GB)
{
    TestMemory memory;
    // Leaves 64 bytes below 4 GB, fewer than the 192 samples of an 8 x 8 RGB bitmap, so the limit
    // is crossed without writing gigabytes.
    const std::int64_t nearEnd = (std::int64_t{1} << 32) - 64;
    for (const std::uint32_t large : {0u, 1u})
        for (const bool flat : {false, true})
        {
            TvkMemBitmap bitmap;
            bitmaptest::FillRandomly(bitmap, 8, 8, kRGB8);
            TvkPSDWriter writer(8, 8, large);
            writer.m_Flat = flat;
            writer.AddLayer(&bitmap, 0, "", 0, 0);
            Tvk64BitMemoryStream stream;
            stream.Seek(nearEnd, 0);
            const std::string message = MessageOf([&] { writer.WriteFile(stream, false); });
            // An empty message means that nothing was thrown, which is expected of the large
            // format alone.
            EXPECT_EQ(message, large == 1 ? ""
                                          : "Photoshop .psd 文件尺寸超过规约允许的最大的文件尺寸 4GB 。"
                                            "请选择 Photoshop 大文件(.psb)格式代替。")
                << flat;
        }
}

// Two layers, one with alpha and a mask, packed: every kind of step the writer takes.
void AddFailureLayers(TvkPSDWriter& writer, Layers& layers)
{
    // Each call must build the same job, because the steps or writes counted in one run serve as
    // the stopping points of the later ones.
    writer.m_Compression = 1;
    layers.Add(writer, {TvkPixelFormat{4, vkpf8BitInt}, 4, 3, 1, "a", 0, 0}, 1);
    layers.Add(writer, {kRGBA16, 2, 2, 2, "b", 1, 1}, 2);
}

TEST_F(PsdFiles, CancellingAtAnyStepKeepsTheOldFile)
{
    int steps = 0;
    {
        CountedProgress counted;
        TvkPSDWriter writer(4, 3, 0);
        Layers layers;
        AddFailureLayers(writer, layers);
        writer.m_Progress = counted.progress.get();
        writer.Save(WxPath("old.psd"), false);
        steps = counted.Steps();
    }
    // Guards the loop below, which would pass without testing anything if no steps were counted.
    ASSERT_GT(steps, 10);
    for (int step = 1; step <= steps; ++step)
    {
        SCOPED_TRACE(step);
        // Put back before every round; the counting run has left a complete Photoshop file under
        // this name.
        WriteBytes(Path("old.psd"), "old");
        CountedProgress counted;
        counted.abortAt = step;
        // Writer and layers are built anew for each step, since an interrupted run may already
        // have emptied some bitmaps.
        TvkPSDWriter writer(4, 3, 0);
        Layers layers;
        AddFailureLayers(writer, layers);
        writer.m_Progress = counted.progress.get();
        EXPECT_THROW(writer.Save(WxPath("old.psd"), false), TvkAbort);
        EXPECT_EQ(ReadBytes(Path("old.psd")), "old");
        EXPECT_EQ(m_Folder.Names(), std::set<std::string>{"old.psd"});
        // Levels opened during the save must be closed again while the abort unwinds, leaving just
        // the outermost.
        EXPECT_EQ(counted.Depth(), 1u);
        for (const auto& bitmap : layers.bitmaps)
            ExpectIdle(*bitmap);
    }
}

TEST(PSDStreamFailures, EveryWriteMayFailWithBracketsClosed)
{
    TestMemory memory;
    int writes = 0;
    {
        TvkPSDWriter writer(4, 3, 1);
        Layers layers;
        AddFailureLayers(writer, layers);
        // Number 0 never fails, so this run only counts the writes.
        FailingStream stream(0);
        writer.WriteFile(stream, false);
        writes = stream.writes;
    }
    for (int failing = 1; failing <= writes; ++failing)
    {
        TvkMultiLevelProgress progress;
        TvkPSDWriter writer(4, 3, 1);
        Layers layers;
        AddFailureLayers(writer, layers);
        writer.m_Progress = &progress;
        FailingStream stream(failing);
        // The stream's own message must reach the caller unchanged, wherever in the file the write
        // failed.
        EXPECT_EQ(MessageOf([&] { writer.WriteFile(stream, false); }), "磁盘已满") << failing;
        EXPECT_EQ(progress.GetLevels().size(), 1u);
        for (const auto& bitmap : layers.bitmaps)
            ExpectIdle(*bitmap);
    }
}
}
