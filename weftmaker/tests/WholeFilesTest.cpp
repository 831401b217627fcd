// The whole-file check on what the library's own writers make: each file passes as written
// and fails once cut short, missing a byte inside or carrying one more.
#include "LayerTiff.h"
#include "WholeFiles.h"
#include "WeftmakerTestSupport.h"
#include "pt_compat.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
using namespace weftest;
using weft::LibraryFormat;

struct LibraryFileCase
{
    const char* name;
    LibraryFormat format;
    std::uint32_t bitsPerPixel;
    std::uint32_t width;   // above 30000 the Photoshop writers make a PSB file
    std::uint32_t height;
    int layers;            // Photoshop: 0 for the flat writer, else the layered one
    char version;          // Photoshop: the version byte the file must carry
};

void PrintTo(const LibraryFileCase& c, std::ostream* out)
{
    *out << c.name;
}

// An alpha-first image record with samples that change along the row, shifted by valueShift so
// that two images differ.
struct PatternImage
{
    Image image;
    PatternImage(std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height, int valueShift)
    {
        SetImageDefaults(&image);
        image.width = width;
        image.height = height;
        image.bitsPerPixel = bitsPerPixel;
        image.bytesPerLine = width * bitsPerPixel / 8;
        image.dataSize = std::size_t{image.bytesPerLine} * height;
        image.data = reinterpret_cast<unsigned char**>(mymalloc(image.dataSize));
        for (std::size_t i = 0; i < image.dataSize; ++i)
            (*image.data)[i] = static_cast<unsigned char>(i % 4 == 0 ? 255 : i * 7 + valueShift);
    }
    ~PatternImage() { weft::ReleasePixels(image); }
};

fullPath Slot(const std::string& path)
{
    fullPath slot;
    EXPECT_TRUE(weft::ToSlot(slot, path));
    return slot;
}

// Writes the case's file with the library; its bytes.
std::string WriteWithLibrary(const LibraryFileCase& c, const Folder& folder)
{
    const std::string path = folder / "written";
    PatternImage first(c.bitsPerPixel, c.width, c.height, 0);
    fullPath slot = Slot(path);
    int result = c.format == LibraryFormat::Png ? writePNG(&first.image, &slot)
                 : c.layers == 0                ? writePSD(&first.image, &slot)
                                                : writePSDwithLayer(&first.image, &slot);
    for (int k = 1; k < c.layers && result == 0; ++k)
    {
        PatternImage next(c.bitsPerPixel, c.width, c.height, k);
        fullPath to = Slot(folder / "next");
        stBuf settings = {};
        settings.seam = 1;
        result = addLayerToFile(&next.image, &slot, &to, &settings);
        std::filesystem::rename(folder / "next", path);
    }
    EXPECT_EQ(result, 0) << c.name;
    return std::string{std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf()), {}};
}

bool IsWhole(std::string bytes, LibraryFormat format)
{
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    const bool whole = file && weft::IsWholeFile(file, format);
    if (file)
        std::fclose(file);
    return whole;
}

class WholeFiles : public testing::TestWithParam<LibraryFileCase>
{
};

TEST_P(WholeFiles, PassAsWrittenAndFailWhenDamaged)
{
    const LibraryFileCase& c = GetParam();
    Folder folder;
    const std::string bytes = WriteWithLibrary(c, folder);
    ASSERT_GT(bytes.size(), 64u);
    if (c.format == LibraryFormat::Photoshop)
    {
        ASSERT_EQ(bytes[5], c.version) << "the writer made another Photoshop version than the case is for";
    }
    EXPECT_TRUE(weft::IsWholeFile(folder / "written", c.format));
    EXPECT_TRUE(IsWhole(bytes, c.format));

    const std::size_t n = bytes.size();
    for (const std::size_t cut : {std::size_t{0}, std::size_t{8}, std::size_t{26}, n / 3, n / 2, n - 13, n - 1})
        EXPECT_FALSE(IsWhole(bytes.substr(0, cut), c.format)) << "cut to " << cut << " of " << n << " bytes";
    EXPECT_FALSE(IsWhole(bytes.substr(0, n / 2) + bytes.substr(n / 2 + 1), c.format)) << "a byte missing inside";
    EXPECT_FALSE(IsWhole(bytes + '\0', c.format)) << "a byte more";
    EXPECT_FALSE(weft::IsWholeFile(folder / "missing", c.format));
}

INSTANTIATE_TEST_SUITE_P(
    LibraryWriters, WholeFiles,
    testing::Values(LibraryFileCase{"psd_8_bits", LibraryFormat::Photoshop, 32, 97, 31, 0, 1},
                    LibraryFileCase{"psd_16_bits", LibraryFormat::Photoshop, 64, 97, 31, 0, 1},
                    LibraryFileCase{"psb", LibraryFormat::Photoshop, 32, 30011, 3, 0, 2},
                    LibraryFileCase{"layered_psd", LibraryFormat::Photoshop, 32, 97, 31, 3, 1},
                    LibraryFileCase{"layered_psb", LibraryFormat::Photoshop, 32, 30011, 3, 2, 2},
                    LibraryFileCase{"png_8_bits", LibraryFormat::Png, 32, 97, 31, 0, 0},
                    LibraryFileCase{"png_16_bits", LibraryFormat::Png, 64, 97, 31, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes and counts are checked against the file before they are followed.
TEST(WholeFiles, HostileLengthsEndTheCheck)
{
    std::string psd("8BPS\0\1\0\0\0\0\0\0\0\4\0\0\0\1\0\0\0\1\0\10\0\3", 26);
    EXPECT_FALSE(IsWhole(psd + std::string("\xFF\xFF\xFF\xFF", 4), LibraryFormat::Photoshop));
    // Three empty sections, then packed rows whose counts add up beyond the file.
    const std::string sections(12, '\0');
    EXPECT_FALSE(IsWhole(psd + sections + std::string("\0\1\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10),
                         LibraryFormat::Photoshop));
    const std::string png("\x89PNG\r\n\x1A\n\x7F\xFF\xFF\xFFIDAT", 16);
    EXPECT_FALSE(IsWhole(png, LibraryFormat::Png));
}
}
