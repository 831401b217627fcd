// The batch builder's engine with its worker: reports in order, projects appended job after
// job, a cancelled job's finds handed over before its end, and the guards of start and stop.
#include "FileTestSupport.h"
#include "TorxBatchBuilder.h"
#include "TorxBatchBuilderThreadPool.h"
#include "TorxImageInfo.h"
#include "TorxImageMetadata.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Files of folder "b" hold up the worker: the first read waits until the test lets it go.
std::binary_semaphore g_Entered{0};
std::binary_semaphore g_Proceed{0};

bool DatedInfo(const wxString& path, int*, int*, int*, bool, TorxImageMetadata* metadata)
{
    if (path.Contains("/b/") && path.EndsWith("1.jpg"))
    {
        g_Entered.release();
        g_Proceed.acquire();
    }
    metadata->captureTime = 1000;
    return true;
}

struct Recorder
{
    TorxBatchBuilder* builder = nullptr;
    std::vector<int> codes;
    int projectsAtEnd = -1;

    static void OnReport(void* data, int code, double)
    {
        auto* self = static_cast<Recorder*>(data);
        if (code == 2)
            return;
        self->codes.push_back(code);
        if (code == 1)
            self->projectsAtEnd = self->builder->GetProjects().NumElements();
    }
};

// With holdFirstEnd, the worker stands still just after it has posted the end of its first job
// until letGo: the window may handle that end and start the next job meanwhile.
class EndHoldingBuilder : public TorxBatchBuilder
{
public:
    // The worker may still be inside QueueEvent after the end it posted has been handled, and
    // the builder joins it only once this part of the object is gone: wait for it to leave.
    // A test that stopped early, at a failed assertion, may have left it held: let it go first.
    ~EndHoldingBuilder() override
    {
        letGo.release();
        const std::lock_guard posting(m_Posting);
    }

    void QueueEvent(wxEvent* event) override
    {
        const std::lock_guard posting(m_Posting);
        const bool end = event->GetEventType() == orxEVT_BATCHBUILDER_NOTIFY &&
                         static_cast<wxThreadEvent*>(event)->GetInt() == 1;
        TorxBatchBuilder::QueueEvent(event);
        if (end && holdFirstEnd.exchange(false))
        {
            endPosted.release();
            letGo.acquire();
        }
    }

    std::atomic<bool> holdFirstEnd{false};
    std::binary_semaphore endPosted{0};
    // Counting: the destructor's release may come after the test's own.
    std::counting_semaphore<> letGo{0};

private:
    std::mutex m_Posting;
};

class BatchBuilderThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Application.IsOk());
        m_Previous = SetImageInfoFunction(&DatedInfo);
        for (const char* file : {"a/1.jpg", "a/2.jpg", "b/1.jpg", "b/2.jpg"})
        {
            std::filesystem::create_directories(m_Folder.Native(file).substr(0, m_Folder.Native(file).rfind('/')));
            WriteBytes(m_Folder.Native(file), "");
        }
        m_Recorder.builder = &m_Builder;
        m_Builder.SetCallback(&Recorder::OnReport, &m_Recorder);
        TorxBatchFinderSettings& settings = m_Builder.GetSettings();
        settings.sourceFolder = m_Folder.Path();
        settings.numImagesPerProject = 2;
        settings.imageExtensions.insert("jpg");
    }
    void TearDown() override { SetImageInfoFunction(m_Previous); }

    // Handles events until the job's end has been reported; the 30 s deadline only guards
    // against a hang.
    void WaitForEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_Builder.IsRunning() && std::chrono::steady_clock::now() < deadline)
        {
            wxTheApp->ProcessPendingEvents();
            if (m_Builder.IsRunning())
                m_Loop.DispatchTimeout(100);
        }
        ASSERT_FALSE(m_Builder.IsRunning());
    }

    wxInitializer m_Application;
    // The console loop: a GUI loop needs a GUI application to wake it. A worker that posts an
    // event wakes the active loop, possibly after the end it posted has been handled, so the
    // loop stays active until the builder, destroyed first, has joined its worker.
    wxConsoleEventLoop m_Loop;
    wxEventLoopActivator m_Active{&m_Loop};
    TemporaryFolder m_Folder;
    EndHoldingBuilder m_Builder;
    Recorder m_Recorder;
    TorxImageInfoFunction m_Previous = nullptr;
};

TEST_F(BatchBuilderThreads, ASecondJobAppendsAfterTheFirst)
{
    m_Builder.Stop(true);
    EXPECT_FALSE(m_Builder.IsRunning()) << "a stop while idle does nothing";
    for (int job = 1; job <= 2; ++job)
    {
        g_Proceed.release();
        m_Builder.Start();
        WaitForEnd();
        g_Entered.acquire();
        EXPECT_EQ(m_Recorder.projectsAtEnd, 2 * job);
    }
    EXPECT_EQ(m_Recorder.codes, (std::vector<int>{0, 1, 0, 1}));
    ASSERT_EQ(m_Builder.GetProjects().NumElements(), 4);
    EXPECT_TRUE(m_Builder.GetProjects().Get(2)->Get(0).EndsWith("/a/1.jpg"));
    bool aborted = true, failed = true;
    wxString message = "x";
    m_Builder.GetResult(aborted, failed, message);
    EXPECT_FALSE(aborted || failed || !message.empty());
}

TEST_F(BatchBuilderThreads, ACancelledJobHandsOverItsFindsBeforeItsEnd)
{
    m_Builder.Start();
    g_Entered.acquire();
    EXPECT_EQ(ThrownMessage([&] { m_Builder.Start(); }).AfterLast('\n'), "!m_Running");
    m_Builder.Stop(false);
    g_Proceed.release();
    m_Builder.Stop(true);
    m_Builder.Stop(true); // a second wait for the same end returns too
    WaitForEnd();
    EXPECT_EQ(m_Recorder.codes, (std::vector<int>{0, 1}));
    EXPECT_EQ(m_Recorder.projectsAtEnd, 1) << "folder a's project";
    bool aborted = false, failed = true;
    wxString message = "x";
    m_Builder.GetResult(aborted, failed, message);
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(message.empty());
}

TEST_F(BatchBuilderThreads, AWaitingStopWaitsForTheJobStartedRightAfterAnEnd)
{
    m_Builder.holdFirstEnd = true;
    m_Builder.GetSettings().sourceFolder = m_Folder.Path("a");
    m_Builder.Start();
    m_Builder.endPosted.acquire();
    WaitForEnd();
    m_Builder.GetSettings().sourceFolder = m_Folder.Path();
    m_Builder.Start();
    m_Builder.letGo.release();
    g_Entered.acquire(); // the second job is held in folder b
    std::binary_semaphore stopped{0};
    std::thread stopper([&] {
        m_Builder.Stop(true);
        stopped.release();
    });
    // Only a bound on a wait that must not end: the held job cannot end before g_Proceed.
    EXPECT_FALSE(stopped.try_acquire_for(std::chrono::milliseconds(300)))
        << "the waiting stop returned while the second job still ran";
    g_Proceed.release();
    stopper.join();
    WaitForEnd();
    bool aborted = false, failed = true;
    wxString message;
    m_Builder.GetResult(aborted, failed, message);
    EXPECT_TRUE(aborted);
}

TEST_F(BatchBuilderThreads, AMissingSourceFolderFailsTheJob)
{
    m_Builder.GetSettings().sourceFolder = m_Folder.Path("absent");
    m_Builder.Start();
    WaitForEnd();
    bool aborted = true, failed = false;
    wxString message;
    m_Builder.GetResult(aborted, failed, message);
    EXPECT_FALSE(aborted);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, U("未能读取文件夹: ") + m_Folder.Path("absent/"));
}

TEST(BatchBuilderPool, AJobStartedBeforeItsPredecessorEndedIsRefused)
{
    wxEvtHandler owner;
    TorxBatchBuilderThreadPool pool(&owner);
    TorxBatchFinderSettings settings;
    pool.StartJob(settings);
    EXPECT_EQ(ThrownMessage([&] { pool.StartJob(settings); }).AfterLast('\n'), "!IsRunning()");
}
}
