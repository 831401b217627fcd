// The collection's pools at work on the rowA project: sources, scaled bitmaps, thumbnails
// and warps made for the slots that want them, blends made for the collection that asks,
// and the collection going away with jobs in flight.
#include "BitmapCollectionInternals.h"
#include "TbqTextEncoding.h"
#include "TestPaths.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TvkpbcBlendThreadPool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <latch>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
using Collection = TorxProjectBitmapCollection;

constexpr int kCollection = 1;

// A blend pool whose first high-quality blend waits, once started, until the test releases it.
class HeldBlendPool : public TvkpbcBlendThreadPool
{
public:
    HeldBlendPool(Collection& collection, int index, std::latch& started, std::latch& release)
        : TvkpbcBlendThreadPool(collection, index), m_Started(started), m_Release(release)
    {
    }
    ~HeldBlendPool() override { StopThreads(); }

    void DoJob(const int& job, TvkMultiLevelProgress* progress) override
    {
        if (job == 1 && !m_Held.exchange(true))
        {
            m_Started.count_down();
            m_Release.wait();
        }
        TvkpbcBlendThreadPool::DoJob(job, progress);
    }

private:
    std::latch& m_Started;
    std::latch& m_Release;
    std::atomic<bool> m_Held{false};
};

// rowA.orp with its collection and the pools of the running program, a 500 x 500 scaled box,
// a 120 x 120 thumbnail box and a 600 x 300 canvas in preview collection 1.
class BitmapPools : public testing::Test
{
protected:
    void SetUp() override
    {
        const wxString path = wxString::FromUTF8(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/rowA.orp");
        ReadProjectFile(ReadTextFileLines(path), kProjectFile, m_Project, true, false, path);
        m_Bitmaps.SetBitmapSize(Collection::Scaled, -1, 500, 500);
        m_Bitmaps.SetBitmapSize(Collection::Thumbnail, -1, 120, 120);
        m_Bitmaps.SetProject(&m_Project);
        m_Bitmaps.SetPanoCollectionCount(2);
        TvkpbcCollectionInternals(m_Bitmaps).SetCanvas(kCollection, 600, 300);
        m_Bitmaps.AddObserver(this, &BitmapPools::Changed, false);
        m_Bitmaps.Start();
    }
    void TearDown() override
    {
        // A held blend must end before its pool stops.
        ReleaseHeldBlend();
        m_Bitmaps.Detach();
    }

    // Called from the test's own thread only.
    void ReleaseHeldBlend()
    {
        if (!m_HighQualityRelease.try_wait())
            m_HighQualityRelease.count_down();
    }

    // Told under the collection's lock in the thread that made the change: counts, and notes
    // the probe's alpha in every blend stored.
    static void Changed(void* object, int type, int, int, int)
    {
        auto* self = static_cast<BitmapPools*>(object);
        int alpha = -1;
        if (type == Collection::Blended && self->m_ProbeX >= 0)
        {
            TvkMemBitmap blend;
            self->m_Bitmaps.GetBitmap(Collection::Blended, -1, kCollection, blend);
            std::vector<std::uint8_t> row(std::size_t(blend.GetWidth()) * 4);
            blend.BeginRead();
            blend.ReadLine(self->m_ProbeY, row.data());
            blend.EndRead();
            alpha = row[std::size_t(self->m_ProbeX) * 4 + 3];
        }
        {
            std::lock_guard<std::mutex> lock(self->m_ChangeMutex);
            ++self->m_Changes;
            if (alpha >= 0)
                self->m_ProbeAlphas.push_back(alpha);
        }
        self->m_ChangeSignal.notify_all();
    }

    std::vector<int> ProbeAlphas()
    {
        std::lock_guard<std::mutex> lock(m_ChangeMutex);
        return m_ProbeAlphas;
    }

    // A canvas pixel that only image 0's warped bitmap covers, watched in every blend.
    void ProbeOnlyImage0()
    {
        std::vector<std::array<int, 4>> rects;
        for (int i = 0; i < m_Project.GetImageCount(); ++i)
        {
            double yaw = 0, pitch = 0, roll = 0;
            int x = 0, y = 0;
            ASSERT_TRUE(m_Bitmaps.GetPanoCollectionInfo(i, kCollection, yaw, pitch, roll, x, y));
            const auto [width, height] = SizeOf(Collection::Warped, i);
            rects.push_back({x, y, width, height});
        }
        const int x = rects[0][0] + 3;
        const int y = rects[0][1] + rects[0][3] / 2;
        for (int i = 1; i < static_cast<int>(rects.size()); ++i)
            ASSERT_FALSE(x >= rects[i][0] && x < rects[i][0] + rects[i][2]) << "image " << i << " covers the probe";
        TorxProjectBitmapCollection::Lock lock(m_Bitmaps);
        m_ProbeX = x;
        m_ProbeY = y;
    }

    // Waits for done (read outside every lock of ours) to hold, woken by each change; false
    // when no change came for a long time.
    template <class Done>
    bool WaitFor(Done done)
    {
        for (;;)
        {
            std::unique_lock<std::mutex> lock(m_ChangeMutex);
            const int seen = m_Changes;
            lock.unlock();
            if (done())
                return true;
            lock.lock();
            if (!m_ChangeSignal.wait_for(lock, std::chrono::seconds(60), [&] { return m_Changes != seen; }))
                return false;
        }
    }

    // The slots of the types, each wanting a stamp of its own.
    void Want(std::initializer_list<int> types)
    {
        for (int type : types)
            for (int i = 0; i < m_Project.GetImageCount(); ++i)
                m_Bitmaps.UpdateSlot({type, i, type == Collection::Warped ? kCollection : -1},
                                     static_cast<std::uint32_t>(1000 * (type + 1) + i), true, false);
    }

    bool AllSatisfied()
    {
        for (const auto& [key, slot] : TvkpbcCollectionInternals(m_Bitmaps).Slots())
            if (slot.HasOpenRequest())
                return false;
        return true;
    }

    std::pair<int, int> SizeOf(int type, int image)
    {
        TvkMemBitmap bitmap;
        if (!m_Bitmaps.GetBitmap(type, image, kCollection, bitmap))
            return {-1, -1};
        return {bitmap.GetWidth(), bitmap.GetHeight()};
    }

    // The running program's pools, the blend pools held on the latches below.
    TvkpbcPoolMakers Pools()
    {
        TvkpbcPoolMakers pools = Collection::DefaultPools();
        pools.blendPool = [this](Collection& collection, int index) -> std::shared_ptr<TvkThreadPoolBase> {
            auto pool = std::make_shared<HeldBlendPool>(collection, index, m_HighQualityStarted, m_HighQualityRelease);
            pool->CreateThreads(1);
            return pool;
        };
        return pools;
    }

    std::latch m_HighQualityStarted{1};
    std::latch m_HighQualityRelease{1};
    TorxProject m_Project{false};
    Collection m_Bitmaps{Pools()};
    std::mutex m_ChangeMutex;
    std::condition_variable m_ChangeSignal;
    int m_Changes = 0;
    std::vector<int> m_ProbeAlphas; // m_ChangeMutex
    // Set under the collection's lock, read by the observer under it.
    int m_ProbeX = -1;
    int m_ProbeY = -1;
};

TEST_F(BitmapPools, MakeEveryWantedBitmapOfItsBox)
{
    Want({Collection::Source, Collection::Scaled, Collection::Thumbnail, Collection::Warped});
    ASSERT_TRUE(WaitFor([&] { return AllSatisfied(); }));
    TvkpbcCollectionInternals(m_Bitmaps).ExpectInvariants(true);
    for (int i = 0; i < m_Project.GetImageCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(SizeOf(Collection::Source, i), std::make_pair(1200, 900));
        EXPECT_EQ(SizeOf(Collection::Scaled, i), std::make_pair(500, 375));
        EXPECT_EQ(SizeOf(Collection::Thumbnail, i), std::make_pair(120, 90));
        double yaw = 0, pitch = 0, roll = 0;
        int x = -1, y = -1;
        ASSERT_TRUE(m_Bitmaps.GetPanoCollectionInfo(i, kCollection, yaw, pitch, roll, x, y));
        EXPECT_DOUBLE_EQ(yaw, m_Project.images[i]->yaw);
        const auto [width, height] = SizeOf(Collection::Warped, i);
        EXPECT_GT(width, 0);
        EXPECT_LE(x + width, 600);
        EXPECT_LE(y + height, 300);
        EXPECT_GT(m_Bitmaps.GetWarpTime(kCollection, i), 0);
    }
}

TEST_F(BitmapPools, BlendOnlyWhereABlendModeIsSet)
{
    Want({Collection::Source, Collection::Scaled, Collection::Warped});
    ASSERT_TRUE(WaitFor([&] { return AllSatisfied(); }));
    m_Bitmaps.SetPanoCollectionState(kCollection, 2, 1);
    ASSERT_TRUE(WaitFor([&] { return SizeOf(Collection::Blended, 0).first == 600; }));
    EXPECT_EQ(SizeOf(Collection::Blended, 0), std::make_pair(600, 300));
    // Collection 0 has blend mode 0: no pool, an empty blend.
    TvkMemBitmap none;
    ASSERT_TRUE(m_Bitmaps.GetBitmap(Collection::Blended, -1, 0, none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(BitmapPools, TheExcludedImageIsLeftOutOfTheFastBlendOnly)
{
    Want({Collection::Source, Collection::Scaled, Collection::Warped});
    ASSERT_TRUE(WaitFor([&] { return AllSatisfied(); }));
    ProbeOnlyImage0();
    m_Bitmaps.SetPanoCollectionState(kCollection, 2, 0);
    // The high-quality blend follows and shows image 0.
    ReleaseHeldBlend();
    ASSERT_TRUE(WaitFor([&] { return !ProbeAlphas().empty() && ProbeAlphas().back() == 255; }));
    EXPECT_EQ(ProbeAlphas().front(), 0) << "the first blend after a restart is the fast one";
}

TEST_F(BitmapPools, ARestartAbortsARunningHighQualityBlend)
{
    Want({Collection::Source, Collection::Scaled, Collection::Warped});
    ASSERT_TRUE(WaitFor([&] { return AllSatisfied(); }));
    ProbeOnlyImage0();
    m_Bitmaps.SetPanoCollectionState(kCollection, 2, 0);
    m_HighQualityStarted.wait();
    const std::size_t before = ProbeAlphas().size();
    m_Bitmaps.RestartBlends(kCollection);
    ReleaseHeldBlend();
    ASSERT_TRUE(WaitFor([&] { return ProbeAlphas().size() > before && ProbeAlphas().back() == 255; }));
    const std::vector<int> alphas = ProbeAlphas();
    // The held blend stored nothing; the restart's fast blend came first, then its own
    // high-quality blend.
    ASSERT_EQ(alphas.size(), before + 2);
    EXPECT_EQ(alphas[before], 0);
}

struct FastOnlyCase
{
    const char* what;
    int blendMode;
    bool hdr;
};

TEST_F(BitmapPools, OnlyTheFastBlendRunsInModeOneOrInHdrMode)
{
    ReleaseHeldBlend();
    Want({Collection::Source, Collection::Scaled, Collection::Warped});
    ASSERT_TRUE(WaitFor([&] { return AllSatisfied(); }));
    ProbeOnlyImage0();
    for (const FastOnlyCase& c : {FastOnlyCase{"mode 1", 1, false}, FastOnlyCase{"mode 2 with HDR", 2, true}})
    {
        SCOPED_TRACE(c.what);
        {
            TbqUpdateLocker update(&m_Project);
            m_Project.hdrSettings.enabled = c.hdr;
        }
        const std::size_t before = ProbeAlphas().size();
        m_Bitmaps.SetPanoCollectionState(kCollection, c.blendMode, 0);
        ASSERT_TRUE(WaitFor([&] { return ProbeAlphas().size() >= before + 1; }));
        // Blends are made one after the other: a high-quality blend would store before this fast one.
        m_Bitmaps.RestartBlends(kCollection);
        ASSERT_TRUE(WaitFor([&] { return ProbeAlphas().size() >= before + 2; }));
        const std::vector<int> alphas = ProbeAlphas();
        for (std::size_t i = before; i < alphas.size(); ++i)
            EXPECT_EQ(alphas[i], 0) << "blend " << i << " shows the excluded image";
        m_Bitmaps.SetPanoCollectionState(kCollection, 0, -1);
    }
}

TEST_F(BitmapPools, GoAwayWithJobsInFlight)
{
    ReleaseHeldBlend();
    Want({Collection::Source, Collection::Scaled, Collection::Thumbnail, Collection::Warped});
    m_Bitmaps.SetPanoCollectionState(kCollection, 2, -1);
    m_Bitmaps.Detach();
    // The workers have stopped: no job finishing late put anything back.
    EXPECT_TRUE(TvkpbcCollectionInternals(m_Bitmaps).CachedStamps().empty());
    EXPECT_TRUE(TvkpbcCollectionInternals(m_Bitmaps).Slots().empty());
}
}

// Every pool at work (loads, scales, thumbnails, warps, both blends and the rescan of the shots)
// while the test's thread edits orientations, inserts and removes images and switches the
// scaled box and the preview: no race, no lock-order inversion, and once the edits stop the
// collection settles on what the last state wants.
TEST_F(BitmapPools, EditsInsertsAndRemovesWhileEveryPoolRuns)
{
    ReleaseHeldBlend();
    m_Bitmaps.SetPreviewOptions(true, true, true);
    m_Bitmaps.SetCheckFileTimestamps(true);
    m_Bitmaps.SetPanoCollectionState(kCollection, 2, -1);
    const int images = m_Project.GetImageCount();
    for (int round = 0; round < 8; ++round)
    {
        // The image setters lock only the image while the workers read it under the project's
        // read lock, so edits of an image are made, as the GUI makes them, under the project's
        // write lock.
        {
            TbqUpdateLocker write(&m_Project);
            TorxImage& edited = *m_Project.images[round % images];
            edited.SetDouble(&edited.yaw, edited.yaw + (round % 2 == 0 ? 1.5 : -1.5));
        }
        // A copy of the last image put in front of the second, then the first removed: the
        // images move under the running jobs.
        wxString file;
        {
            TbqReadLocker read(&m_Project);
            file = m_Project.images[images - 1]->fileName.Get();
        }
        TorxImage& inserted = *m_Project.InsertImage(1);
        {
            TbqUpdateLocker write(&m_Project);
            inserted.SetInt(&inserted.width, 1200);
            inserted.SetInt(&inserted.height, 900);
        }
        inserted.fileName.Set(file);
        m_Project.RemoveImage(0);
        m_Bitmaps.SetBitmapSize(Collection::Scaled, -1, round % 2 == 0 ? 400 : 500, 500);
        m_Bitmaps.SetPreviewEnabled(round % 3 != 1);
    }
    m_Bitmaps.SetPreviewEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return AllSatisfied(); }));
    TvkpbcCollectionInternals(m_Bitmaps).ExpectInvariants(false);
    ASSERT_EQ(m_Bitmaps.GetNumImages(), images);
    for (int i = 0; i < images; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(SizeOf(Collection::Source, i), std::make_pair(1200, 900));
        EXPECT_EQ(SizeOf(Collection::Scaled, i), std::make_pair(500, 375));
        EXPECT_GT(SizeOf(Collection::Warped, i).first, 0);
    }
}
