// Reference counts and thread-safe strings under concurrent use.
#include "TbqSmartPointer.h"
#include "TbqThreadSafeString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Counts the deletions of both types below. It is atomic because the last reference to an object
// may be dropped on whichever thread holds it.
std::atomic<int> g_Deletions{0};

struct Counted
{
    ~Counted() { ++g_Deletions; }
};

struct Element
{
    ~Element() { ++g_Deletions; }
};

TEST(SharingThreads, EveryObjectDeletedOnce)
{
    constexpr int kObjects = 64;
    constexpr int kThreads = 8;
    g_Deletions = 0;
    std::vector<TbqSmartPointer<Counted>> pointers;
    std::vector<TbqSmartArray<Element>> arrays(kObjects);
    for (int i = 0; i < kObjects; ++i)
    {
        pointers.emplace_back(new Counted);
        arrays[i].Resize(2);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
            {
                // Copying takes a reference to every shared object and the end of the round drops
                // it again, so eight threads raise and lower the same counts. The vectors of
                // copies belong to one thread each; only the counts are contended.
                std::vector<TbqSmartPointer<Counted>> copies(pointers.begin(), pointers.end());
                std::vector<TbqSmartArray<Element>> arrayCopies(arrays.begin(), arrays.end());
                // Thread 1 assigns at 1, 9, 17 and so on. In round 3, copies[1] takes over from
                // copies[4], releasing one object and sharing another; in round 0 each pointer is
                // assigned to itself, which must not delete anything.
                for (int i = t; i < kObjects; i += kThreads)
                    copies[i] = copies[(i + round) % kObjects];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // All copies are gone by now, but the originals still hold one reference each. A deletion here
    // would mean a count had dropped too far.
    EXPECT_EQ(g_Deletions.load(), 0);
    pointers.clear();
    arrays.clear();
    // 64 Counted objects plus 64 arrays of 2 elements make 192 = 64 * 3. A lost release would give
    // fewer, a double one more.
    EXPECT_EQ(g_Deletions.load(), kObjects * 3);
}

TEST(SharingThreads, ConcurrentSetAndGetSeeOnlySetValues)
{
    // The values differ in length and characters, so a mixture of two of them would be unlikely to
    // match an entry and would be counted as bad.
    const wxString values[] = {"first value", wxString::FromUTF8("第二个"), "", "a much longer third value ......"};
    TbqThreadSafeString shared(values[0]);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop)
            {
                const wxString seen = shared.Get();
                if (std::find(std::begin(values), std::end(values), seen) == std::end(values))
                    ++bad;
                // Copy construction also reads the shared string while writers change it, so it is
                // checked apart from Get().
                TbqThreadSafeString copy(shared);
                if (!std::any_of(std::begin(values), std::end(values), [&](const wxString& v) { return copy.Equals(v); }))
                    ++bad;
            }
        });
    std::vector<std::thread> writers;
    for (int t = 0; t < 2; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i)
                shared.Set(values[(i + t) % 4]);
        });
    for (std::thread& writer : writers)
        writer.join();
    // Set only after the writers are joined, so the readers keep checking for as long as values
    // change.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad.load(), 0);
}
}
