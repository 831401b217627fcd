// Test helpers for DIB contents: raw rows in memory order, random pixels, pixel access.
#pragma once

#include "ml_dib_man.h"
#include "ml_locked_row.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace seamweave_test
{
// The pixel bytes of every row, without row padding.
inline std::vector<std::uint8_t> raw_rows(seamweave::i_dib& dib)
{
    // A row is packed to its pixel bytes: 5 pixels of 24 bits give 15 bytes, whatever padding the
    // DIB keeps after them. Contents can thus be compared without the padding bytes.
    const std::size_t row_bytes = static_cast<std::size_t>(dib.width()) * static_cast<std::size_t>(dib.bits_per_pixel() / 8);
    std::vector<std::uint8_t> bytes(row_bytes * static_cast<std::size_t>(dib.height()));
    for (std::int32_t y = 0; y < dib.height(); ++y)
    {
        const seamweave::locked_row row(dib, y);
        std::memcpy(bytes.data() + row_bytes * static_cast<std::size_t>(y), row.bytes(), row_bytes);
    }
    return bytes;
}

// The inverse of raw_rows: bytes must hold height rows of width * bits / 8 bytes each, packed in
// the same way. Row padding in the DIB is left untouched.
inline void set_raw_rows(seamweave::i_dib& dib, const std::vector<std::uint8_t>& bytes)
{
    const std::size_t row_bytes = static_cast<std::size_t>(dib.width()) * static_cast<std::size_t>(dib.bits_per_pixel() / 8);
    for (std::int32_t y = 0; y < dib.height(); ++y)
    {
        const seamweave::locked_row row(dib, y);
        std::memcpy(row.bytes(), bytes.data() + row_bytes * static_cast<std::size_t>(y), row_bytes);
    }
}

inline void write_raw(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be read back at once. An existing file is truncated first.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> read_raw(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Stream buffer iterators skip no whitespace, so every byte arrives as stored. A file that
    // cannot be opened gives an empty vector, just like an empty file.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Random pixels; alphas drawn from 0, 255 and values between, so every rounding path runs.
inline void fill_random(seamweave::i_dib& dib, std::uint32_t start_value)
{
    // The same start value repeats the same pixels with a given standard library; the
    // distributions may map the generator's numbers differently in another one.
    std::mt19937 generator(start_value);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> alpha_kind(0, 3);
    // 128 bits per pixel means four floats; the other kinds hold one byte per channel.
    const bool is_float = dib.bits_per_pixel() == 128;
    const int channels = dib.bits_per_pixel() == 24 ? 3 : 4;
    for (std::int32_t y = 0; y < dib.height(); ++y)
    {
        const seamweave::locked_row row(dib, y);
        for (std::int32_t x = 0; x < dib.width(); ++x)
            for (int c = 0; c < channels; ++c)
            {
                int value = byte(generator);
                if (c == 3)
                {
                    // Of the four equally likely kinds, one gives alpha 0, one keeps the random
                    // byte and two give 255, so about half the pixels are opaque.
                    const int kind = alpha_kind(generator);
                    value = kind == 0 ? 0 : (kind == 1 ? value : 255);
                }
                // The index counts channels, not bytes: channel 1 of pixel 2 in a four-channel DIB
                // is 9, for floats and bytes alike.
                const std::size_t index = static_cast<std::size_t>(x) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c);
                if (is_float)
                    row.as<float>()[index] = static_cast<float>(value) / 255.0f;
                else
                    row.bytes()[index] = static_cast<std::uint8_t>(value);
            }
    }
}

// Pixel (x, y) of a 4-byte DIB in memory order B, G, R, A.
inline std::uint8_t* pixel_at(seamweave::i_dib& dib, std::int32_t x, std::int32_t y)
{
    // Memory DIBs keep their rows mapped, so the address stays valid after the lock.
    const seamweave::locked_row row(dib, y);
    // The step of 4 bytes makes this right for 32-bit DIBs only.
    return row.bytes() + 4 * x;
}

// Gives every pixel the same four bytes in memory order. It goes through pixel_at, so the DIB must
// be a memory DIB with 4-byte pixels.
inline void fill(seamweave::i_dib& dib, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a)
{
    for (std::int32_t y = 0; y < dib.height(); ++y)
        for (std::int32_t x = 0; x < dib.width(); ++x)
        {
            std::uint8_t* p = pixel_at(dib, x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = a;
        }
}
}
