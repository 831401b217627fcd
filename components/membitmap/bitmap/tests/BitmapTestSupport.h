// Helpers of the bitmap tests: a private memory manager with a small budget and injectable file faults, pixel access and checks.
#pragma once

#include "TbqProcessTimer.h"
#include "ThrownMessage.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkVMArray.h"
#include "TvkVMServices.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bitmaptest
{
// Fails the n-th read or write (counted together from 1) with EIO; 0 fails none. Refuses the
// n-th claim of disk space (counted from 1) with ENOSPC, as a full swap folder does, after
// beforeFailingClaim has run; 0 refuses none.
class FaultyFileLayer : public TvkVMFileLayer
{
public:
    std::atomic<long> transfers{0};
    std::atomic<long> failingTransfer{0};
    std::atomic<long> claims{0};
    std::atomic<long> failingClaim{0};
    std::function<void()> beforeFailingClaim;

    int Allocate(int descriptor, std::int64_t size) override
    {
        if (++claims != failingClaim.load())
            return TvkVMFileLayer::Allocate(descriptor, size);
        if (beforeFailingClaim)
            beforeFailingClaim();
        return ENOSPC;
    }

    Transfer Read(int descriptor, void* buffer, std::int64_t count, std::int64_t offset) override
    {
        if (CountAndFail())
            return {0, EIO};
        return TvkVMFileLayer::Read(descriptor, buffer, count, offset);
    }
    Transfer Write(int descriptor, const void* buffer, std::int64_t count, std::int64_t offset) override
    {
        if (CountAndFail())
            return {0, EIO};
        return TvkVMFileLayer::Write(descriptor, buffer, count, offset);
    }

private:
    bool CountAndFail() { return ++transfers == failingTransfer.load(); }
};

// A memory manager of its own, with swap files in a private folder, that every bitmap made
// while it lives takes its rows from. Declare it before the bitmaps of a test.
class TestMemory
{
public:
    // physicalBytes sets the budget (half of it); 0 gives a budget of 0, so every chunk that
    // is not mapped goes to its swap file at the next load.
    // sectorBytes is the sector size every folder reports, the unit chunks are rounded up to.
    explicit TestMemory(std::uint64_t physicalBytes = std::uint64_t{8} << 30, std::int32_t sectorBytes = 512)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvex-bitmap-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_Folder = pattern;
        TvkVMServices services = TvkVMServices::System();
        services.totalPhysicalMemory = [physicalBytes] { return physicalBytes; };
        services.totalVirtualMemory = [] { return std::uint64_t{4} << 30; };
        services.volumeSectorSize = [sectorBytes](const wxString&) { return sectorBytes; };
        services.fileLayer = files;
        services.defaultFolder = wxString::FromUTF8(m_Folder + "/");
        services.largeMemory = true;
        manager = std::make_unique<TvkVirtualMemoryManagerV2>(services);
        SetBitmapMemoryManager(manager.get());
    }
    TestMemory(const TestMemory&) = delete;
    TestMemory& operator=(const TestMemory&) = delete;
    ~TestMemory()
    {
        SetBitmapMemoryManager(nullptr);
        manager.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // The private folder of the swap files.
    const std::string& Folder() const { return m_Folder; }

    std::shared_ptr<FaultyFileLayer> files = std::make_shared<FaultyFileLayer>();
    std::unique_ptr<TvkVirtualMemoryManagerV2> manager;

private:
    std::string m_Folder;
};

inline std::size_t RowBytes(const TvkMemBitmap& bitmap)
{
    return static_cast<std::size_t>(bitmap.GetWidth()) * bitmap.GetBytesPerPixel();
}

// Calls move (row y, its place in the packed image) for every row inside a bracket of the kind.
template <class Move>
void VisitRows(TvkMemBitmap& bitmap, bool write, Move move)
{
    if (RowBytes(bitmap) == 0)
        return;
    write ? bitmap.BeginWrite() : bitmap.BeginRead();
    for (int y = 0; y < bitmap.GetHeight(); ++y)
    {
        if (bitmap.IsTiled())
            bitmap.KeepTiledLineMapped(y);
        else
            bitmap.KeepLineMapped(y);
        move(y, y * RowBytes(bitmap));
    }
    write ? bitmap.EndWrite() : bitmap.EndRead();
}

// Every row of the image, packed, read under a read bracket.
inline std::vector<std::uint8_t> ReadPixels(TvkMemBitmap& bitmap)
{
    std::vector<std::uint8_t> pixels(RowBytes(bitmap) * bitmap.GetHeight());
    VisitRows(bitmap, false, [&](int y, std::size_t at) { bitmap.ReadLine(y, pixels.data() + at); });
    return pixels;
}

// Replaces every row by the packed pixels, under a write bracket.
inline void WritePixels(TvkMemBitmap& bitmap, const std::vector<std::uint8_t>& pixels)
{
    VisitRows(bitmap, true, [&](int y, std::size_t at) { bitmap.WriteLine(y, pixels.data() + at); });
}

// A bitmap of the size and format whose bytes come from a seeded generator.
inline std::vector<std::uint8_t> FillRandomly(TvkMemBitmap& bitmap, int width, int height,
                                              const TvkPixelFormat& format, unsigned start = 7)
{
    bitmap.SetSizeAndFormat(width, height, format, false);
    std::mt19937 generator(start);
    std::vector<std::uint8_t> pixels(RowBytes(bitmap) * height);
    for (auto& byte : pixels)
        byte = static_cast<std::uint8_t>(generator());
    if (format.DataType() == vkpf32BitFloat)
    {
        // Floats in 0..1, so that sums and products stay ordinary numbers.
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4)
        {
            const float value = unit(generator);
            std::memcpy(pixels.data() + i, &value, 4);
        }
    }
    WritePixels(bitmap, pixels);
    return pixels;
}

// One pixel's bytes.
inline std::vector<std::uint8_t> PixelAt(TvkMemBitmap& bitmap, int x, int y)
{
    const auto pixels = ReadPixels(bitmap);
    const std::size_t bytes = bitmap.GetBytesPerPixel();
    const auto* first = pixels.data() + y * RowBytes(bitmap) + x * bytes;
    return std::vector<std::uint8_t>(first, first + bytes);
}

template <class T>
std::vector<T> SamplesAt(TvkMemBitmap& bitmap, int x, int y)
{
    const auto bytes = PixelAt(bitmap, x, y);
    std::vector<T> samples(bytes.size() / sizeof(T));
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

// No bracket open, nothing mapped, and the record's lock free for any thread.
inline void ExpectIdle(const TvkMemBitmap& bitmap)
{
    EXPECT_EQ(bitmap.GetAccessCount(), 0);
    EXPECT_EQ(bitmap.GetAccessor().GetMappedChunks().GetNumSelectedElements(), 0);
    const TbqReadWriteLock::Counts counts = bitmap.GetRecord().m_Lock.GetCounts();
    EXPECT_EQ(counts.activeReaders, 0);
    EXPECT_EQ(counts.writeDepth, 0);
}

inline int MappedChunks(const TvkMemBitmap& bitmap)
{
    return bitmap.GetAccessor().GetMappedChunks().GetNumSelectedElements();
}

inline TvkVMArray& ArrayOf(const TvkMemBitmap& bitmap)
{
    return *bitmap.GetRecord().m_VMArray;
}

// A progress object whose every step reports (a fake timer moves a second at each reading),
// counting its steps and cancelling at step abortAt (from 1; 0 never). Every reported step
// pumps messages twice, the first time inside the abort check, so the count comes from the pump.
class CountedProgress
{
public:
    CountedProgress()
    {
        s_Current = this;
        SetProcessTimerSource(&kTimer);
        SetProgressMessagePump(&Pump);
        progress = std::make_unique<TvkMultiLevelProgress>();
    }
    CountedProgress(const CountedProgress&) = delete;
    CountedProgress& operator=(const CountedProgress&) = delete;
    ~CountedProgress()
    {
        SetProgressMessagePump(nullptr);
        SetProcessTimerSource(nullptr);
        s_Current = nullptr;
    }

    int Steps() const { return (m_Pumps + 1) / 2; }
    std::size_t Depth() const { return progress->GetLevels().size(); }

    std::unique_ptr<TvkMultiLevelProgress> progress;
    int abortAt = 0;

private:
    static std::int64_t ReadTimer()
    {
        static std::atomic<std::int64_t> seconds{0};
        return ++seconds * 1000;
    }
    static void Pump()
    {
        CountedProgress* self = s_Current;
        if (!self)
            return;
        ++self->m_Pumps;
        if (self->abortAt > 0 && self->m_Pumps == 2 * self->abortAt - 1)
            self->progress->Abort();
    }

    static inline const TbqProcessTimerSource kTimer{&ReadTimer, 1000};
    static inline CountedProgress* s_Current = nullptr;
    int m_Pumps = 0;
};
}
