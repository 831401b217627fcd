// Helpers of the QuickTime VR tests: our atom walker over a movie file and the digests of bitmaps saved alone as JPEG files.
#pragma once

#include "FileTestSupport.h"
#include "TbqMD5.h"
#include "Tvk64BitMemoryStream.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qtvrtest
{
// What the walker prints for the expression over the movie; a test failure, with the
// walker's complaint, when the file does not walk.
inline std::string Walk(const std::string& path, const std::string& expression)
{
    oracle::Outcome outcome =
        oracle::Execute({oracle::PythonPath(), oracle::SourcePath("components/membitmap/files/tests/oracles/qtvr_atoms.py"),
                         path, expression});
    EXPECT_EQ(outcome.exitCode, 0) << path << ": " << outcome.output;
    while (!outcome.output.empty() && outcome.output.back() == '\n')
        outcome.output.pop_back();
    return outcome.output;
}

inline std::string Md5(const std::string& bytes)
{
    TbqMD5Context context;
    MD5Init(context);
    MD5Update(context, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::uint8_t digest[16];
    MD5Final(digest, context);
    std::string text;
    char hex[3];
    for (const std::uint8_t byte : digest)
    {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}

// The JSON list of the digests of each bitmap's copy, a new bitmap with the JPEG quality,
// saved alone as a JPEG file without EXIF data: what the movie's video samples must be.
inline std::string JpegDigests(const std::vector<TvkMemBitmap*>& bitmaps, int quality)
{
    std::string list = "[";
    for (TvkMemBitmap* bitmap : bitmaps)
    {
        TvkMemBitmap copy;
        copy.CopyFrom(*bitmap, false);
        copy.GetRecord().m_JpegQuality = quality;
        Tvk64BitMemoryStream alone;
        copy.SaveToStream(alone, vkifJPEG, nullptr);
        std::string bytes(static_cast<std::size_t>(alone.GetSize()), '\0');
        alone.Seek(0, 0);
        alone.Read(bytes.data(), static_cast<int>(bytes.size()));
        list += (list.size() > 1 ? ",\"" : "\"") + Md5(bytes) + "\"";
    }
    return list + "]";
}
}
