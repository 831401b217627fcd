// Helpers of the corner tests: float bitmaps drawn from a function, textured discs and hand-made descriptors.
#pragma once

#include "OutsideProgram.h"
#include "TacpCorner.h"
#include "TestPaths.h"
#include "TvkWarpImageParams.h"
#include "TvkWarpRowKernels.h"
#include "TvkMemBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace cornertest
{
// An image of width x height pixels through this lens, its crop the whole image.
inline TvkWarpImageParams Description(TvkWarpProjection lens, double hfov, int width, int height)
{
    TvkWarpImageParams description;
    description.projection = lens;
    description.hfov = hfov;
    description.width = width;
    description.height = height;
    description.cropRight = width;
    description.cropBottom = height;
    return description;
}

// A one-channel float bitmap with value(x, y) in every pixel.
inline TvkMemBitmap FloatBitmap(int width, int height, const std::function<float(int, int)>& value)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, pfFloat, false);
    bitmap.BeginWrite();
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<float*>(bitmap.GetLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = value(x, y);
    }
    bitmap.EndWrite();
    return bitmap;
}

// Smooth brightness between about 0.1 and 0.9: a sum of Gaussian blobs placed from start.
class Texture
{
public:
    Texture(unsigned start, int size, int blobs = 14)
    {
        std::mt19937 generator(start);
        std::uniform_real_distribution<double> position(0, size);
        std::uniform_real_distribution<double> weight(-0.25, 0.25);
        for (int i = 0; i < blobs; ++i)
            m_Blobs.push_back({position(generator), position(generator), weight(generator)});
    }

    // Fades to 0.5 between 12 and 15 pixels from (centre, centre), so that a disc of radius 16
    // there sees a turned copy exactly: its rows do not fill a square symmetrically.
    float Windowed(double x, double y, double centre) const
    {
        const double r = std::hypot(x - centre, y - centre);
        const double fade = r <= 12 ? 1 : r >= 15 ? 0 : 0.5 + 0.5 * std::cos((r - 12) / 3 * 3.14159265358979);
        return static_cast<float>(0.5 + fade * ((*this)(x, y) - 0.5));
    }

    float operator()(double x, double y) const
    {
        double value = 0.5;
        for (const Blob& blob : m_Blobs)
            value += blob.weight * std::exp(-((x - blob.x) * (x - blob.x) + (y - blob.y) * (y - blob.y)) / 40);
        return static_cast<float>(value);
    }

private:
    struct Blob
    {
        double x;
        double y;
        double weight;
    };
    std::vector<Blob> m_Blobs;
};

// Appends values to a binary dump in machine byte order (little-endian here).
template <class T>
void Append(std::string& dump, const T* values, std::size_t count)
{
    dump.append(reinterpret_cast<const char*>(values), count * sizeof(T));
}

template <class T>
void Append(std::string& dump, T value)
{
    Append(dump, &value, 1);
}

// Writes the dump beside the test binary and runs the oracle script of tests/oracles on it;
// the script's exit status (-1 when the dump could not be written).
inline int CheckDumpWithOracle(const std::string& script, const std::string& name, const std::string& dump)
{
    std::string path = ORVEX_TEST_BINARY_DIR;
    path.append("/").append(name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(dump.data(), static_cast<std::streamsize>(dump.size()));
    file.close();
    if (!file.good())
        return -1;
    std::string scriptPath = ORVEX_SOURCE_DIR;
    scriptPath.append("/components/Orvex/controlpoints/tests/oracles/").append(script);
    return oracle::RunPython(std::vector<std::string>{scriptPath, path});
}

// Brightness 0..1 of a field of blobs, one per 6-pixel cell placed by a hash of the cell, so
// that any point of the plane can be evaluated at once.
inline float BlobField(double x, double y)
{
    const int cellX = static_cast<int>(std::floor(x / 6));
    const int cellY = static_cast<int>(std::floor(y / 6));
    double value = 0.5;
    for (int j = cellY - 1; j <= cellY + 1; ++j)
        for (int i = cellX - 1; i <= cellX + 1; ++i)
        {
            std::uint32_t h = static_cast<std::uint32_t>(i) * 73856093u ^ static_cast<std::uint32_t>(j) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            h ^= h >> 15;
            const double blobX = i * 6 + (h & 0xFF) / 255.0 * 6;
            const double blobY = j * 6 + ((h >> 8) & 0xFF) / 255.0 * 6;
            const double weight = ((h >> 16) & 0xFF) / 255.0 * 0.6 - 0.3;
            const double d2 = (x - blobX) * (x - blobX) + (y - blobY) * (y - blobY);
            value += weight * std::exp(-d2 / 8);
        }
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

// While it lives, warps render coverage only (kPaint false), for tests of geometry, counts and
// failures that need no colours, or paint BlobField of the source position into every 8-bit
// colour channel (kPaint true), so that strips show texture where a source image would.
template <bool kPaint>
class TestWarps
{
public:
    TestWarps() { SetWarpRowTable(&Table()); }
    ~TestWarps() { SetWarpRowTable(nullptr); }
    TestWarps(const TestWarps&) = delete;
    TestWarps& operator=(const TestWarps&) = delete;

private:
    static void Paint(int count, const float* xs, const float* ys, const TvkPixelFormat& format,
                      std::uint8_t* destination)
    {
        if (!kPaint)
            return;
        const int channels = format.NumChannels();
        for (int i = 0; i < count; ++i)
        {
            const auto value = static_cast<std::uint8_t>(BlobField(xs[i], ys[i]) * 255 + 0.5f);
            for (int c = 0; c < channels; ++c)
                destination[i * channels + c] = format.HasAlpha() && c == channels - 1 ? 255 : value;
        }
    }
    static void Photometric(int count, const float* xs, const float* ys, bool, const TvkPixelFormat&,
                            const TvkPixelFormat& format, TvkRectPyramid&, std::uint8_t* destination,
                            const TvkInterpolator&, float, bool, const TvkPhotometricTransform*, float,
                            TvkWarpLevelMap*, const float*)
    {
        Paint(count, xs, ys, format, destination);
    }
    static void Plain(int count, const float* xs, const float* ys, bool, const TvkPixelFormat&,
                      const TvkPixelFormat& format, TvkRectPyramid&, std::uint8_t* destination,
                      const TvkInterpolator&, float, bool, TvkWarpLevelMap*, const float*)
    {
        Paint(count, xs, ys, format, destination);
    }
    static const TvkWarpRowTable& Table()
    {
        static const TvkWarpRowTable table = [] {
            TvkWarpRowTable filled{};
            for (auto& form : filled)
                for (auto& source : form)
                    for (TvkWarpRowMember& member : source)
                        member = {&Photometric, &Plain};
            return filled;
        }();
        return table;
    }
};

using CoverageOnlyWarps = TestWarps<false>;
using BlobFieldWarps = TestWarps<true>;

inline TacpCorner CornerWithDescriptor(std::int16_t fill, int component = -1, std::int16_t value = 0)
{
    TacpCorner corner;
    corner.descriptor.fill(fill);
    if (component >= 0)
        corner.descriptor[component] = value;
    return corner;
}
}
