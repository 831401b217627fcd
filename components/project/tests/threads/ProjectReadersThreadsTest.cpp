// Readers on worker threads: photometric tables kept across a rebuild, the image-index cache
// rebuilt by several readers at once, and unique file names drawn by many threads.
#include "../ProjectTestSupport.h"
#include "TestPaths.h"
#include "TorxUniqueFileName.h"
#include "TvkPhotometricTransform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace
{
// The worker copies the table values once before and once after the rebuild, through the same
// pointers. Equal copies show that the rebuild left the tables it holds alone.
TEST(PhotometricTablesAcrossThreads, AWorkerKeepsItsTableWhileTheProjectRebuilds)
{
    TorxProject project(false);
    AddImages(project, 1);
    project.vignettingParams = {-0.25};
    project.UpdateVignettingTable();
    // The two latches fix the order: first copy, rebuild, second copy. Without them the worker
    // could take its tables after the rebuild and the test would prove nothing.
    std::latch tookTables(1);
    std::latch rebuilt(1);
    // Only the worker writes these, and they are read after the join, so they need no lock.
    std::vector<float> before, after;
    std::thread worker([&] {
        TvkPhotometricTransform correction;
        project.images[0]->GetPhotometricCorrection(correction, false);
        // The order matters to the checks below: the response values come first, so before[500] is
        // one of them.
        for (const TorxCurvePtr* table : {&correction.response, &correction.inverseResponse, &correction.vignetting})
            before.insert(before.end(), (*table)->GetValues(), (*table)->GetValues() + (*table)->GetCount());
        tookTables.count_down();
        rebuilt.wait();
        // No lock: published tables never change.
        for (const TorxCurvePtr* table : {&correction.response, &correction.inverseResponse, &correction.vignetting})
            after.insert(after.end(), (*table)->GetValues(), (*table)->GetValues() + (*table)->GetCount());
    });
    tookTables.wait();
    {
        // The block ends the update lock before the tables are rebuilt.
        TbqUpdateLocker update(&project);
        project.cameraCurveParams = {1.0, 2.0};
        project.vignettingParams = {-0.5, 0.1};
    }
    project.UpdateResponseCurveTables();
    project.UpdateVignettingTable();
    rebuilt.count_down();
    worker.join();
    EXPECT_EQ(before.size(), 1024u + 1024u + 200u);
    EXPECT_EQ(after, before);
    // Guards against an empty success: if the rebuild had not changed the response curve, equal
    // copies would mean nothing.
    EXPECT_NE(project.GetResponseCurve()->GetValues()[500], before[500]);
}

TEST(ImageIndexAcrossThreads, ReadersRebuildTheCacheTogether)
{
    TorxProject project(false);
    AddImages(project, 64);
    // Moves the image at 0 to 63 and so on, so an index remembered from the old order would be
    // wrong.
    project.ReverseImageOrder();
    constexpr int kReaders = 4;
    std::latch start(kReaders);
    std::vector<std::thread> readers;
    // Each reader counts in its own element, so the counters need no atomics.
    std::vector<int> wrong(kReaders, 0);
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&, r] {
            start.arrive_and_wait();
            for (int i = 0; i < 64; ++i)
            {
                // As 7 and 64 share no factor, each reader visits all 64 images once, in an order
                // shifted by r: reader 1 asks for 1, 8, 15 and so on, and reaches 0 at i = 9.
                const int index = (i * 7 + r) % 64;
                if (project.GetImageIndex(project.images[index].get()) != index)
                    ++wrong[r];
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(kReaders, 0));
}

TEST(UniqueFileNamesAcrossThreads, EightThreadsGetDistinctPrivateFiles)
{
    const auto folder = std::filesystem::path(ORVEX_TEST_BINARY_DIR) / "unique_names_threads";
    // Clears what an earlier run left, for instance one that a failed ASSERT below ended before
    // the final removal.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const wxString prefix = wxString::FromUTF8((folder / "orxtmp_").string());
    constexpr int kThreads = 8;
    constexpr int kNamesEach = 25;
    std::latch start(kThreads);
    // Sized before the threads start; each thread then appends only to its own list.
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Every new thread's generator starts alike, so the threads draw the same names.
            start.arrive_and_wait();
            for (int i = 0; i < kNamesEach; ++i)
                names[t].push_back(MakeUniqueFileName(prefix, ".tif").utf8_string());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto& list : names)
        for (const std::string& name : list)
        {
            EXPECT_TRUE(distinct.insert(name).second) << name;
            struct stat info{};
            // The file must already exist when its name is returned. lstat looks at the entry
            // itself and does not follow a symbolic link.
            ASSERT_EQ(lstat(name.c_str(), &info), 0) << name;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
        }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kNamesEach));
    std::filesystem::remove_all(folder);
}
}
