// A minimal DNG for the dcraw tests, written with the system's own TIFF directory writer: a
// 16-bit RGGB sensor image of chosen values with the tags dcraw needs to develop it.
#pragma once

#include "FileTestSupport.h"
#include "Tvk64BitMemoryStream.h"
#include "TvkEXIFReader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dngtest
{
inline void AddNumbers(TvkEXIFIFD& directory, int tag, TvkEXIFFieldType type, const std::vector<std::int32_t>& values)
{
    TvkEXIFEntry entry(&directory, tag, type, static_cast<std::uint32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        entry.SetInt(static_cast<std::uint32_t>(i), values[i]);
    directory.AddEntry(std::move(entry));
}

// Pairs of numerator and denominator.
inline void AddFractions(TvkEXIFIFD& directory, int tag, TvkEXIFFieldType type, const std::vector<std::int32_t>& terms)
{
    TvkEXIFEntry entry(&directory, tag, type, static_cast<std::uint32_t>(terms.size() / 2));
    for (std::size_t i = 0; i < terms.size() / 2; ++i)
        entry.SetRational(static_cast<std::uint32_t>(i), terms[2 * i], terms[2 * i + 1]);
    directory.AddEntry(std::move(entry));
}

// Writes the DNG; sample (x, y) gives the sensor value at each site. No preview is embedded.
inline void WriteTestDng(const std::string& path, int width, int height,
                         const std::function<std::uint16_t(int x, int y)>& sample, const char* dateTimeOriginal)
{
    Tvk64BitMemoryStream stream;
    stream.Seek(8, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const std::uint16_t value = sample(x, y);
            stream.Write(&value, 2);
        }
    const std::int32_t stripBytes = width * height * 2;
    TvkEXIFReader tree;
    TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
    AddNumbers(main, 254, kExifLong, {0});
    AddNumbers(main, 256, kExifLong, {width});
    AddNumbers(main, 257, kExifLong, {height});
    AddNumbers(main, 258, kExifShort, {16});
    AddNumbers(main, 259, kExifShort, {1});
    AddNumbers(main, 262, kExifShort, {32803}); // colour filter array
    main.AddEntry(TvkEXIFEntry(&main, 271, wxString("Orvex")));
    main.AddEntry(TvkEXIFEntry(&main, 272, wxString("Test")));
    AddNumbers(main, 273, kExifLong, {8});
    AddNumbers(main, 277, kExifShort, {1});
    AddNumbers(main, 278, kExifLong, {height});
    AddNumbers(main, 279, kExifLong, {stripBytes});
    AddNumbers(main, 284, kExifShort, {1});
    AddNumbers(main, 33421, kExifShort, {2, 2});
    AddNumbers(main, 33422, kExifByte, {0, 1, 1, 2}); // R G / G B
    TvkEXIFIFD& exif = *tree.GetIFD(kIfdExif, true);
    AddFractions(exif, 33434, kExifRational, {1, 250});
    AddFractions(exif, 33437, kExifRational, {56, 10});
    AddNumbers(exif, 34855, kExifShort, {200});
    exif.AddEntry(TvkEXIFEntry(&exif, 36867, wxString(dateTimeOriginal)));
    AddFractions(exif, 37386, kExifRational, {50, 1});
    AddNumbers(main, 50706, kExifByte, {1, 4, 0, 0});
    main.AddEntry(TvkEXIFEntry(&main, 50708, wxString("Orvex Test")));
    // Without a colour matrix and the neutral white dcraw's multipliers are not numbers.
    AddFractions(main, 50721, kExifSRational,
                 {6461, 10000, -907, 10000, -882, 10000, -4300, 10000, 12184, 10000, 2378, 10000, -819, 10000,
                  1944, 10000, 5931, 10000});
    AddFractions(main, 50728, kExifRational, {1, 2, 1, 1, 2, 3});
    AddNumbers(main, 50778, kExifShort, {21});
    tree.WriteTiffFile(stream, 8 + stripBytes);
    std::string bytes(static_cast<std::size_t>(stream.GetSize()), '\0');
    stream.Seek(0, 0);
    stream.Read(bytes.data(), static_cast<int>(bytes.size()));
    WriteBytes(path, bytes);
}
}
