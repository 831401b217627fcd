// The preview worker's hand-over: results, aborts by settings changes, jobs that hold runs
// back, the percent, stopping mid-run and the failures of thread creation.
#include "TorxPreviewWorker.h"

#include "GuiTestMain.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A run that waits, checking for aborts, until the gate opens, then makes a 3 x 2 bitmap.
struct GatedWork
{
    std::atomic<bool> gate{false};
    std::atomic<int> started{0};
    // Abort checks passed without an abort.
    std::atomic<int> checks{0};
    std::atomic<bool> aborted{false};

    TorxPreviewWorker::Work Make(double stepTo = 0)
    {
        return [this, stepTo](TvkMultiLevelProgress& progress, TvkMemBitmap& result)
        {
            ++started;
            // Reports stepTo and then, while it waits, nothing more.
            progress.Push();
            if (stepTo > 0)
            {
                progress.StepTo(stepTo);
                progress.StepTo(100);
            }
            while (!gate.load())
            {
                try
                {
                    progress.CheckAbort(true);
                }
                catch (...)
                {
                    aborted = true;
                    throw;
                }
                ++checks;
                std::this_thread::yield();
            }
            progress.Pop();
            result.SetSize(3, 2);
        };
    }
};

// Ticks until a run is collected; bounded, so a lost hand-over fails instead of hanging.
TorxPreviewWorker::Tick TickUntilCollected(TorxPreviewWorker& worker)
{
    TorxPreviewWorker::Tick tick;
    for (long i = 0; i < 100000000 && !tick.collected; ++i)
    {
        tick = worker.OnTimer();
        if (!tick.collected)
            std::this_thread::yield();
    }
    return tick;
}

// Waits, bounded, until the run passed an abort check that began after the call; false when the
// run was aborted instead.
bool PassesAnAbortCheck(const GatedWork& work)
{
    const int before = work.checks.load();
    for (long i = 0; i < 100000000 && !work.aborted.load(); ++i)
    {
        if (work.checks.load() > before + 1)
            return true;
        std::this_thread::yield();
    }
    return false;
}

class PreviewWorker : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
    void TearDown() override { SetPreviewWorkerFailure(false, false); }

    GatedWork m_Work;
    TorxPreviewWorker m_Worker{"PreviewTest"};
};
}

TEST_F(PreviewWorker, FinishedRunHandsOverItsBitmapOnce)
{
    ASSERT_TRUE(m_Worker.MayStart());
    m_Worker.Start(m_Work.Make());
    EXPECT_TRUE(m_Worker.IsRunning());
    EXPECT_FALSE(m_Worker.IsDirty());
    EXPECT_FALSE(m_Worker.MayStart());
    m_Work.gate = true;
    const auto tick = TickUntilCollected(m_Worker);
    ASSERT_TRUE(tick.collected);
    ASSERT_TRUE(tick.result.has_value());
    EXPECT_EQ(3, tick.result->GetWidth());
    EXPECT_EQ(2, tick.result->GetHeight());
    EXPECT_FALSE(tick.startNext);
    EXPECT_TRUE(m_Worker.HasResult());
    EXPECT_FALSE(m_Worker.IsRunning());
    const auto after = m_Worker.OnTimer();
    EXPECT_FALSE(after.collected);
    EXPECT_FALSE(after.startNext);
}

// Before the first preview a change lets the run finish; once one is shown it aborts the run.
// Either way the collecting tick asks for the next run with the newest settings.
struct ChangeCase
{
    bool previewShown;
    bool resultExpected;
};

class PreviewWorkerChange : public PreviewWorker, public testing::WithParamInterface<ChangeCase>
{
};

TEST_P(PreviewWorkerChange, ChangeDuringRun)
{
    if (GetParam().previewShown)
        m_Worker.SetHasResult();
    m_Worker.Start(m_Work.Make());
    EXPECT_FALSE(m_Worker.OnSettingsChanged());
    EXPECT_TRUE(m_Worker.IsDirty());
    if (!GetParam().previewShown)
    {
        // The run checks for an abort after the change before it may finish.
        ASSERT_TRUE(PassesAnAbortCheck(m_Work));
        m_Work.gate = true;
    }
    const auto tick = TickUntilCollected(m_Worker);
    ASSERT_TRUE(tick.collected);
    EXPECT_EQ(GetParam().resultExpected, tick.result.has_value());
    EXPECT_TRUE(tick.startNext);
    EXPECT_EQ(1, m_Work.started.load());
}

INSTANTIATE_TEST_SUITE_P(Rule, PreviewWorkerChange,
                         testing::Values(ChangeCase{false, true}, ChangeCase{true, false}));

TEST_F(PreviewWorker, ChangeWithoutRunLetsTheDialogStart)
{
    EXPECT_TRUE(m_Worker.OnSettingsChanged());
    EXPECT_TRUE(m_Worker.IsDirty());
}

TEST_F(PreviewWorker, JobHoldsRunsBackUntilTheFirstTickAfterIt)
{
    m_Worker.Start(m_Work.Make());
    {
        const TorxPreviewWorker::JobScope job(m_Worker);
        m_Worker.OnSettingsChanged();
        // The job replaces the worker's inputs: it stops the run, which the tick still collects.
        m_Worker.AbortAndWait();
        const auto collected = m_Worker.OnTimer();
        EXPECT_TRUE(collected.collected);
        EXPECT_FALSE(collected.result.has_value());
        EXPECT_TRUE(collected.startNext);
        EXPECT_FALSE(m_Worker.MayStart());
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(m_Worker.OnTimer().startNext) << "tick " << i << " during the job";
    }
    EXPECT_TRUE(m_Worker.IsDirty());
    EXPECT_TRUE(m_Worker.OnTimer().startNext);
    EXPECT_FALSE(m_Worker.OnTimer().startNext);
    EXPECT_TRUE(m_Worker.MayStart());
    EXPECT_EQ(1, m_Worker.GetRunCount());
}

// A run that finished before the job stopped it was made from the inputs the job replaces: the
// tick that collects it must not hand its bitmap over as the current preview.
TEST_F(PreviewWorker, RunStoppedForAJobHandsOverNoBitmapEvenWhenItFinished)
{
    m_Worker.SetHasResult();
    m_Worker.Start([](TvkMultiLevelProgress&, TvkMemBitmap& result) { result.SetSize(3, 2); });
    const TorxPreviewWorker::JobScope job(m_Worker);
    m_Worker.AbortAndWait();
    const auto tick = TickUntilCollected(m_Worker);
    ASSERT_TRUE(tick.collected);
    EXPECT_FALSE(tick.result.has_value());
}

// A run that finished before a job aborted it rendered the inputs the job replaces: the tick
// collects it without a bitmap, so the job's own preview is not covered by a stale one.
TEST_F(PreviewWorker, ARunFinishedBeforeAnAbortHandsNothingOver)
{
    std::atomic<bool> finished{false};
    m_Worker.Start([&](TvkMultiLevelProgress&, TvkMemBitmap& result) {
        result.SetSize(3, 2);
        finished = true;
    });
    for (long i = 0; i < 100000000 && !finished.load(); ++i)
        std::this_thread::yield();
    ASSERT_TRUE(finished.load());
    m_Worker.AbortAndWait();
    const auto tick = TickUntilCollected(m_Worker);
    EXPECT_TRUE(tick.collected);
    EXPECT_FALSE(tick.result.has_value());
    EXPECT_FALSE(m_Worker.HasResult());
}

// The settings of a run a job stopped were never shown: when the job fails and leaves the
// inputs as they were, the first tick after it makes that run again.
TEST_F(PreviewWorker, ARunStoppedByAJobIsMadeAgainAfterIt)
{
    m_Worker.Start(m_Work.Make());
    ASSERT_FALSE(m_Worker.IsDirty());
    {
        const TorxPreviewWorker::JobScope job(m_Worker);
        m_Worker.AbortAndWait();
        EXPECT_TRUE(m_Worker.IsDirty());
        EXPECT_TRUE(TickUntilCollected(m_Worker).collected);
        EXPECT_FALSE(m_Worker.MayStart());
    }
    EXPECT_TRUE(m_Worker.OnTimer().startNext);
}

TEST_F(PreviewWorker, TickReadsThePercentOfTheRunningRun)
{
    m_Worker.Start(m_Work.Make(37));
    TorxPreviewWorker::Tick tick;
    for (long i = 0; i < 100000000 && tick.percent != 37; ++i)
        tick = m_Worker.OnTimer();
    EXPECT_EQ(37, tick.percent);
    EXPECT_FALSE(tick.collected);
    m_Work.gate = true;
    EXPECT_EQ(-1, TickUntilCollected(m_Worker).percent);
}

TEST_F(PreviewWorker, StopEndsARunThatWouldNeverFinish)
{
    m_Worker.Start(m_Work.Make());
    m_Worker.Stop();
    EXPECT_FALSE(m_Worker.IsRunning());
    EXPECT_FALSE(m_Worker.OnTimer().collected);
    // The destructor does the same for a run left going.
    TorxPreviewWorker other("PreviewTest");
    other.Start(m_Work.Make());
}

struct FailureCase
{
    bool create;
    bool run;
    const char* message;
};

class PreviewWorkerFailure : public PreviewWorker, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(PreviewWorkerFailure, NoThreadNoRun)
{
    SetPreviewWorkerFailure(GetParam().create, GetParam().run);
    try
    {
        m_Worker.Start(m_Work.Make());
        ADD_FAILURE() << "the start did not fail";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(GetParam().message, e.GetMessage().utf8_string());
    }
    EXPECT_FALSE(m_Worker.IsRunning());
    EXPECT_TRUE(m_Worker.IsDirty());
    EXPECT_EQ(0, m_Work.started.load());
    m_Work.gate = true;
    m_Worker.Start(m_Work.Make());
    EXPECT_TRUE(TickUntilCollected(m_Worker).result.has_value());
}

INSTANTIATE_TEST_SUITE_P(Step, PreviewWorkerFailure,
                         testing::Values(FailureCase{true, false, "未能创建线程"},
                                         FailureCase{false, true, "未能运行线程"}));
