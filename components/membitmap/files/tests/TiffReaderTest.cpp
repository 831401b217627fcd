// Reading TIFF files built by hand: refusals with their texts, layouts, orientation, alpha, resolution and hostile files.
#include "ChildProcess.h"
#include "SanitizerBuild.h"
#include "TiffTestSupport.h"
#include "TvkEXIFReader.h"
#include "TvkLZWCodec.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPackBits.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <new>

namespace
{
using namespace tifftest;

// The tests compare complete messages built from this prefix, except for the cut files, where the
// text depends on the place of the cut and the prefix alone is checked.
const std::string kPrefix = "Error loading TIFF file: ";

// 4 x 3 RGB, 8-bit: pixel (x, y) = (10x + y, 100 + x, 200 + y).
std::string RgbPixels()
{
    // No two pixels are equal and the three components lie in separate ranges, so a swapped row,
    // column or component shows. Pixel (2, 1) is 21, 102, 201 and starts at byte (1 * 4 + 2) * 3 =
    // 18 of 36.
    std::string pixels;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            pixels += {static_cast<char>(10 * x + y), static_cast<char>(100 + x), static_cast<char>(200 + y)};
    return pixels;
}

// The pixels (by default RgbPixels(), rows of rowBytes) compressed as compression says
// (5, 8 or 32773), as tightly as the encoder can.
std::string Packed(int compression, const std::string& pixels = RgbPixels(), int rowBytes = 12)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
    if (compression == 8)
    {
        // size goes in as the room available and comes back as the length written, so the string
        // is cut to it afterwards.
        uLongf size = compressBound(pixels.size());
        std::string packed(size, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size, bytes, pixels.size(), Z_BEST_COMPRESSION);
        return packed.substr(0, size);
    }
    // The encoders are declared outside the branches so that they still exist when the bytes
    // behind packed are copied into the returned string.
    int size = 0;
    const std::uint8_t* packed = nullptr;
    TvkLZWEncoder lzw;
    TvkPackBitsEncoder packBits;
    if (compression == 5)
    {
        lzw.Encode(bytes, static_cast<int>(pixels.size()));
        packed = lzw.GetData(size);
    }
    else
    {
        // Values other than 8 and 5 end up here, so a caller with another code for ZIP must
        // translate it to 8 first. PackBits is given the row length because its runs stop at the
        // end of a row.
        packBits.Encode(bytes, static_cast<int>(pixels.size()), rowBytes);
        packed = packBits.GetData(size);
    }
    return std::string(reinterpret_cast<const char*>(packed), size);
}

// The valid starting point of most tests: one uncompressed interleaved strip. Tests alter a fresh
// copy, so a refusal can be put down to the change made.
TiffBuilder Rgb()
{
    return TiffBuilder::Image(4, 3, 3, 8, RgbPixels());
}

TEST(TiffReader, RefusalsAndTheirTexts)
{
    struct Case
    {
        const char* name;
        std::function<void(TiffBuilder&)> change;
        std::string message;
    };
    // Cut strips are placed at the end of the file, because a strip in its usual place is followed
    // by the directory, and a reader running past it would find more bytes instead of the end.
    // "strip cut short" keeps 30 of its 36 bytes. "counts differ" has two byte counts for one
    // offset, and the planar case offers one strip where three components need three.
    const std::vector<Case> cases{
        {"tiled", [](TiffBuilder& b) { b.Set(322, kShort, {16}); }, "平铺的 TIFF 文件不被支持"},
        {"no offsets", [](TiffBuilder& b) { b.Set(279, kLong, {36}); b.WithoutStripTags(); }, "缺少 StripOffsets 标志"},
        {"no counts", [](TiffBuilder& b) { b.Set(273, kLong, {8}); b.WithoutStripTags(); }, "缺少 StripByteCounts 标志"},
        {"counts differ", [](TiffBuilder& b) { b.Set(279, kLong, {18, 18}); }, "StripOffsets 和 StripByteCounts 标志具有相同的数值"},
        {"JPEG", [](TiffBuilder& b) { b.Set(259, kShort, {7}); }, "不被支持的压缩: 只支持 packbits、LZW 和 ZIP"},
        {"planar, 1 strip", [](TiffBuilder& b) { b.Set(284, kShort, {2}); }, "不兼容的 TIFF 格式(stripsperchannel*numchannels != numstrips)"},
        {"predictor 3 on bytes", [](TiffBuilder& b) { b.Set(317, kShort, {3}); }, "不被支持的预测器"},
        {"predictor 4", [](TiffBuilder& b) { b.Set(317, kShort, {4}); }, "不被支持的预测器"},
        {"bits 4", [](TiffBuilder& b) { b.Set(258, kShort, {4, 4, 4}); }, "不被支持的每样本字节数(只支持 8、16 或者 32)，或者不被支持的样本格式"},
        {"no width", [](TiffBuilder& b) { b.Remove(256); }, "必需的标志 256 未找到"},
        {"width 0", [](TiffBuilder& b) { b.Set(256, kLong, {0}); }, "无效的文件格式"},
        {"height 0", [](TiffBuilder& b) { b.Set(257, kLong, {0}); }, "无效的文件格式"},
        {"huge", [](TiffBuilder& b) { b.Set(256, kLong, {0x7FFFFFFF}); b.Set(259, kShort, {5}); }, "位图尺寸太大"},
        {"WhiteIsZero", [](TiffBuilder& b) { b.Set(262, kShort, {0}); }, "不被支持的光度解释: 0"},
        {"palette", [](TiffBuilder& b) { b.Set(262, kShort, {3}); }, "不被支持的光度解释: 3"},
        {"CMYK", [](TiffBuilder& b) { b.Set(262, kShort, {5}); }, "不被支持的光度解释: 5"},
        {"YCbCr", [](TiffBuilder& b) { b.Set(262, kShort, {6}); }, "不被支持的光度解释: 6"},
        {"Lab", [](TiffBuilder& b) { b.Set(262, kShort, {8}); }, "不被支持的光度解释: 8"},
        // An unknown field type has no value size, so its count is backed by no bytes.
        {"offsets of an unknown type", [](TiffBuilder& b) { b.Set(273, 99, {8}); b.Set(279, 99, {36});
                                                            // The directory claims 16,777,216 offsets and as
                                                            // many byte counts while the file holds next to
                                                            // nothing, so the refusal has to come without
                                                            // trusting the count.
                                                            b.OverrideCount(273, 0x1000000); b.OverrideCount(279, 0x1000000); },
         "无效的文件格式"},
        {"byte counts of an unknown type", [](TiffBuilder& b) { b.Set(279, 99, {36}); }, "无效的文件格式"},
        {"offset past the end", [](TiffBuilder& b) { b.Set(273, kLong, {100000}); }, "文件意外地结束"},
        {"strip cut short", [](TiffBuilder& b) { b.StripAtTheEnd(RgbPixels().substr(0, 30)); }, "文件意外地结束"},
        {"LZW garbage", [](TiffBuilder& b) { b.Set(259, kShort, {5}); b.strips[0] = "\xFF\xFF"; }, "遇到无效的 LZW 数据"},
        {"LZW cut short", [](TiffBuilder& b) { b.Set(259, kShort, {5}); b.StripAtTheEnd(Packed(5).substr(0, 8)); },
         "遇到无效的 LZW 数据"},
        {"PackBits cut short", [](TiffBuilder& b) { b.Set(259, kShort, {32773}); b.StripAtTheEnd(Packed(32773).substr(0, 8)); },
         "遇到无效的 PackBits 数据"},
        {"ZIP cut short", [](TiffBuilder& b) { b.Set(259, kShort, {8}); b.StripAtTheEnd(Packed(8).substr(0, 8)); },
         "文件意外地结束"},
        {"ICC beyond the end", [](TiffBuilder& b) { b.Set(34675, kUndefined, {1, 2, 3, 4, 5}); b.OverrideCount(34675, 0xFFFFFFFF); },
         "意外的 EOF"},
    };
    for (const Case& c : cases)
    {
        // A new builder for each case keeps the changes from adding up.
        TiffBuilder builder = Rgb();
        c.change(builder);
        EXPECT_EQ(LoadMessage(builder.Build()), kPrefix + c.message) << c.name;
    }
}

// The cases alter how the picture is stored or which optional tags describe it, not the picture
// itself, so one set of pixels and one format are expected throughout.
TEST(TiffReader, LayoutsAndDefaultsGiveTheSamePixels)
{
    const std::string pixels = RgbPixels();
    struct Case
    {
        const char* name;
        std::function<void(TiffBuilder&)> change;
    };
    auto planar = [&](int stripsPerComponent) {
        // The inner lambda captures by value because it is called after planar has returned, when
        // the parameter stripsPerComponent is gone.
        return [=](TiffBuilder& b) {
            b.Set(284, kShort, {2});
            b.Set(278, kLong, {static_cast<std::uint32_t>(3 / stripsPerComponent + (3 % stripsPerComponent ? 1 : 0))});
            b.strips.clear();
            // Rounded up, so that the last strip may be shorter: two strips per component give
            // rows = 2, that is rows 0 and 1 in the first strip and row 2 in the second. The file
            // then has six strips, of 8 and 4 bytes in turn.
            const int rows = 3 / stripsPerComponent + (3 % stripsPerComponent ? 1 : 0);
            // Components form the outer loop, as a planar file lists the strips of the first
            // component before those of the second.
            for (int c = 0; c < 3; ++c)
                for (int first = 0; first < 3; first += rows)
                {
                    std::string strip;
                    for (int y = first; y < std::min(3, first + rows); ++y)
                        for (int x = 0; x < 4; ++x)
                            strip += RgbPixels()[(y * 4 + x) * 3 + c];
                    b.strips.push_back(strip);
                }
        };
    };
    const std::vector<Case> cases{
        {"plain", [](TiffBuilder&) {}},
        {"no Photometric", [](TiffBuilder& b) { b.Remove(262); }},
        {"RowsPerStrip 0", [](TiffBuilder& b) { b.Set(278, kLong, {0}); }},
        {"RowsPerStrip 0xFFFFFFFF", [](TiffBuilder& b) { b.Set(278, kLong, {0xFFFFFFFF}); }},
        {"planar, 1 strip per component", planar(1)},
        {"planar, 2 strips per component", planar(2)},
        {"PackBits with header 128", [&](TiffBuilder& b) {
             b.Set(259, kShort, {32773});
             // In PackBits the header 128 does nothing and is skipped. The header 35 then
             // announces 36 literal bytes, the whole picture in one run, so the decoder must also
             // accept a run that crosses row ends.
             b.strips[0] = std::string("\x80", 1) + static_cast<char>(35) + pixels;
         }},
        {"LZW with predictor", [&](TiffBuilder& b) {
             std::string differences = pixels;
             // Going backwards keeps differences[i - 3] at its original value until it has been
             // used. The first pixel of each 12-byte row stays as it is; pixel (1, 0) = 10, 101,
             // 200 becomes 10, 1, 0 after subtracting 0, 100, 200.
             for (int i = static_cast<int>(differences.size()) - 1; i >= 0; --i)
                 if (i % 12 >= 3)
                     differences[i] = static_cast<char>(differences[i] - differences[i - 3]);
             TvkLZWEncoder encoder;
             encoder.Encode(reinterpret_cast<const std::uint8_t*>(differences.data()), static_cast<int>(differences.size()));
             int size = 0;
             const std::uint8_t* data = encoder.GetData(size);
             b.Set(259, kShort, {5});
             b.Set(317, kShort, {2});
             b.strips[0] = std::string(reinterpret_cast<const char*>(data), size);
         }},
    };
    for (const Case& c : cases)
    {
        TiffBuilder builder = Rgb();
        c.change(builder);
        TvkMemBitmap bitmap;
        LoadFromBytes(bitmap, builder.Build());
        EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit) << c.name;
        EXPECT_EQ(Pixels(bitmap), pixels) << c.name;
    }
}

TEST(TiffReader, OrientationTurnsAndFlips)
{
    const std::string pixels = RgbPixels();
    auto pixelAt = [&](int x, int y) { return pixels.substr((y * 4 + x) * 3, 3); };
    struct Case
    {
        int orientation;
        bool mirrored;
        bool bottomUp;
    };
    // Orientation 3 is a half turn and 4 a flip of the rows. Orientation 2 is expected to load
    // just as it is stored, like 1.
    for (const Case& c : {Case{1, false, false}, Case{2, false, false}, Case{3, true, true}, Case{4, false, true}})
    {
        TiffBuilder builder = Rgb();
        builder.Set(274, kShort, {static_cast<std::uint32_t>(c.orientation)});
        TvkMemBitmap bitmap;
        LoadFromBytes(bitmap, builder.Build());
        std::string expected;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                expected += pixelAt(c.mirrored ? 3 - x : x, c.bottomUp ? 2 - y : y);
        EXPECT_EQ(Pixels(bitmap), expected) << c.orientation;
    }
}

TEST(TiffReader, ResolutionUnits)
{
    struct Case
    {
        int unit; // 0: no resolution tags
        double dpi;
    };
    // 300 per centimetre is 300 * 2.54 = 762 dpi, and unit 1, which names no unit, is expected to
    // be taken the same way. Without the tags the resolution is 72.
    for (const Case& c : {Case{2, 300.0}, Case{3, 762.0}, Case{1, 762.0}, Case{0, 72.0}})
    {
        TiffBuilder builder = Rgb();
        if (c.unit)
        {
            // Both fractions are 300, but the second is written as 600 / 2, so a reader that
            // ignored the denominator would fail.
            builder.Set(282, kRational, {300, 1});
            builder.Set(283, kRational, {600, 2});
            builder.Set(296, kShort, {static_cast<std::uint32_t>(c.unit)});
        }
        TvkMemBitmap bitmap;
        LoadFromBytes(bitmap, builder.Build());
        EXPECT_DOUBLE_EQ(bitmap.GetRecord().m_XResolution, c.dpi) << c.unit;
        EXPECT_DOUBLE_EQ(bitmap.GetRecord().m_YResolution, c.dpi) << c.unit;
    }
}

TEST(TiffReader, ChannelsAndAlpha)
{
    // Planar float RGBA with associated alpha: colours divided where alpha is neither 0 nor 1.
    {
        // Two values for each of the planes R, G, B and A. The first pixel is 0.25 with alpha 0.5
        // and loads as 0.5; the second is 0.3 with alpha 0, where a division is impossible, and
        // keeps its 0.3.
        const std::vector<float> planes{0.25f, 0.3f, 0.25f, 0.3f, 0.25f, 0.3f, 0.5f, 0.0f};
        TiffBuilder builder = TiffBuilder::Image(2, 1, 4, 32, "");
        builder.Set(284, kShort, {2});
        builder.Set(338, kShort, {1});
        builder.strips.clear();
        for (int c = 0; c < 4; ++c)
            builder.strips.push_back(SampleBytes(std::vector<float>{planes[2 * c], planes[2 * c + 1]}));
        TvkMemBitmap bitmap;
        LoadFromBytes(bitmap, builder.Build());
        EXPECT_EQ(Pixels(bitmap), SampleBytes(std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.3f, 0.3f, 0.3f, 0.0f}));
    }
    struct Case
    {
        const char* name;
        int samples;
        bool planar;
        bool to8Bit;
        std::vector<std::uint8_t> file; // one pixel
        TvkPixelFormat format;
        std::vector<std::uint8_t> loaded;
    };
    // Beyond four samples an odd count keeps the three colours and an even count also takes the
    // last sample as alpha, whether the samples are interleaved or planar. With to8Bit set, grey
    // is repeated into three colours.
    const std::vector<Case> cases{
        {"grey", 1, false, false, {77}, TvkPixelFormat(1, vkpf8BitInt), {77}},
        {"grey as RGB", 1, false, true, {77}, pf24bit, {77, 77, 77}},
        {"planar grey and alpha as RGBA", 2, true, true, {77, 200}, pf32bit, {77, 77, 77, 200}},
        {"5 samples: colours only", 5, false, false, {1, 2, 3, 4, 5}, TvkPixelFormat(3, vkpf8BitInt), {1, 2, 3}},
        {"6 samples: colours and the last as alpha", 6, false, false, {1, 2, 3, 4, 5, 6}, pf32bit, {1, 2, 3, 6}},
        {"6 planar samples", 6, true, false, {1, 2, 3, 4, 5, 6}, pf32bit, {1, 2, 3, 6}},
    };
    for (const Case& c : cases)
    {
        TiffBuilder builder = TiffBuilder::Image(1, 1, c.samples, 8, std::string(c.file.begin(), c.file.end()));
        // With Photometric removed, the expected format follows from the sample count and to8Bit.
        builder.Remove(262);
        if (c.planar)
        {
            // A planar pixel needs one strip per sample, here of a single byte, in place of the
            // interleaved strip.
            builder.Set(284, kShort, {2});
            builder.strips.clear();
            for (std::uint8_t sample : c.file)
                builder.strips.push_back(std::string(1, static_cast<char>(sample)));
        }
        TvkMemBitmap bitmap;
        LoadFromBytes(bitmap, builder.Build(), c.to8Bit);
        EXPECT_EQ(bitmap.GetPixelFormat(), c.format) << c.name;
        EXPECT_EQ(Pixels(bitmap), std::string(c.loaded.begin(), c.loaded.end())) << c.name;
    }
}

TEST(TiffReader, HostileCutsAndCancellation)
{
    // Each compression with its strip before the directory and at the end of the file.
    std::string file;
    for (int compression : {1, 5, 8, 32773})
        for (bool stripLast : {false, true})
        {
            TiffBuilder builder = Rgb();
            // The resolution and the 6-byte profile do not fit into the 4 value bytes of a
            // directory entry. They are stored elsewhere in the file, so cuts can fall into such
            // values as well as into the strip and the directory.
            builder.Set(282, kRational, {300, 1});
            builder.Set(34675, kUndefined, {1, 2, 3, 4, 5, 6});
            builder.Set(259, kShort, {static_cast<std::uint32_t>(compression)});
            const std::string strip = compression == 1 ? RgbPixels() : Packed(compression);
            if (stripLast)
                builder.StripAtTheEnd(strip);
            else
                builder.strips[0] = strip;
            file = builder.Build();
            // The cuts run from an empty file to 15/16 of its length. Even the longest loses
            // something the reader needs, so each must be refused, while the whole file loads.
            for (int i = 0; i < 16; ++i)
            {
                const std::string message = LoadMessage(file.substr(0, file.size() * i / 16));
                EXPECT_EQ(message.rfind(kPrefix, 0), 0u) << compression << " " << i << ": " << message;
            }
            EXPECT_EQ(LoadMessage(file), "") << compression;
        }
    TvkMemBitmap bitmap;
    TvkMultiLevelProgress progress;
    progress.SetPumpMessages(false);
    // The cancel is requested before the load begins, so a valid file must still end in TvkAbort.
    // The file is the last one built above, PackBits with its strip at the end.
    progress.Abort();
    bitmap.m_Progress = &progress;
    EXPECT_THROW(
        {
            try
            {
                LoadFromBytes(bitmap, file);
            }
            catch (const TvkAbort& abort)
            {
                // A cancel is not a loading error and must reach the caller without the error
                // prefix. Throwing it on lets EXPECT_THROW check its type.
                EXPECT_EQ(abort.GetMessage().Find("Error loading"), wxNOT_FOUND);
                throw;
            }
        },
        TvkAbort);
    // The load may have opened access to the bitmap before it was cancelled; a count of 0 shows
    // that it was closed again on the way out.
    EXPECT_EQ(bitmap.GetAccessCount(), 0);
}
}

namespace
{
TEST(TiffReader, DirectoryWithValuesInMemory)
{
    // As for an EXIF thumbnail: the directory was parsed with its values loaded.
    TiffBuilder builder = Rgb();
    builder.Set(34675, kUndefined, {9, 8, 7, 6, 5, 4, 3});
    Tvk64BitMemoryStream stream;
    const std::string bytes = builder.Build();
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    // Writing leaves the position at the end, so the stream is rewound before the directory is
    // parsed.
    stream.Seek(0, 0);
    TvkEXIFReader reader;
    reader.SetStream(&stream);
    // This has to be set before ParseTiff, which is the step that loads the values.
    reader.SetLoadData(true);
    reader.ParseTiff();
    TvkMemBitmap bitmap;
    // ReadTIFFImage takes a directory that is already parsed, without going through LoadTIFF. The
    // pixels and the 7-byte profile checked below must come out the same as from a file.
    bitmap.ReadTIFFImage(*reader.GetIFD(1, false), false);
    EXPECT_EQ(Pixels(bitmap), RgbPixels());
    const TvkICCProfile& profile = bitmap.GetRecord().m_ICCProfile;
    EXPECT_EQ(std::string(profile.GetData(), profile.GetData() + profile.GetSize()), "\x09\x08\x07\x06\x05\x04\x03");
}
}

// A sample count no pixel format can hold is refused before anything is sized from it; a
// compressed strip makes the file line's size independent of the file's length.
TEST(TiffReader, SampleCountsOutsideThePixelFormatsAreRefused)
{
    struct Case
    {
        const char* name;
        int type;
        std::uint32_t samples;
        int bits;
        std::string message;
    };
    // 0xFFFFFFFF becomes -1 when held in a signed 32-bit integer, so a test for too many samples
    // would not catch it. 0xFFFF is a valid count, but 20000 pixels of 65,535 four-byte samples
    // make a line of 5,242,800,000 bytes, well beyond 2 GB.
    const std::vector<Case> cases{
        {"no samples", kShort, 0, 8, "无效的文件格式"},
        {"beyond a short", kLong, 0x10000, 8, "无效的文件格式"},
        {"largest positive long", kLong, 0x7FFFFFFF, 8, "无效的文件格式"},
        {"negative as long", kLong, 0xFFFFFFFF, 8, "无效的文件格式"},
        {"line beyond 2 GB", kShort, 0xFFFF, 32, "位图尺寸太大"},
    };
    for (const Case& c : cases)
    {
        TiffBuilder builder = Rgb();
        builder.Set(259, kShort, {5});
        builder.strips[0] = Packed(5);
        builder.Set(256, kLong, {20000});
        builder.Set(257, kLong, {1});
        builder.Set(277, c.type, {c.samples});
        builder.Set(258, kShort, {static_cast<std::uint32_t>(c.bits)});
        // Marks the 32-bit samples as floating point, a supported format, so that the refusal is
        // about the size of the line and not about the sample format.
        if (c.bits == 32)
            builder.Set(339, kShort, {3});
        EXPECT_EQ(LoadMessage(builder.Build()), kPrefix + c.message) << c.name;
    }
}

// Running out of memory while loading is a failure with a message like any other.
TEST(TiffReader, RunningOutOfMemoryIsRefusedWithAMessage)
{
    // Write is inherited and fills the stream as usual; the first Read then fails as an allocation
    // would. The loader must turn std::bad_alloc into its ordinary error with prefix and text.
    class ExhaustedStream : public Tvk64BitMemoryStream
    {
    public:
        int Read(void*, int) override { throw std::bad_alloc(); }
    };
    ExhaustedStream stream;
    const std::string bytes = Rgb().Build();
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    stream.Seek(0, 0);
    TvkMemBitmap bitmap;
    EXPECT_EQ(MessageOf([&] { bitmap.LoadTIFF(stream, false); }), kPrefix + "内存溢出");
}

// A planar file keeps one plane per sample, and 65,535 samples are valid; the line buffers
// must not grow with the sample count. Every plane here points at the same strip.
TEST(TiffReader, ManyPlanarSamplesLoadWithinBoundedMemory)
{
    constexpr int kWidth = 2000;
    constexpr std::uint32_t kSamples = 0xFFFF;
    std::string strip(kWidth, '\0');
    // A period of 251 does not divide the usual power-of-two buffer sizes, so a line put together
    // from misplaced pieces would not match.
    for (int x = 0; x < kWidth; ++x)
        strip[x] = static_cast<char>(x % 251);
    TiffBuilder builder = TiffBuilder::Image(kWidth, 1, 3, 8, strip);
    builder.Set(277, kShort, {kSamples});
    builder.Set(258, kShort, {8});
    builder.Set(284, kShort, {2});
    // The strip starts straight after the 8-byte header. Pointing all the offsets there gives
    // 65,535 planes without storing their 131 MB.
    builder.Set(273, kShort, std::vector<std::uint32_t>(kSamples, 8));
    builder.Set(279, kShort, std::vector<std::uint32_t>(kSamples, kWidth));
    const std::string bytes = builder.Build();
    // The load runs in a child process, so that the memory measured is what this load adds. The
    // outcome comes back as text because the bitmap itself stays in the child.
    const childtest::MeasuredRun run = childtest::RunMeasuredInChild([&] {
        TvkMemBitmap bitmap;
        LoadFromBytes(bitmap, bytes);
        // The sample count is odd, so the colours are taken without alpha and the result has 24
        // bits. If the width or format is wrong, same is false and the loop below reads no pixels.
        bool same = bitmap.GetWidth() == kWidth && bitmap.GetPixelFormat() == pf24bit;
        bitmap.BeginRead();
        // The line is kept mapped while its pointer is in use, and EndRead comes after the last
        // access.
        bitmap.KeepLineMapped(0);
        const std::uint8_t* line = bitmap.GetLine(0);
        for (int x = 0; same && x < kWidth; ++x)
            same = line[3 * x] == x % 251 && line[3 * x + 1] == x % 251 && line[3 * x + 2] == x % 251;
        bitmap.EndRead();
        return std::string(same ? "loaded" : "wrong pixels");
    });
    EXPECT_EQ(run.report, "loaded");
#if !defined(ORVEX_ADDRESS_SANITIZER)
    // The file itself is 400 KB; a buffer per sample would take 131 MB.
    EXPECT_LT(run.addedKiB, 32 * 1024);
#endif
}

// A compressed strip decodes to at most a fixed multiple of the bytes from its start to the end
// of the file, so a small file whose lines claim hundreds of megabytes (200,000 pixels of 1,400
// samples) is refused before its line buffers are sized.
TEST(TiffReader, CompressedLinesLongerThanTheFileCanHoldAreRefusedWithinBoundedMemory)
{
    for (const std::uint32_t compression : {5u, 8u, 32773u, 32946u})
    {
        TiffBuilder builder = Rgb();
        builder.Set(259, kShort, {compression});
        // Compression 32946 is another code for ZIP data, so its strip is packed as 8. The strip
        // is intact but decodes to 36 bytes, against the 280,000,000 the directory asks for.
        builder.strips[0] = Packed(compression == 32946 ? 8 : static_cast<int>(compression));
        builder.Set(256, kLong, {200000});
        builder.Set(257, kLong, {1});
        builder.Set(277, kShort, {1400});
        builder.Set(258, kShort, {8});
        const std::string bytes = builder.Build();
        const childtest::MeasuredRun run = childtest::RunMeasuredInChild([&] { return LoadMessage(bytes); });
        EXPECT_EQ(run.report, kPrefix + "文件意外地结束") << compression;
#if !defined(ORVEX_ADDRESS_SANITIZER)
        // A line buffer as the directory claims would take 280 MB.
        EXPECT_LT(run.addedKiB, 32 * 1024) << compression;
#endif
    }
}

// Lines compressed about as far as each encoder goes, with nothing after the strip, still load:
// the bound on what a strip decodes to refuses no real file.
TEST(TiffReader, StripsCompressedAsFarAsTheEncodersGoLoad)
{
    constexpr int kWidth = 100000;
    // One long run of zeros is close to the best case for all three methods. PackBits at best
    // turns 128 equal bytes into 2, so these 300,000 bytes need at least 4,688, whereas ZIP can
    // shrink them to a few hundred.
    const std::string black(3 * kWidth, '\0');
    for (const int compression : {5, 8, 32773})
    {
        TiffBuilder builder = TiffBuilder::Image(kWidth, 1, 3, 8, "");
        builder.Set(259, kShort, {static_cast<std::uint32_t>(compression)});
        // The row length is passed because the default of 12 bytes would break the PackBits runs
        // every 12 bytes and keep the strip far from its limit. With the strip at the end, no
        // later bytes can raise the bound the reader works out.
        builder.StripAtTheEnd(Packed(compression, black, 3 * kWidth));
        EXPECT_EQ(LoadMessage(builder.Build()), "") << compression;
    }
}
