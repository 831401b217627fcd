// Bitmap handles on several threads: readers and a writer of one image, a move that waits for readers, refusals that do not wait, and handles made while the image is resized.
#include "BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

namespace
{
using namespace bitmaptest;

constexpr int kWidth = 64, kHeight = 48, kRounds = 40, kReaders = 8;

// Whether every byte of every row holds one value, read under one read bracket; returns it.
int ReadGeneration(TvkMemBitmap& bitmap, bool& uniform)
{
    uniform = true;
    bitmap.BeginRead();
    const int generation = bitmap.GetLine(0)[0];
    for (int y = 0; y < kHeight; ++y)
    {
        bitmap.KeepLineMapped(y);
        const std::uint8_t* row = bitmap.GetLine(y);
        for (int i = 0; i < kWidth * 4; ++i)
            uniform = uniform && row[i] == generation;
    }
    bitmap.EndRead();
    return generation;
}

void WriteGeneration(TvkMemBitmap& bitmap, int generation)
{
    bitmap.BeginWrite();
    for (int y = 0; y < kHeight; ++y)
    {
        bitmap.KeepLineMapped(y);
        std::memset(bitmap.GetLine(y), generation, kWidth * 4);
    }
    bitmap.EndWrite();
}

// Each round the writer writes one generation while every reader reads the image once;
// a reader sees either the previous or the new generation, never a mixture.
TEST(MemBitmapThreads, ReadersNeverSeeAHalfWrittenImage)
{
    TestMemory memory(0); // every unmapped chunk goes to disk at the next load, from any thread
    TvkMemBitmap image;
    image.SetSwapChunkSize(1024);
    image.SetSizeAndFormat(kWidth, kHeight, pf32bit, false);
    std::barrier round(kReaders + 1);
    std::atomic<int> mixtures{0}, outOfOrder{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&, reader = TvkMemBitmap(image)]() mutable {
            for (int g = 1; g <= kRounds; ++g)
            {
                round.arrive_and_wait();
                bool uniform;
                const int seen = ReadGeneration(reader, uniform);
                mixtures += !uniform;
                outOfOrder += seen != g - 1 && seen != g;
                round.arrive_and_wait();
            }
        });
    threads.emplace_back([&, writer = TvkMemBitmap(image)]() mutable {
        for (int g = 1; g <= kRounds; ++g)
        {
            round.arrive_and_wait();
            WriteGeneration(writer, g);
            round.arrive_and_wait();
        }
    });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mixtures.load(), 0);
    EXPECT_EQ(outOfOrder.load(), 0);
    bool uniform;
    EXPECT_EQ(ReadGeneration(image, uniform), kRounds);
    EXPECT_TRUE(uniform);
    ExpectIdle(image);
}

// The move into a record waits until that record's readers are done, so they never see its
// rows disappear.
TEST(MemBitmapThreads, TakeOverWaitsForReadersOfTheTarget)
{
    TvkMemBitmap target, source;
    const auto old = FillRandomly(target, 20, 10, pf24bit, 1);
    const auto moved = FillRandomly(source, 7, 3, pf32bit, 2);
    TvkMemBitmap reader(target);
    reader.BeginRead();
    std::thread mover([mine = TvkMemBitmap(target), theirs = TvkMemBitmap(source)]() mutable { mine.TakeOver(theirs); });
    while (target.GetRecord().m_Lock.GetCounts().waitingWriters == 0)
        std::this_thread::yield();
    std::vector<std::uint8_t> seen(RowBytes(reader) * 10);
    for (int y = 0; y < 10; ++y)
    {
        reader.KeepLineMapped(y);
        reader.ReadLine(y, seen.data() + y * RowBytes(reader));
    }
    EXPECT_EQ(seen, old);
    EXPECT_EQ(reader.GetWidth(), 20);
    reader.EndRead();
    mover.join();
    EXPECT_EQ(target.GetWidth(), 7);
    EXPECT_EQ(ReadPixels(target), moved);
    EXPECT_TRUE(source.IsEmpty());
}

// A copy from the record into itself is refused at once, even while another thread reads
// the record; waiting for the write lock would never end.
TEST(MemBitmapThreads, CopyWithinOneRecordThrowsInsteadOfWaiting)
{
    TvkMemBitmap image;
    FillRandomly(image, 9, 9, pf24bit);
    std::barrier held(2);
    std::thread other([&held, reader = TvkMemBitmap(image)]() mutable {
        reader.BeginRead();
        held.arrive_and_wait();
        held.arrive_and_wait();
        reader.EndRead();
    });
    held.arrive_and_wait();
    TvkMemBitmap shared(image);
    const std::string message = MessageOf([&] { image.CopyRectFrom(shared, TvkRect{0, 0, 3, 3}, 0, false); });
    held.arrive_and_wait();
    other.join();
    EXPECT_NE(message.find("m_Data != source.m_Data"), std::string::npos) << message;
    ExpectIdle(image);
}

// Handles of an image are copied, assigned and destroyed on one thread while another thread
// resizes the image through its own handle; no bracket is needed for either.
TEST(MemBitmapThreads, HandlesComeAndGoWhileAnotherThreadResizesTheImage)
{
    constexpr int kResizes = 3000;
    TestMemory memory;
    TvkMemBitmap image, other;
    image.SetSizeAndFormat(10, 10, pf24bit, false);
    other.SetSizeAndFormat(3, 3, pf24bit, false);
    std::atomic<bool> done{false};
    std::thread resizer([&done, mine = TvkMemBitmap(image)]() mutable {
        for (int r = 0; r < kResizes; ++r)
            mine.SetSizeAndFormat(10 + r % 7, 10 + r % 5, pf24bit, false);
        done = true;
    });
    TvkMemBitmap assigned;
    while (!done)
    {
        TvkMemBitmap copy(image);
        assigned = copy;
        assigned = other;
    }
    resizer.join();
    constexpr int kLast = kResizes - 1;
    EXPECT_EQ(image.GetWidth(), 10 + kLast % 7);
    EXPECT_EQ(image.GetHeight(), 10 + kLast % 5);
    const auto pixels = FillRandomly(image, image.GetWidth(), image.GetHeight(), pf24bit, 3);
    TvkMemBitmap copy(image);
    EXPECT_EQ(ReadPixels(copy), pixels);
    ExpectIdle(image);
}
}
