// Worker pools on real threads: hand-out, failures and cancellation, progress, names and thread lifetimes.
#include "FunctionPool.h"
#include "PosixThreads.h"
#include "TvkThreadPoolThread.h"
#include "TvkException.h"
#include "TvkWorkerLogTarget.h"

#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <latch>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Converts to UTF-8 so that messages with Chinese text compare byte for byte with the literals in
// the expectations.
std::string MessageOf(const TvkException& e)
{
    return e.GetMessage().utf8_string();
}

// With a job count of 0 the job body must never be entered. The counts afterwards show that Run
// leaves neither pool threads nor named workers behind, even when it had nothing to do.
TEST(ThreadPoolRun, NoJobsReturnsAtOnce)
{
    FunctionPool pool("Test", 8, 0, [](int, TvkMultiLevelProgress*) { FAIL() << "no job was expected"; });
    EXPECT_NO_THROW(pool.Run(nullptr));
    EXPECT_EQ(pool.GetNumberOfThreads(), 0);
    EXPECT_EQ(CountWorkersOf("Test"), 0);
}

// Knows when every worker has asked for its first job (and so posted "done").
class AskCountingPool : public FunctionPool
{
public:
    using FunctionPool::FunctionPool;

    void GetNextJob(int& job, bool* noMoreJobs) override
    {
        // The base class answers first and the ask is counted afterwards, so once the latch opens
        // each of the eight counted asks already has its answer.
        TvkSequentialThreadPool::GetNextJob(job, noMoreJobs);
        // A latch must not be counted below zero, and the later run makes the workers ask again.
        // With 8 as the limit, the ninth ask raises m_Asks to 9 and leaves the latch alone.
        if (++m_Asks <= 8)
            allAsked.count_down();
    }

    std::latch allAsked{8};

private:
    std::atomic<int> m_Asks{0};
};

// Eight idle workers that find no job each post "done"; the next run must still wait for
// its job, which can only end after the waiting thread has shown a status text.
TEST(ThreadPoolRun, SurplusDonePostsDoNotEndTheNextRun)
{
    // Ties the end of the job to the waiting thread: the job spins until the status callback has
    // run. A Run that took an old "done" for its own would not wait long enough for that.
    std::latch statusShown(1);
    std::atomic<bool> jobEndedNormally{false};
    AskCountingPool pool(
        "Test", 8, 0,
        [&](int, TvkMultiLevelProgress* progress) {
            while (!statusShown.try_wait())
            {
                // Gives the job a way out if the run is aborted. The throw then skips the
                // assignment below, so jobEndedNormally stays false and the test fails instead of
                // hanging.
                progress->CheckAbort(true);
                std::this_thread::yield();
            }
            jobEndedNormally = true;
        },
        [&](wxString&, const std::vector<int>&) {
            // The status text may be asked for repeatedly during one run; the check keeps the
            // second call from counting the latch below zero.
            if (!statusShown.try_wait())
                statusShown.count_down();
        });
    // The workers are started and woken by hand while the job count is still 0, which is what
    // produces the idle asks. The job is added after all eight have asked, so that none of them
    // can pick it up early.
    pool.CreateThreads();
    pool.WakeAllThreads();
    pool.allAsked.wait();
    pool.GetJobCount(); // under the pool lock: the last worker's post is done
    pool.SetJobCount(1);
    TvkMultiLevelProgress progress;
    progress.SetPumpMessages(false);
    EXPECT_NO_THROW(pool.Run(&progress));
    EXPECT_TRUE(jobEndedNormally);
}

TEST(ThreadPoolRun, ThousandJobsOnEightWorkersRunOnceEach)
{
    // The elements start at zero and are never moved: a vector of atomics can be sized once but
    // not grown. Each job touches its own element, so eight workers can count without a lock.
    std::vector<std::atomic<int>> runs(1000);
    FunctionPool pool("Test", 8, 1000, [&](int job, TvkMultiLevelProgress*) { ++runs[job]; });
    pool.Run(nullptr);
    // Sums the jobs that ran exactly once, to get one expectation instead of a thousand. A job
    // that was skipped leaves 0 and one that ran twice leaves 2; either brings the sum down to
    // 999.
    int ranOnce = 0;
    for (const auto& count : runs)
        ranOnce += count == 1;
    EXPECT_EQ(ranOnce, 1000);
}

TEST(ThreadPoolRun, HundredRunsStartNoThreadAfterTheFirst)
{
    std::atomic<int> jobs{0};
    FunctionPool pool("Test", 4, 4, [&](int, TvkMultiLevelProgress*) { ++jobs; });
    pool.Run(nullptr);
    // Taken after the first run has returned, so it includes the system threads that carried its
    // workers. If a later run started threads of its own, the count at the end would be higher.
    const int threadsAfterFirst = CountThreadsOfProcess();
    // Starts at 1 because the first run is already done: 100 runs of 4 jobs give the 400 expected
    // below.
    for (int run = 1; run < 100; ++run)
        pool.Run(nullptr);
    EXPECT_EQ(jobs, 400);
    EXPECT_EQ(CountThreadsOfProcess(), threadsAfterFirst);
    EXPECT_EQ(CountWorkersOf("Test"), 0);
}

// Job 0 fails while jobs 1 to 3 are running, so Run has one real failure and three aborts to
// choose from. It must rethrow the failure, and the three others must have been told to stop.
TEST(ThreadPoolRun, FailingJobAbortsTheOthersAndItsTextIsRethrown)
{
    std::latch othersStarted(3);
    std::vector<std::atomic<bool>> sawAbort(4);
    FunctionPool pool("Test", 4, 4, [&](int job, TvkMultiLevelProgress* progress) {
        if (job == 0)
        {
            // Holds the failure back until the other three jobs have begun. Without it a job might
            // not have started when the failure comes, and its sawAbort would stay false.
            othersStarted.wait();
            throw TvkException(wxString::FromUTF8("磁盘已满"));
        }
        othersStarted.count_down();
        try
        {
            SpinUntilAborted(progress);
        }
        catch (const TvkAbort&)
        {
            sawAbort[job] = true;
            // The abort is passed on after it is noted, so that the pool sees these jobs end as
            // aborted and not as finished.
            throw;
        }
    });
    try
    {
        pool.Run(nullptr);
        FAIL() << "the failure was not rethrown";
    }
    catch (const TvkAbort&)
    {
        FAIL() << "the abort of the others hid the failure";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(MessageOf(e), "磁盘已满");
    }
    EXPECT_TRUE(sawAbort[1] && sawAbort[2] && sawAbort[3]);
}

// Job 1 throws its own exception in answer to the abort that job 0's failure causes. That fixes
// the order of the two: "second" cannot be thrown before "first" has taken effect.
TEST(ThreadPoolRun, OnlyTheFirstOfTwoFailuresIsRethrown)
{
    std::latch secondStarted(1);
    FunctionPool pool("Test", 2, 2, [&](int job, TvkMultiLevelProgress* progress) {
        if (job == 0)
        {
            // Makes sure that both jobs are running, so that there really is a second failure to
            // be dropped.
            secondStarted.wait();
            throw TvkException("first");
        }
        secondStarted.count_down();
        try
        {
            SpinUntilAborted(progress);
        }
        catch (const TvkAbort&)
        {
            throw TvkException("second");
        }
    });
    try
    {
        pool.Run(nullptr);
        FAIL() << "nothing rethrown";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(MessageOf(e), "first");
    }
}

// Eight jobs for four workers: each worker is held by its first job until the abort, so the other
// four jobs must never start. That is why started is expected to be 4 and not 8.
TEST(ThreadPoolRun, CancelAbortsTheJobsAndLeavesNoWorker)
{
    TvkMultiLevelProgress caller;
    caller.SetPumpMessages(false);
    std::latch allBusy(4);
    std::atomic<int> started{0};
    FunctionPool pool("Test", 4, 8, [&](int, TvkMultiLevelProgress* progress) {
        ++started;
        allBusy.count_down();
        // Cancel once every worker is busy, so that every one of them is aborted.
        if (allBusy.try_wait())
            caller.Abort();
        SpinUntilAborted(progress);
    });
    EXPECT_THROW(pool.Run(&caller), TvkAbort);
    EXPECT_EQ(started, 4);
    EXPECT_FALSE(pool.IsRunning());
    // Run must leave the caller's progress object with the one level it began with, even when it
    // leaves by an exception.
    EXPECT_EQ(caller.GetLevels().size(), 1u);
    EXPECT_EQ(CountWorkersOf("Test"), 0);
}

// How the first run of a reused pool ends once every worker holds a job.
struct FirstRunEnd
{
    const char* name;
    bool cancelled;
};

void PrintTo(const FirstRunEnd& c, std::ostream* os)
{
    *os << c.name;
}

class ThreadPoolReuse : public testing::TestWithParam<FirstRunEnd>
{
};

// The workers' system threads outlive the run: the next run of the pool gets them back, with
// nothing left of the cancel or the failure, and runs every job once.
TEST_P(ThreadPoolReuse, NextRunRunsEveryJobOnceOnTheSameThreads)
{
    // Used for the cancelled variant alone; the failing variant runs without a caller. The second
    // run gets a progress object of its own.
    TvkMultiLevelProgress caller;
    caller.SetPumpMessages(false);
    std::latch allBusy(4);
    std::atomic<bool> secondRun{false};
    std::mutex lock;
    std::set<std::uint32_t> firstThreads, secondThreads;
    std::vector<std::atomic<int>> runs(8);
    FunctionPool pool("Test", 4, 4, [&](int job, TvkMultiLevelProgress* progress) {
        const std::uint32_t thread = platform::CurrentThreadId();
        // The second run has to return before allBusy: that latch is used up by the first run, and
        // arriving at it again would count it below zero.
        if (secondRun)
        {
            ++runs[job];
            const std::scoped_lock held(lock);
            secondThreads.insert(thread);
            return;
        }
        {
            // The set is shared by the workers, so the insert needs the lock. The block ends
            // before the latch is waited on; a worker holding the lock there would keep the others
            // from arriving.
            const std::scoped_lock held(lock);
            firstThreads.insert(thread);
        }
        // Keeps each worker in its job until all four have one. No thread can then take two jobs,
        // which is what makes four different thread ids certain in the first run.
        allBusy.arrive_and_wait();
        if (!GetParam().cancelled)
            throw TvkException(wxString::FromUTF8("磁盘已满"));
        caller.Abort();
        SpinUntilAborted(progress);
    });
    if (GetParam().cancelled)
        EXPECT_THROW(pool.Run(&caller), TvkAbort);
    else
        EXPECT_THROW(pool.Run(nullptr), TvkException);
    // Set between the two runs, while no job is running, so that each job body sees one value from
    // start to end.
    secondRun = true;
    pool.SetJobCount(8);
    TvkMultiLevelProgress next;
    next.SetPumpMessages(false);
    EXPECT_NO_THROW(pool.Run(&next));
    for (const auto& count : runs)
        EXPECT_EQ(count, 1);
    EXPECT_EQ(firstThreads.size(), 4u);
    // Asks for a subset and not for equal sets: a quick worker may take several of the eight jobs,
    // so fewer than four threads may show up in the second run.
    for (const std::uint32_t thread : secondThreads)
        EXPECT_EQ(firstThreads.count(thread), 1u) << "thread " << thread << " is new";
    EXPECT_EQ(CountWorkersOf("Test"), 0);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(ThreadPool, ThreadPoolReuse,
                         testing::Values(FirstRunEnd{"cancelled", true}, FirstRunEnd{"failed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadPoolRun, CancelWakesJobsSleepingUntilAborted)
{
    TvkMultiLevelProgress caller;
    caller.SetPumpMessages(false);
    std::latch allAsleep(3);
    // Without the wake the jobs would sleep for an hour and the test would time out.
    FunctionPool pool("Test", 3, 3, [&](int, TvkMultiLevelProgress* progress) {
        allAsleep.count_down();
        if (allAsleep.try_wait())
            caller.Abort();
        // Returns without throwing when the abort arrives, so the check after it is what ends the
        // job. The job that cancels goes on to sleep as well, so an abort that comes before the
        // sleep has to end it just as one during the sleep does.
        progress->SleepUnlessAborted(std::chrono::hours(1));
        progress->CheckAbort(true);
    });
    EXPECT_THROW(pool.Run(&caller), TvkAbort);
    EXPECT_FALSE(pool.IsRunning());
}

// Expects the mean over all ten jobs: jobs 0 to 2 are finished and count 100 each, job 3 stands at
// 50 and job 4 at 20. That is (300 + 50 + 20) / 10 = 37.
TEST(ThreadPoolRun, TotalProgressCountsFinishedAndRunningJobs)
{
    std::latch reported(2), release(1);
    FunctionPool pool("Test", 2, 10, [&](int job, TvkMultiLevelProgress* progress) {
        // The other jobs return at once. Jobs 3 and 4 then hold both workers until the release, so
        // no later job can finish and change the total while it is read.
        if (job != 3 && job != 4)
            return;
        // The report lags one step: the second StepTo reports where the first ended.
        progress->Push();
        progress->StepTo(job == 3 ? 50 : 20);
        progress->StepTo(100);
        reported.count_down();
        release.wait();
        progress->Pop();
    });
    double total = -1;
    // Run blocks the test's own thread, so the total has to be read from another one. It is read
    // before the release and compared after the join, which makes the plain double enough.
    std::thread checker([&] {
        reported.wait();
        total = pool.GetTotalProgress();
        release.count_down();
    });
    pool.Run(nullptr);
    checker.join();
    EXPECT_DOUBLE_EQ(total, 37);
}

// The flag stays false, so nothing pauses here; the test compares pointers. Each of the four jobs
// must see the caller's own flag, and the pool must drop it after the run, since it belongs to the
// caller and may not live as long as the pool.
TEST(ThreadPoolRun, WorkersPauseWithTheCaller)
{
    std::atomic<bool> paused{false};
    TvkMultiLevelProgress caller;
    caller.SetPumpMessages(false);
    caller.SetPauseFlag(&paused);
    std::atomic<int> sameFlag{0};
    FunctionPool pool("Test", 2, 4, [&](int, TvkMultiLevelProgress* progress) {
        sameFlag += progress->GetPauseFlag() == &paused;
    });
    pool.Run(&caller);
    EXPECT_EQ(sameFlag, 4);
    EXPECT_EQ(pool.GetPauseFlag(), nullptr);
}

struct FailureCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each of them
    // just throws.
    void (*job)();
    bool expectAbort;
    // Compared for failures only: in the abort case the handler for TvkAbort does not look at the
    // text.
    const char* expectedMessage;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// One row for each kind of exception a job can end with. In the stray byte row, 0xFF can never
// occur in UTF-8, so it must come back as the replacement character U+FFFD, bytes EF BF BD, with
// the text around it kept. A thrown int carries no text and gets the general message.
const FailureCase kFailures[] = {
    {"tvk_exception", [] { throw TvkException(wxString::FromUTF8("文件损坏")); }, false, "文件损坏"},
    {"abort", [] { throw TvkAbort(); }, true, ""},
    {"out_of_memory", [] { throw std::bad_alloc(); }, false, "内存溢出"},
    {"standard_exception_utf8", [] { throw std::runtime_error("无法读取"); }, false, "无法读取"},
    {"standard_exception_stray_byte", [] { throw std::runtime_error("bad \xFF byte"); }, false,
     "bad \xEF\xBF\xBD byte"},
    {"unknown", [] { throw 7; }, false, "一个未知错误"},
    {"empty_tvk_exception", [] { throw TvkException(""); }, false, "一个未知错误"},
};

class ThreadPoolJobFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(ThreadPoolJobFailure, BecomesTheRunsException)
{
    FunctionPool pool("Test", 1, 1, [](int, TvkMultiLevelProgress*) { GetParam().job(); });
    try
    {
        pool.Run(nullptr);
        FAIL() << "nothing rethrown";
    }
    catch (const TvkAbort&)
    {
        EXPECT_TRUE(GetParam().expectAbort);
    }
    catch (const TvkException& e)
    {
        EXPECT_FALSE(GetParam().expectAbort);
        EXPECT_EQ(MessageOf(e), GetParam().expectedMessage);
    }
}

INSTANTIATE_TEST_SUITE_P(ThreadPool, ThreadPoolJobFailure, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The application's kind of target: an error record throws on the thread that logged it.
class ThrowingLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        // In wxWidgets a lower level is more severe, so this takes in errors and fatal errors.
        // Warnings and lesser records are dropped.
        if (level <= wxLOG_Error)
            throw TvkException(message);
    }
};

TEST(ThreadPoolRun, ErrorLoggedOnAWorkerFailsItsJob)
{
    wxInitializer wx; // tells the main thread from the workers
    ASSERT_TRUE(wx.IsOk());
    ThrowingLog target;
    // The target is a local object, so it has to be taken out again before the test returns.
    SetWorkerLogTarget(&target);
    FunctionPool pool("Test", 1, 1, [](int, TvkMultiLevelProgress*) { wxLogError(wxString::FromUTF8("磁盘已满")); });
    try
    {
        pool.Run(nullptr);
        // Does not return from the test as FAIL would, so the target is still reset below.
        ADD_FAILURE() << "the logged error did not fail the job";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(MessageOf(e), "磁盘已满");
    }
    SetWorkerLogTarget(nullptr);
}

// Stands in for the real processor count, so that the expected names do not depend on the machine.
int FourProcessors()
{
    return 4;
}

struct NamesCase
{
    const char* poolName;
    int threadCount;
    // The full names as the pool reports them; systemNames holds what the kernel keeps of each, in
    // the same order.
    std::vector<std::string> names;
    std::vector<std::string> systemNames; // cut to the kernel's 15 bytes
};

void PrintTo(const NamesCase& c, std::ostream* os)
{
    *os << c.poolName << " " << c.threadCount;
}

class ThreadPoolNames : public testing::TestWithParam<NamesCase>
{
};

TEST_P(ThreadPoolNames, OnePerProcessorNamedAfterThePool)
{
    // Needed while the threads are created, where the counts 0 and -1 are turned into one thread
    // per processor. It is reset before the first expectation so that other tests count real
    // processors again.
    SetProcessorCounter(&FourProcessors);
    FunctionPool pool(wxString::FromUTF8(GetParam().poolName), GetParam().threadCount, 0,
                      [](int, TvkMultiLevelProgress*) {});
    pool.CreateThreads();
    SetProcessorCounter(nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < pool.GetNumberOfThreads(); ++i)
        names.push_back(pool.GetThreadName(i).utf8_string());
    EXPECT_EQ(names, GetParam().names);
    const std::multiset<std::string> systemNames = ThreadNamesOfProcess();
    const std::multiset<std::string> expected(GetParam().systemNames.begin(), GetParam().systemNames.end());
    // Compares the count of each expected name and not the whole sets, because the process has
    // other threads too, such as the main one. The count also covers workers whose names become
    // equal when cut: both of "StitcherThreadp" must be there.
    for (const std::string& name : expected)
        EXPECT_EQ(systemNames.count(name), expected.count(name)) << name;
}

// "CornerFind" has 10 bytes and " (#0)" has 5, which is exactly the kernel's 15, so these names
// serve as system names uncut.
const std::vector<std::string> kCornerFindNames = {"CornerFind (#0)", "CornerFind (#1)", "CornerFind (#2)",
                                                   "CornerFind (#3)"};

// The cut must not split a character: "a" and four Chinese characters take 1 + 4 * 3 = 13 bytes,
// and a fifth would need 16, so the name ends after the fourth. The cases go without a name
// function, since pool names repeat and are not all ASCII.
INSTANTIATE_TEST_SUITE_P(
    ThreadPool, ThreadPoolNames,
    testing::Values(NamesCase{"CornerFind", 0, kCornerFindNames, kCornerFindNames},
                    NamesCase{"CornerFind", -1, kCornerFindNames, kCornerFindNames},
                    NamesCase{"StitcherThreadpool", 2, {"StitcherThreadpool (#0)", "StitcherThreadpool (#1)"},
                              {"StitcherThreadp", "StitcherThreadp"}},
                    NamesCase{"a缩略图缓存", 1, {"a缩略图缓存 (#0)"}, {"a缩略图缓"}}));

TEST(ThreadPoolThreads, CreateThreadsGrowsAndShrinks)
{
    FunctionPool pool("BatchBuilder", 1, 0, [](int, TvkMultiLevelProgress*) {});
    pool.CreateThreads(3);
    EXPECT_EQ(CountWorkersOf("BatchBuilder"), 3);
    // Taken with three workers alive. Threads that are parked later still count as threads of the
    // process, so a new set of three must not raise this number.
    const int threadsAtMost = CountThreadsOfProcess();
    pool.CreateThreads(1);
    EXPECT_EQ(pool.GetNumberOfThreads(), 1);
    EXPECT_EQ(pool.GetThreadName(0), "BatchBuilder (#0)");
    EXPECT_EQ(CountWorkersOf("BatchBuilder"), 1);
    pool.StopThreads();
    EXPECT_EQ(CountWorkersOf("BatchBuilder"), 0);
    // The ended workers' threads park for the next pool.
    pool.CreateThreads(3);
    EXPECT_EQ(CountWorkersOf("BatchBuilder"), 3);
    EXPECT_EQ(CountThreadsOfProcess(), threadsAtMost);
}

// A pool whose name the test changes while its workers run.
class RenamedPool : public FunctionPool
{
public:
    RenamedPool() : FunctionPool("Before", 2, 0, [](int, TvkMultiLevelProgress*) {}) {}
    void Rename(const wxString& name) { SetPoolName(name); }
};

// The names are read right after Rename, with no wait between, so the running threads must carry
// their new names by the time it returns.
TEST(ThreadPoolThreads, RenamingThePoolRenamesItsRunningWorkers)
{
    RenamedPool pool;
    pool.CreateThreads();
    pool.Rename("After");
    const std::multiset<std::string> names = ThreadNamesOfProcess();
    EXPECT_EQ(names.count("After (#0)"), 1u);
    EXPECT_EQ(names.count("After (#1)"), 1u);
    EXPECT_EQ(names.count("Before (#0)") + names.count("Before (#1)"), 0u);
}

// A background pool: the owner queues jobs and wakes the workers; nobody waits for them.
class QueuePool : public TvkThreadPool<int>
{
public:
    using Job = std::function<void(int job, TvkMultiLevelProgress* progress)>;

    // The threads are started in the body, when m_Job and m_Queue are already built: a worker may
    // call into both as soon as it runs.
    explicit QueuePool(Job job) : m_Job(std::move(job))
    {
        SetPoolName("Bitmapcollection");
        CreateThreads(2);
    }
    // The workers must end here and not in a base class destructor: by then m_Job and m_Queue
    // would be gone, and calls to GetNextJob and DoJob would no longer reach this class.
    ~QueuePool() override { StopThreads(); }

    void Queue(std::vector<int> jobs)
    {
        {
            // The lock covers the queue alone and is released before the wake, so that a woken
            // worker does not run straight into it.
            std::scoped_lock lock(m_PoolLock);
            m_Queue.insert(m_Queue.end(), jobs.begin(), jobs.end());
        }
        WakeAllThreads();
    }
    // Takes no lock itself although Queue changes the same deque under m_PoolLock, so it must be
    // called with that lock held. When the queue is empty, job is left untouched.
    void GetNextJob(int& job, bool* noMoreJobs) override
    {
        *noMoreJobs = m_Queue.empty();
        if (*noMoreJobs)
            return;
        job = m_Queue.front();
        m_Queue.pop_front();
    }
    void DoJob(const int& job, TvkMultiLevelProgress* progress) override { m_Job(job, progress); }

private:
    Job m_Job;
    std::deque<int> m_Queue;
};

TEST(ThreadPoolBackground, WokenTwiceThenDestroyedWhileAJobWaits)
{
    // Declared before the pool, so that the latches and counters the jobs use outlive its workers.
    // neverReleased is never counted down: job 3 can end by an abort and in no other way.
    std::latch firstBatch(2), secondBatch(2), neverReleased(1);
    std::vector<std::atomic<int>> runs(4);
    std::atomic<bool> lastSawAbort{false};
    auto pool = std::make_unique<QueuePool>([&](int job, TvkMultiLevelProgress* progress) {
        ++runs[job];
        if (job < 2)
        {
            firstBatch.count_down();
            return;
        }
        secondBatch.count_down();
        if (job == 3)
        {
            try
            {
                while (!neverReleased.try_wait())
                {
                    progress->CheckAbort(true);
                    std::this_thread::yield();
                }
            }
            catch (const TvkAbort&)
            {
                lastSawAbort = true;
                throw;
            }
        }
    });
    pool->Queue({0, 1});
    firstBatch.wait();
    pool->Queue({2, 3});
    // Both jobs of the second batch must have begun before the pool is destroyed; otherwise job 3
    // might still be queued and would have no abort to see.
    secondBatch.wait();
    // Destroying the pool aborts job 3 and waits for the workers, so the results can be read
    // directly afterwards.
    pool.reset();
    EXPECT_TRUE(lastSawAbort);
    for (int job = 0; job < 4; ++job)
        EXPECT_EQ(runs[job], 1) << "job " << job;
    EXPECT_EQ(CountWorkersOf("Bitmapcollection"), 0);
}

// Hands its worker one job, asked for while the test holds the request: the test can stop the
// worker between two jobs, when no job is running that the stop could abort.
class HeldRequestPool : public TvkThreadPoolBase
{
public:
    // The first request finds m_Requests at 0 and hands out the job, but not before the test lets
    // go of handOut; the second finds 1 and reports that there are no more. The worker signals
    // asked first, so the test knows it is inside the request.
    void JobFinished(TvkThreadPoolThread*, bool, const wxString&, bool* noMoreJobs, bool) override
    {
        *noMoreJobs = m_Requests++ > 0;
        if (*noMoreJobs)
            return;
        asked.count_down();
        handOut.wait();
    }
    void RunJob(TvkThreadPoolThread*, TvkMultiLevelProgress* progress) override
    {
        try
        {
            progress->CheckAbort(true);
        }
        catch (const TvkAbort&)
        {
            sawAbort = true;
            throw;
        }
        // Reached only if the check did not throw, that is, if the job did not notice the stop
        // request.
        ranToTheEnd = true;
    }

    std::latch asked{1};
    std::latch handOut{1};
    std::atomic<bool> sawAbort{false};
    std::atomic<bool> ranToTheEnd{false};

protected:
    void ShowStatusText(TvkMultiLevelProgress*, int&, int&) override {}

private:
    int m_Requests = 0; // the worker's own
};

// An owner stopping several pools asks them all before it waits for any: the request alone
// must end the jobs, which would otherwise sleep for a day.
TEST(ThreadPoolBackground, RequestStopEndsTheJobsBeforeAnyWorkerIsWaitedFor)
{
    std::latch asleep(2), aborted(2);
    QueuePool pool([&](int, TvkMultiLevelProgress* progress) {
        asleep.count_down();
        progress->SleepUnlessAborted(std::chrono::hours(24));
        try
        {
            progress->CheckAbort(true);
        }
        catch (const TvkAbort&)
        {
            aborted.count_down();
            throw;
        }
    });
    pool.Queue({1, 2});
    asleep.wait();
    pool.RequestStop();
    // Comes before StopThreads on purpose: if the jobs were aborted only there, this wait would
    // never end.
    aborted.wait();
    pool.StopThreads();
    EXPECT_EQ(pool.GetNumberOfThreads(), 0);
}

// A background pool's job may wait a long time for its abort check (a rescan pausing a
// second between scans); one handed out after the stop was asked for must still see it.
TEST(ThreadPoolBackground, JobHandedOutAfterTheStopRequestIsAborted)
{
    // Declared before the worker, which uses it until it has shut down.
    HeldRequestPool pool;
    TvkThreadPoolThread worker(&pool, 0, "Held");
    worker.Wake();
    pool.asked.wait();
    // Must return without waiting for the worker, which is still held inside its request until the
    // next line.
    worker.RequestStop();
    pool.handOut.count_down();
    worker.Shutdown();
    EXPECT_FALSE(pool.ranToTheEnd);
}

struct ActiveJobCase
{
    const char* name;
    // The way of starting that must be refused; both are tried on a pool whose worker is in the
    // middle of a job.
    void (*start)(FunctionPool& pool);
    const char* expectedMessage;
};

void PrintTo(const ActiveJobCase& c, std::ostream* os)
{
    *os << c.name;
}

// The expected text holds the source name, line number and condition of the failed assertion, so
// it has to match what the pool reports to the letter.
const ActiveJobCase kActiveJobCases[] = {
    {"run", [](FunctionPool& pool) { pool.Run(nullptr); },
     "声明失败: components\\TvkMultiLevelProgress\\TvkThreadPool，行 215:\nm_ActiveThreadIndexes.size() == 0"},
    {"run_in_calling_thread", [](FunctionPool& pool) { pool.RunInCallingThread(nullptr); },
     "声明失败: components\\TvkMultiLevelProgress\\TvkThreadPool，行 304:\nm_ActiveThreadIndexes.size() == 0"},
};

class ThreadPoolWithActiveJob : public testing::TestWithParam<ActiveJobCase>
{
};

TEST_P(ThreadPoolWithActiveJob, RefusesToStart)
{
    std::latch started(1), release(1);
    FunctionPool pool("Test", 1, 1, [&](int, TvkMultiLevelProgress*) {
        // Lets the job body be entered again without counting the latch below zero.
        if (!started.try_wait())
            started.count_down();
        release.wait();
    });
    pool.CreateThreads();
    pool.WakeAllThreads();
    started.wait();
    try
    {
        GetParam().start(pool);
        // Must not return from the test: the release below would be skipped, and the worker would
        // stay in its job while the pool is being destroyed.
        ADD_FAILURE() << "started with a job active";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(MessageOf(e), GetParam().expectedMessage);
    }
    release.count_down();
}

INSTANTIATE_TEST_SUITE_P(ThreadPool, ThreadPoolWithActiveJob, testing::ValuesIn(kActiveJobCases),
                         [](const auto& info) { return std::string(info.param.name); });
}
