// The main window while a worker changes the project: the window's listeners, which then run
// on the worker, reach no window that is going, and the control-point page's pair mapping is
// only touched on the window's thread. The sanitizer build sees a race or a touch of freed
// memory; every wait is bounded by a number of rounds.
#include "MainFrameTestSupport.h"
#include "TbqLockableObservable.h"
#include "TorxExposureInfo.h"
#include "TorxProject.h"
#include "TvkwxTabBar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr int kLeftImageTabsId = 10099;
constexpr int kRightImageTabsId = 10068;

// Writes the exposure values of the images from its own thread, as a background computation
// does, other values each round, until stopped.
class ExposureWriter
{
public:
    explicit ExposureWriter(TorxProject& project) : m_Thread([this, &project] { Run(project); }) {}
    ~ExposureWriter() { Stop(); }
    ExposureWriter(const ExposureWriter&) = delete;
    ExposureWriter& operator=(const ExposureWriter&) = delete;

    void Stop()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }

    // Waits until more rounds ended than have now; false when the worker stopped first or the
    // bound passed.
    bool WaitForMoreRounds(int more)
    {
        const int target = m_Rounds + more;
        for (long i = 0; i < 1000000000 && m_Rounds < target && !m_Ended; ++i)
            std::this_thread::yield();
        return m_Rounds >= target;
    }

private:
    void Run(TorxProject& project)
    {
        int imageCount = 0;
        {
            TbqReadLocker read(&project);
            imageCount = project.GetImageCount();
        }
        TorxExposureInfo info;
        for (int round = 0; round < 1000000 && !m_Stop; ++round)
        {
            info.imageValues.assign(imageCount, 0.25 * (round % 4));
            WriteExposureValues(project, info);
            ++m_Rounds;
        }
        m_Ended = true;
    }

    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Ended{false};
    std::atomic<int> m_Rounds{0};
    std::thread m_Thread;
};

class MainFrameWorkerTest : public MainFrameFixture
{
};

TEST_F(MainFrameWorkerTest, AWorkerChangingTheProjectWhileTheWindowClosesReachesNoWindow)
{
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        OpenFrame();
        ExposureWriter writer(Project());
        ASSERT_TRUE(writer.WaitForMoreRounds(3)) << "the worker changes the project";
        // The frame goes as its pending deletion ends it, with the worker inside its listeners.
        delete m_Frame.get();
        ASSERT_FALSE(m_Frame);
        EXPECT_TRUE(writer.WaitForMoreRounds(3)) << "the worker changes the project of no window";
        writer.Stop();
        PumpPending();
    }
}

TEST_F(MainFrameWorkerTest, ThePairMappingIsInvalidatedOnTheWindowsThreadOnly)
{
    OpenFrame();
    static_cast<TvkwxTabBar*>(m_Frame->FindWindow(kLeftImageTabsId))->SetSelection(0, true);
    static_cast<TvkwxTabBar*>(m_Frame->FindWindow(kRightImageTabsId))->SetSelection(1, true);
    PumpPending();
    const wxRealPoint point(1016, 244);
    wxRealPoint before;
    bool reliable = false;
    ASSERT_TRUE(m_Frame->MapPointToOtherImage(point, false, before, reliable));
    {
        ExposureWriter writer(Project());
        ASSERT_TRUE(writer.WaitForMoreRounds(1));
        // Mapping while the worker's listeners invalidate the mapping.
        for (int i = 0; i < 100; ++i)
        {
            wxRealPoint mapped;
            ASSERT_TRUE(m_Frame->MapPointToOtherImage(point, false, mapped, reliable));
            EXPECT_EQ(mapped, before) << "the exposure values move no point";
        }
        EXPECT_TRUE(writer.WaitForMoreRounds(3));
    }
    PumpPending();
    wxRealPoint after;
    ASSERT_TRUE(m_Frame->MapPointToOtherImage(point, false, after, reliable));
    EXPECT_EQ(after, before);
}
} // namespace
