// Pool operations that start no thread: number lists, running in the calling thread, the processor count.
#include "FakeProgressClock.h"
#include "FunctionPool.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Checks what a pool does without starting threads: it joins job numbers into a text, runs its
// jobs one after another in the caller, and passes on their failures. The pools are given lambdas
// for the job and, in one test, the status text, which record what they see. After a run, failed
// or not, the pool must be idle and the progress back at its one level.
struct ListCase
{
    std::vector<int> numbers;
    const char* expected;
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.expected;
}

class IntegerList : public testing::TestWithParam<ListCase>
{
};

TEST_P(IntegerList, JoinsWithCommasAndTheLastWithHe)
{
    EXPECT_EQ(TvkThreadPoolBase::FormatIntegerList(GetParam().numbers).utf8_string(),
              std::string(GetParam().expected));
}

// An empty list gives an empty text and a single number stands alone. From two on, the last is
// joined by "和" without a comma: 1, 2, 3 becomes "1, 2 和 3".
INSTANTIATE_TEST_SUITE_P(ThreadPool, IntegerList,
                         testing::Values(ListCase{{}, ""}, ListCase{{5}, "5"}, ListCase{{1, 2}, "1 和 2"},
                                         ListCase{{1, 2, 3}, "1, 2 和 3"},
                                         ListCase{{-1, 10, 200, 3000}, "-1, 10, 200 和 3000"}));

struct Recorded
{
    std::vector<int> jobs;
    std::vector<double> stepEnds;
    std::vector<std::string> texts;

    // Static, as the callback is a plain function with a user pointer; the recorder travels in
    // that pointer.
    static void OnText(void* self, TvkMultiLevelProgress*, const wxString* text, int)
    {
        static_cast<Recorded*>(self)->texts.push_back(text->utf8_string());
    }
};

TEST(ThreadPoolInCallingThread, StepsBeforeEachJobAndShowsItsStatus)
{
    FakeProgressClock clock;
    TvkMultiLevelProgress progress;
    Recorded recorded;
    progress.SetTextCallback(&Recorded::OnText, &recorded);
    FunctionPool pool(
        "Test", 4, 4,
        [&](int job, TvkMultiLevelProgress* p) {
            recorded.jobs.push_back(job);
            // The end of the innermost level is read inside the job, which shows that the step
            // came first: with four jobs, job 0 already sees 25 and job 3 sees 100.
            recorded.stepEnds.push_back(p->GetLevels().back().end);
        },
        [](wxString& text, const std::vector<int>& jobs) {
            text = wxString::FromUTF8("图像 ") + TvkThreadPoolBase::FormatIntegerList(jobs);
        });
    pool.RunInCallingThread(&progress);
    EXPECT_EQ(recorded.jobs, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(recorded.stepEnds, (std::vector<double>{25, 50, 75, 100}));
    EXPECT_EQ(recorded.texts, (std::vector<std::string>{"图像 0", "图像 1", "图像 2", "图像 3"}));
    EXPECT_EQ(progress.GetLevels().size(), 1u);
    EXPECT_EQ(pool.GetNumberOfThreads(), 0);
}

TEST(ThreadPoolInCallingThread, RunsAgainFromTheFirstJob)
{
    std::vector<int> jobs;
    FunctionPool pool("Test", 1, 2, [&](int job, TvkMultiLevelProgress*) { jobs.push_back(job); });
    // Without a progress object the jobs still run, and the second run starts at job 0 again.
    pool.RunInCallingThread(nullptr);
    pool.RunInCallingThread(nullptr);
    EXPECT_EQ(jobs, (std::vector<int>{0, 1, 0, 1}));
}

TEST(ThreadPoolInCallingThread, JobFailurePassesUnchangedAndLeavesThePoolIdle)
{
    FakeProgressClock clock;
    TvkMultiLevelProgress progress;
    std::atomic<bool> paused{false};
    progress.SetPauseFlag(&paused);
    FunctionPool pool("Test", 1, 3, [&](int job, TvkMultiLevelProgress*) {
        if (job == 1)
            throw std::runtime_error("bad \xFF byte");
    });
    EXPECT_THROW(pool.RunInCallingThread(&progress), std::runtime_error);
    EXPECT_FALSE(pool.IsRunning());
    // The pool must drop the progress's pause flag after a failure too, since the flag may not
    // outlive the run.
    EXPECT_EQ(pool.GetPauseFlag(), nullptr);
    EXPECT_EQ(progress.GetLevels().size(), 1u);
}

TEST(ThreadPoolInCallingThread, ARunFromInsideAJobIsRefused)
{
    FunctionPool* self = nullptr;
    // The job needs the pool it belongs to, which does not exist yet when the lambda is written,
    // so it goes through a pointer set afterwards.
    FunctionPool pool("Test", 1, 1, [&](int, TvkMultiLevelProgress*) { self->Run(nullptr); });
    self = &pool;
    try
    {
        pool.RunInCallingThread(nullptr);
        FAIL() << "the nested run was not refused";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage().utf8_string(), "内部错误: 线程已经在运行");
    }
    EXPECT_FALSE(pool.IsRunning());
}

int NoProcessors()
{
    return 0;
}

TEST(ProcessorCount, IsAtLeastOne)
{
    EXPECT_GE(GetNumberOfProcessors(), 1);
    SetProcessorCounter(&NoProcessors);
    EXPECT_EQ(GetNumberOfProcessors(), 1);
    // Null brings back the default counter; left in place, the fake one would affect later tests
    // in this process.
    SetProcessorCounter(nullptr);
    // hardware_concurrency may return 0 when the count is unknown, hence the lower limit of 1.
    EXPECT_LE(GetNumberOfProcessors(), static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u)));
}
}
