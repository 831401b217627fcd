// Hands bitmaps and their results to the numpy/scipy oracle of the whole-bitmap operations.
#pragma once

#include "BitmapTestSupport.h"
#include "OutsideProgram.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace opsoracle
{
// The kinds of record the oracle recomputes (bitmap_ops_check.py lists their parameters).
enum class Kind : std::int32_t
{
    // The numbers are written to the file as 32-bit integers, so changing one means changing the
    // script that reads it.
    Curve = 1,
    Luminance = 2,
    Arithmetic = 3,
    CornerResponse = 4,
    DistanceMap = 5,
    GammaTable = 6,
    Blur = 7,
    // Recomputed by hdr_tone_check.py.
    HdrMerge = 8,
    ToneMap = 9,
};

// A file of records: kind, parameters (double) and bitmaps (format, size and packed pixels).
class Dump
{
public:
    // Appends one record in memory; the file is written only by Check. Counts precede the
    // parameters and the bitmaps, but the pixel data has no length of its own: a reader must work
    // it out from the four integers before it. With five parameters, 8 + 40 + 4 = 52 bytes come
    // before the first bitmap.
    void Record(Kind kind, const std::vector<double>& parameters, const std::vector<TvkMemBitmap*>& bitmaps)
    {
        Ints({static_cast<std::int32_t>(kind), static_cast<std::int32_t>(parameters.size())});
        for (double parameter : parameters)
            Append(&parameter, sizeof parameter);
        Ints({static_cast<std::int32_t>(bitmaps.size())});
        for (TvkMemBitmap* bitmap : bitmaps)
        {
            const TvkPixelFormat& format = bitmap->GetPixelFormat();
            Ints({static_cast<std::int32_t>(format.DataType()), format.NumChannels(), bitmap->GetWidth(),
                  bitmap->GetHeight()});
            // A copy of the pixels is taken now, so the bitmap may change or go away once Record
            // returns.
            const auto pixels = bitmaptest::ReadPixels(*bitmap);
            Append(pixels.data(), pixels.size());
        }
    }

    // Runs the oracle script; the dump stays for inspection when it disagrees.
    void Check(const std::string& name, const std::string& oracleScript = "bitmap_ops_check.py") const
    {
        // The file name depends only on name, so checks that may run at the same time need
        // different names.
        std::string path = ORVEX_TEST_BINARY_DIR;
        path.append("/bitmap_ops_").append(name).append(".bin");
        {
            // The inner scope closes the file, and so flushes it, before Python opens it.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(m_Bytes.data()), static_cast<std::streamsize>(m_Bytes.size()));
            // A failure here leaves Check only; the calling test goes on.
            ASSERT_TRUE(file.good()) << path;
        }
        std::string script = ORVEX_SOURCE_DIR;
        script.append("/components/membitmap/operations/tests/oracles/").append(oracleScript);
        // An exit code of 0 counts as agreement, anything else as a failed expectation.
        const int exitCode = oracle::RunPython(std::vector<std::string>{script, path});
        EXPECT_EQ(exitCode, 0) << "the oracle disagrees; see its output above and " << path;
        if (exitCode == 0)
            std::remove(path.c_str());
    }

private:
    // Each value takes four bytes in the byte order of the machine.
    void Ints(std::initializer_list<std::int32_t> values)
    {
        for (std::int32_t value : values)
            Append(&value, sizeof value);
    }
    // Copies the raw bytes with no padding, so later fields can start at unaligned offsets.
    void Append(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
    }

    // Records pile up in call order. Check does not clear them, so a second Check would write the
    // earlier ones again.
    std::vector<std::uint8_t> m_Bytes;
};

// Skips the test when Debian's Python lacks numpy and scipy.
#define ORVEX_NEED_SCIPY()                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        const std::string missing = oracle::PythonMissingReason();                                                     \
        if (!missing.empty())                                                                                          \
            GTEST_SKIP() << missing;                                                                                   \
    } while (false)
}
