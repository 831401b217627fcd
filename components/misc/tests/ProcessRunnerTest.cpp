// The process runner: exit codes, output collection, cancellation, arguments and detached starts.
#include "ThrownMessage.h"
#include "TbqProcessRunnerV2.h"
#include "FileTestSupport.h"
#include "Tvk64BitMemoryStream.h"
#include "TvkProgressReceiver.h"
#include "PosixProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace
{
// A progress object that records its steps and cancels at a chosen step.
class RecordingProgress : public TvkProgressReceiver
{
public:
    // The default of -1 can't equal a count of steps, so such a progress records without
    // cancelling.
    explicit RecordingProgress(int abortAtStep = -1) : m_AbortAtStep(abortAtStep) {}

    void Push() override { ++depth; }
    void Pop() override { --depth; }
    void StepTo(double percent) override
    {
        // Recorded before the check, so a cancel at step 3 leaves three entries and throws from
        // the third call.
        steps.push_back(percent);
        if (static_cast<int>(steps.size()) == m_AbortAtStep)
            throw TvkAbort();
    }
    // Only counts, so that WaitForExitStopsAfterMaximumPolls can tell how often it was asked.
    void CheckAbort(bool) override { ++abortChecks; }

    int depth = 0;
    int abortChecks = 0;
    std::vector<double> steps;

private:
    int m_AbortAtStep;
};

// A clock that moves 20 s, one half-life, at every reading.
std::int64_t g_FakeNow = 0;
// Returns the time before moving it on: readings after a reset give 0, 20000, 40000 ms. The first
// can so serve as the start, and each later one lies a further half-life on.
std::int64_t HalfLifeClock()
{
    const std::int64_t now = g_FakeNow;
    g_FakeNow += 20000;
    return now;
}

// Collects the pids that background reaping has finished with.
struct ReapRecord
{
    // Guards reaped, which the hook fills while a test waits in WaitForReap.
    std::mutex lock;
    std::condition_variable changed;
    std::set<pid_t> reaped;
};

// A local static is built once, on first use, even with several threads, and lasts until the
// program exits, so the hook can reach it independently of a fixture's lifetime.
ReapRecord& Reaps()
{
    static ReapRecord record;
    return record;
}

void RecordReap(pid_t pid)
{
    std::lock_guard<std::mutex> hold(Reaps().lock);
    Reaps().reaped.insert(pid);
    Reaps().changed.notify_all();
}

// The hook is one setting for the whole process, so it is installed for each test that uses this
// fixture and taken out afterwards.
class ReapHookFixture : public testing::Test
{
protected:
    void SetUp() override { platform::SetBackgroundReapHook(RecordReap); }
    void TearDown() override { platform::SetBackgroundReapHook(nullptr); }

    // Waits for the next background reap, returning its pid.
    static pid_t WaitForReap()
    {
        // The condition is tested before sleeping, so a reap recorded before this call is not
        // missed. The pid is taken out of the set, which keeps it from satisfying the next wait.
        // With several pids present the lowest comes first, not the oldest.
        std::unique_lock<std::mutex> hold(Reaps().lock);
        Reaps().changed.wait(hold, [] { return !Reaps().reaped.empty(); });
        const pid_t pid = *Reaps().reaped.begin();
        Reaps().reaped.erase(Reaps().reaped.begin());
        return pid;
    }
};

// waitpid fails with ECHILD once the pid is no longer a child of this process. For a running child
// it returns 0, so the answer is false. For an unreaped dead child it returns the pid, so the
// answer is false as well, but that very call reaps it and a second one would say true.
bool IsReaped(pid_t pid)
{
    int status;
    return waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

// The script travels as one argument, so its quotes and spaces reach sh unchanged. Words appended
// after it become $0, $1 and so on for the script.
std::vector<wxString> Shell(const char* script)
{
    return {"sh", "-c", wxString::FromUTF8(script)};
}

// One whole run with a fresh runner: start, collect, close. Tests that need the runner afterwards,
// or its pid before, do these steps themselves.
int RunCollecting(const std::vector<wxString>& arguments, wxString* out, wxString* err, TvkProgressReceiver* progress = nullptr,
        int limit = 0)
{
    TbqProcessRunnerV2 runner;
    runner.Start(arguments);
    const int code = runner.CollectOutput(progress, out, err, limit, wxConvUTF8);
    runner.CloseNoThrow();
    return code;
}

// The temporary stream closes at the end of its statement, so the file is complete and no longer
// open for writing when a test executes it. Linux refuses to execute a file that is open for
// writing.
void WriteScript(const std::string& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(ProcessRunner, ExitCodeWithEmptyOutputsAndHalfLifeProgress)
{
    // The clock is a global, so it goes back to 0 to make the run independent of earlier readings.
    g_FakeNow = 0;
    RecordingProgress progress;
    TbqProcessRunnerV2 runner;
    runner.SetClock(HalfLifeClock);
    runner.Start(Shell("exit 3"));
    // Filled beforehand to show that empty output clears the strings instead of leaving them as
    // they were.
    wxString out = "x";
    wxString err = "y";
    EXPECT_EQ(runner.CollectOutput(&progress, &out, &err, 0, wxConvUTF8), 3);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(progress.depth, 0) << "the level opened is closed again";
    ASSERT_FALSE(progress.steps.empty());
    // With one half-life per reading the steps must be 50, 75, 87.5 and so on: each halves what is
    // left and none reaches 100. Their number depends on how long the child takes, so only the
    // values are checked.
    for (std::size_t i = 0; i < progress.steps.size(); ++i)
        EXPECT_DOUBLE_EQ(progress.steps[i], 100.0 * (1.0 - std::pow(0.5, static_cast<double>(i + 1))));
    // The exit code can still be asked for after the collection, as long as the runner is not
    // closed.
    int code = 0;
    EXPECT_TRUE(runner.CheckExitCode(&code));
    EXPECT_EQ(code, 3);
    runner.CloseNoThrow();
}

// The shell sends the signal to itself, $$ being its own pid. SIGTERM is 15, so the code is 143,
// the same number a shell reports for such a death.
TEST(ProcessRunner, SignalDeathGivesOneHundredTwentyEightPlusSignal)
{
    wxString out;
    wxString err;
    EXPECT_EQ(RunCollecting(Shell("kill -TERM $$"), &out, &err), 128 + SIGTERM);
}

// The order is checked within each stream only; "err" was written between the two output lines,
// but separate pipes don't preserve that.
TEST(ProcessRunner, BothStreamsAreCollected)
{
    wxString out;
    wxString err;
    EXPECT_EQ(RunCollecting(Shell("echo out; echo err >&2; echo more"), &out, &err), 0);
    EXPECT_EQ(out, "out\nmore\n");
    EXPECT_EQ(err, "err\n");
}

TEST(ProcessRunner, LimitKeepsWholePiecesAndDrainsTheRest)
{
    wxString out;
    wxString err;
    // Exit code 0 shows that the child could write all 250000 bytes though not all were kept. The
    // piece that reaches the limit is kept whole, so the length may exceed 150000 but has to stay
    // below the full amount.
    EXPECT_EQ(RunCollecting({"head", "-c", "250000", "/dev/zero"}, &out, &err, nullptr, 150000), 0);
    EXPECT_GE(out.length(), 150000u);
    EXPECT_LT(out.length(), 250000u);
}

TEST(ProcessRunner, WaitingForOutputDrainsErrorsForCollectOutput)
{
    // More errors than a pipe holds come first: unread, the child would never write its output.
    TbqProcessRunnerV2 runner;
    // Writes 6 bytes of "first" with its newline and then 300000 letters e to the error pipe,
    // 300006 in all, before the single line of output.
    runner.Start(Shell("echo first >&2; head -c 300000 /dev/zero | tr '\\0' e >&2; echo out"));
    std::string output;
    int waits = 0;
    // The bound on waits turns a runner that makes no progress into a failed test instead of an
    // endless loop.
    for (bool ended = false; !ended && waits < 20000;)
    {
        char buffer[16];
        const int got = runner.ReadPipe(sizeof buffer, buffer, false, ended);
        output.append(buffer, static_cast<std::size_t>(got));
        // Nothing read without the end being reached means the pipe is only empty for now. Waiting
        // just in that case avoids a busy loop, and it is during these waits that the errors must
        // be drained.
        if (got == 0 && !ended)
        {
            runner.WaitForStdOut();
            ++waits;
        }
    }
    EXPECT_EQ(output, "out\n");
    wxString err;
    // The cast selects the form that takes a string for the output; a plain nullptr would fit the
    // stream form too.
    EXPECT_EQ(runner.CollectOutput(nullptr, static_cast<wxString*>(nullptr), &err, 100000, wxConvUTF8), 0);
    // What the waits read comes first and counts towards the limit.
    EXPECT_TRUE(err.StartsWith("first\neee")) << err.Left(20);
    // Fewer than all 300006 bytes shows that the limit also held for what came in during the
    // waits.
    EXPECT_GE(err.length(), 100000u);
    EXPECT_LT(err.length(), 300006u);
    runner.CloseNoThrow();
}

TEST(ProcessRunner, SinkReceivesKeptPiecesAsTheyArrive)
{
    Tvk64BitMemoryStream sink;
    wxString err;
    TbqProcessRunnerV2 runner;
    // As in the string test, the last piece kept may run over the limit, so the size is checked as
    // a range.
    runner.Start({"head", "-c", "250000", "/dev/zero"});
    EXPECT_EQ(runner.CollectOutput(nullptr, &sink, &err, 150000, wxConvUTF8), 0);
    EXPECT_GE(sink.GetSize(), 150000);
    EXPECT_LT(sink.GetSize(), 250000);
    runner.CloseNoThrow();

    // The same runner is used again, which works because it was closed after the first run.
    runner.Start(Shell("printf abc; exit 5"));
    EXPECT_EQ(runner.CollectOutput(nullptr), 5) << "the draining form keeps nothing but the exit code";
    runner.CloseNoThrow();
}

TEST(ProcessRunner, CancelKillsAndReapsTheChild)
{
    // Throws from the third progress step, long before the 30 s sleep would end by itself.
    RecordingProgress progress(3);
    TbqProcessRunnerV2 runner;
    runner.Start({"sleep", "30"});
    // Noted before the cancel, so that the reaping can be checked by pid afterwards.
    const pid_t pid = runner.GetProcessId();
    wxString out;
    wxString err;
    EXPECT_THROW(runner.CollectOutput(&progress, &out, &err, 0, wxConvUTF8), TvkAbort);
    // The level pushed on the progress must be popped even when the collection is left by an
    // exception.
    EXPECT_EQ(progress.depth, 0);
    EXPECT_TRUE(IsReaped(pid));
    int code = 0;
    // After a cancel the runner still answers, and gives -1 in place of an exit code from the
    // child.
    EXPECT_TRUE(runner.CheckExitCode(&code));
    EXPECT_EQ(code, -1);
    runner.CloseNoThrow();
}

// A sink that cancels the collection once the first whole line has arrived.
class CancelAfterFirstLine : public Tvk64BitStream
{
public:
    // The line may come in several pieces, so they are gathered first and the whole is searched.
    // The exception leaves through CollectOutput, which makes this a cancel from the sink and not
    // from the progress.
    int Write(const void* buffer, int count) override
    {
        line.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        if (line.find('\n') != std::string::npos)
            throw TvkAbort();
        return count;
    }

    // Still readable after the throw; the tests take the worker's pid or the expected text from
    // it.
    std::string line;
};

// Each script starts a worker that holds the output pipe and prints its pid; the shell
// waits for it, or ends at once and leaves it behind.
class CancelTest : public testing::TestWithParam<const char*>
{
protected:
    // The worker, orphaned when its shell dies, comes to this process, which can then wait for it.
    void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    // Off again, so that orphans of later tests don't come to this process.
    void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// The cancel comes when the worker's pid has arrived, so the worker is known to be running by
// then. It is a grandchild of this process, which means that killing the shell alone would leave
// it asleep.
TEST_P(CancelTest, AlsoEndsWhatTheChildStarted)
{
    CancelAfterFirstLine sink;
    wxString err;
    TbqProcessRunnerV2 runner;
    runner.Start(Shell(GetParam()));
    EXPECT_THROW(runner.CollectOutput(nullptr, &sink, &err, 0, wxConvUTF8), TvkAbort);
    runner.CloseNoThrow();
    // atoi stops at the newline, so "4711\n" gives 4711.
    const pid_t worker = static_cast<pid_t>(std::atoi(sink.line.c_str()));
    // Must stop the test here: waitpid takes 0 or a negative number as a group or as any child.
    ASSERT_GT(worker, 0) << sink.line;
    int status = 0;
    // Blocks until the worker ends. One that survived the cancel would finish its 20 s sleep and
    // exit normally, and the next check would then fail.
    EXPECT_EQ(waitpid(worker, &status, 0), worker);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the worker ran on after the cancel";
}

// In the second script the shell is gone at once, but the worker still holds the output pipe, so
// the collection goes on and can be cancelled. The names follow the order of the two values.
INSTANTIATE_TEST_SUITE_P(ProcessRunner, CancelTest, testing::Values("sleep 20 & echo $!; wait", "sleep 20 & echo $!"),
                         [](const auto& info) { return std::string(info.index == 0 ? "shell_waits" : "shell_ends"); });

TEST(ProcessRunner, CancelKillsAChildThatLeftItsOwnGroup)
{
    // The child moves into this process's group, so its own group is left empty.
    CancelAfterFirstLine sink;
    wxString err;
    TbqProcessRunnerV2 runner;
    // $| turns off perl's buffering, so "moved" is sent at once, and it is printed only after the
    // change of group has succeeded. The cancel therefore can't come before the move. Signalling
    // just the child's original group would miss it.
    runner.Start({"perl", "-e", "$|=1; setpgrp(0, getpgrp(getppid())) or die; print \"moved\\n\"; sleep 20"});
    const pid_t pid = runner.GetProcessId();
    EXPECT_THROW(runner.CollectOutput(nullptr, &sink, &err, 0, wxConvUTF8), TvkAbort);
    EXPECT_EQ(sink.line, "moved\n") << err;
    EXPECT_TRUE(IsReaped(pid)) << "the child ran on after the cancel";
    // Reached with a child that still runs only when the check above has failed; it is then ended
    // here instead of sleeping on for 20 s.
    if (!IsReaped(pid))
        kill(pid, SIGKILL);
    runner.CloseNoThrow();
}

TEST(ProcessRunner, InheritedIgnoredChildSignalStillGivesTheExitCode)
{
    // An ignored SIGCHLD survives exec: this child stands for a program started that way.
    const pid_t child = fork();
    if (child == 0)
    {
        // While SIGCHLD is ignored the kernel reaps children by itself and waitpid has no status
        // to give, so the runner has to undo this to learn the 3.
        signal(SIGCHLD, SIG_IGN);
        try
        {
            // _exit ends the fork without running the exit handlers or flushing the buffers it
            // copied from the test program. The result goes back as a status: 0 for the right
            // code, 1 for a wrong one, 2 for an exception.
            _exit(RunCollecting(Shell("exit 3"), nullptr, nullptr) == 3 ? 0 : 1);
        }
        catch (...)
        {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Does nothing on purpose: the test only compares its address to see whether the handler is still
// installed.
void NoteChildSignal(int)
{
}

TEST(ProcessRunner, OwnChildSignalHandlerStaysWhenItsNoWaitFlagGoes)
{
    // A handler installed with SA_NOCLDWAIT also has the kernel reap the children: the
    // flag must go for the exit code, the program's handler must not.
    const pid_t child = fork();
    if (child == 0)
    {
        // Set up in a fork, as in the test before, so the handler and flag don't reach the other
        // tests.
        struct sigaction own{};
        own.sa_handler = NoteChildSignal;
        own.sa_flags = SA_NOCLDWAIT;
        sigemptyset(&own.sa_mask);
        sigaction(SIGCHLD, &own, nullptr);
        int code = -1;
        try
        {
            code = RunCollecting(Shell("exit 3"), nullptr, nullptr);
        }
        catch (...)
        {
            _exit(2);
        }
        struct sigaction now{};
        // With no new action given, sigaction only reports the current one.
        sigaction(SIGCHLD, nullptr, &now);
        // The first failed check decides the status, so a wrong exit code hides a dropped handler,
        // and that hides a kept flag.
        _exit(code != 3 ? 3 : now.sa_handler != NoteChildSignal ? 4 : (now.sa_flags & SA_NOCLDWAIT) ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: run failed, 3: wrong exit code, 4: handler dropped, 5: flag kept";
}

TEST(ProcessRunner, KillGivesTheExitCodeAskedFor)
{
    TbqProcessRunnerV2 runner;
    runner.Start({"sleep", "30"});
    // Without a place for the code this only asks whether the child has ended; false means it is
    // still running.
    EXPECT_FALSE(runner.CheckExitCode(nullptr));
    // The 7 can't come from sleep itself, so it must be the value passed here, not one derived
    // from how the child died.
    runner.Kill(7, nullptr);
    int code = 0;
    EXPECT_TRUE(runner.CheckExitCode(&code));
    EXPECT_EQ(code, 7);
    runner.CloseNoThrow();
}

TEST(ProcessRunner, WaitForExitStopsAfterMaximumPolls)
{
    RecordingProgress progress;
    TbqProcessRunnerV2 runner;
    runner.Start({"sleep", "30"});
    // Returns with the child still asleep. The progress is asked once between polls and not after
    // the last, so three polls give two checks.
    runner.WaitForExit(&progress, 3);
    EXPECT_FALSE(runner.CheckExitCode(nullptr));
    EXPECT_EQ(progress.abortChecks, 2);
    const pid_t pid = runner.GetProcessId();
    // The child still has most of its 30 s to go, so closing must both end and reap it. Its pid is
    // read before, while the runner still holds the process.
    runner.Close(nullptr, true);
    EXPECT_TRUE(IsReaped(pid));
}

TEST(ProcessRunner, ArgumentsArriveByteExact)
{
    // Covers what a shell would split, expand or run, together with an empty argument, a newline
    // and letters outside ASCII.
    const std::vector<wxString> tricky = {
        "a b", "\"quoted\"", "'single'", "$HOME", "*", "a\nb", "", wxString::FromUTF8("é中"),
        "back\\slash", "`id`", ";rm -rf x", "--flag", "tab\there"};
    // Each argument is printed with a NUL after it. No argument can contain one, so the empty one
    // and the one with a newline stay distinguishable.
    std::vector<wxString> arguments = Shell("printf '%s\\0' \"$@\"");
    // The first word after the script becomes $0, which "$@" leaves out. Without this filler "a b"
    // would be lost.
    arguments.push_back("sh");
    arguments.insert(arguments.end(), tricky.begin(), tricky.end());
    TbqProcessRunnerV2 runner;
    runner.Start(arguments);
    Tvk64BitMemoryStream sink;
    wxString err;
    ASSERT_EQ(runner.CollectOutput(nullptr, &sink, &err, 0, wxConvUTF8), 0) << err;
    runner.CloseNoThrow();
    std::string bytes(static_cast<std::size_t>(sink.GetSize()), '\0');
    // Writing left the position at the end, so it goes back to the start before reading.
    sink.Seek(0, 0);
    sink.Read(bytes.data(), static_cast<int>(bytes.size()));
    std::string expected;
    for (const wxString& argument : tricky)
        expected += argument.utf8_string() + '\0';
    EXPECT_EQ(bytes, expected);
}

struct MissingProgramCase
{
    // Becomes part of the test's name, where only letters, digits and underscores are allowed.
    const char* name;
    const char* program;
};

class MissingProgramTest : public testing::TestWithParam<MissingProgramCase>
{
};

// A program that can't be executed must show as an exception from Start, not as an exit code. The
// message joins the arguments with plain spaces and adds no quotes, so "a b" and "c" read as a b
// c.
TEST_P(MissingProgramTest, ThrowsStartFailureWithTheArguments)
{
    TbqProcessRunnerV2 runner;
    const std::string program = GetParam().program;
    EXPECT_EQ(MessageOf([&] { runner.Start({wxString::FromUTF8(program), "a b", "c"}); }),
              "未能开始处理。\n错误: No such file or directory 0x2\n命令行: " + program + " a b c");
    runner.Start(Shell("exit 0"));
    EXPECT_EQ(runner.CollectOutput(nullptr), 0) << "a failed start leaves the runner usable";
    runner.CloseNoThrow();
}

INSTANTIATE_TEST_SUITE_P(ProcessRunner, MissingProgramTest,
                         testing::Values(MissingProgramCase{"path", "/nonexistent/orvex-no-such-program"},
                                         MissingProgramCase{"bare_name", "orvex-no-such-program"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessRunner, StartTwiceFailsUntilClosed)
{
    TbqProcessRunnerV2 runner;
    runner.Start(Shell("exit 0"));
    // It doesn't matter whether the first child has already ended: the runner counts as occupied
    // until it is closed.
    EXPECT_EQ(MessageOf([&] { runner.Start(Shell("exit 0")); }),
              "声明失败: components\\misc\\TbqProcessRunnerV2，行 116:\n!m_ProcessHandle");
    runner.CollectOutput(nullptr);
    runner.Close(nullptr, false);
    runner.Start(Shell("exit 4"));
    EXPECT_EQ(runner.CollectOutput(nullptr), 4);
    runner.CloseNoThrow();
}

// One case for each operation called without a start; the messages are compared in full, including
// the condition that failed.
TEST(ProcessRunner, OperationsWithoutProcessFailTheirAssertions)
{
    TbqProcessRunnerV2 runner;
    char byte;
    bool ended;
    EXPECT_EQ(MessageOf([&] { runner.CheckExitCode(nullptr); }),
              "声明失败: components\\misc\\TbqProcessRunnerV2，行 541:\nm_ProcessHandle");
    EXPECT_EQ(MessageOf([&] { runner.Terminate(1); }),
              "声明失败: components\\misc\\TbqProcessRunnerV2，行 562:\nm_ProcessHandle");
    EXPECT_EQ(MessageOf([&] { runner.CollectOutput(nullptr); }),
              "声明失败: components\\misc\\TbqProcessRunnerV2，行 249:\nm_ProcessHandle");
    EXPECT_EQ(MessageOf([&] { runner.ReadPipe(1, &byte, false, ended); }),
              "声明失败: components\\misc\\TbqProcessRunnerV2，行 475:\nm_ProcessStdOutReadPipe != NULL");
}

// Output conversion: only a sequence cut off at the end is dropped.
struct CombineCase
{
    const char* name;
    // The bytes as they came from the pipe, one entry for each read, so a letter may be spread
    // over two.
    std::vector<std::string> pieces;
    wxString expected;
};

// For valid UTF-8 only, since wxString::FromUTF8 gives an empty string for anything else. The
// table therefore spells replacement characters out as their own valid bytes.
wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

// EF BF BD is the replacement character U+FFFD. C3 A9 is é, so a lone C3 at the end is a cut
// letter and is dropped, while C3 and A9 in two pieces still join. E2 82 lacks its third byte: at
// the end it is dropped, but before "a" it can't be completed any more and gives one replacement.
// Bytes that can't start or continue a letter give one each, so C0 AF gives two and ED A0 80
// three. Literals are split before "b" and "a" because the hex escape would take those letters in.
const CombineCase kCombines[] = {
    {"ascii", {"abc", "def"}, "abcdef"},
    {"final_letter_kept", {"ab\xC3\xA9"}, Utf8("abé")},
    {"cut_letter_dropped", {"ab\xC3"}, "ab"},
    {"cut_three_byte_dropped", {"ab\xE2\x82"}, "ab"},
    {"letter_split_across_pieces", {"ab\xC3", "\xA9"}, Utf8("abé")},
    {"piece_of_cut_bytes_only", {"ab", "\xE2\x82"}, "ab"},
    {"invalid_bytes_replaced", {"a\xFF" "b"}, Utf8("a\xEF\xBF\xBD" "b")},
    {"only_invalid", {"\xFF"}, Utf8("\xEF\xBF\xBD")},
    {"overlong_replaced", {"\xC0\xAF"}, Utf8("\xEF\xBF\xBD\xEF\xBF\xBD")},
    {"surrogate_bytes_replaced", {"\xED\xA0\x80"}, Utf8("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")},
    {"cut_then_ascii_replaced", {"\xE2\x82" "a"}, Utf8("\xEF\xBF\xBD" "a")},
    {"four_bytes", {"\xF0\x9F\x98\x80"}, Utf8("\xF0\x9F\x98\x80")},
    {"nothing", {}, ""},
};

class CombineOutputTest : public testing::TestWithParam<CombineCase>
{
};

TEST_P(CombineOutputTest, KeepsEverythingButACutTail)
{
    std::vector<TbqOutputPiece> pieces;
    for (const std::string& bytes : GetParam().pieces)
    {
        TbqOutputPiece piece;
        // Five bytes longer than the content, so a conversion that used the buffer's size instead
        // of count would give extra characters.
        piece.bytes.Resize(static_cast<std::int32_t>(bytes.size()) + 5);
        std::copy(bytes.begin(), bytes.end(), piece.bytes.Data());
        piece.count = static_cast<int>(bytes.size());
        pieces.push_back(piece);
    }
    EXPECT_EQ(CombineOutputPieces(pieces, wxConvUTF8), GetParam().expected);
    // The pieces are used up by the conversion.
    EXPECT_TRUE(pieces.empty());
}

INSTANTIATE_TEST_SUITE_P(ProcessRunner, CombineOutputTest, testing::ValuesIn(kCombines),
                         [](const auto& info) { return std::string(info.param.name); });

// E9 is é in ISO 8859-1, but in UTF-8 it would start a three-byte letter. Were the rule for cut
// tails applied here, it would be dropped.
TEST(ProcessRunner, OtherConversionsDecodeTheirOwnBytes)
{
    TbqOutputPiece piece;
    piece.bytes.Resize(2);
    piece.bytes[0] = 'a';
    piece.bytes[1] = 0xE9;
    piece.count = 2;
    std::vector<TbqOutputPiece> pieces = {piece};
    EXPECT_EQ(CombineOutputPieces(pieces, wxConvISO8859_1), Utf8("aé"));
}

TEST(ProcessRunner, OutputEndingInALetterKeepsIt)
{
    wxString out;
    wxString err;
    // The octal escapes are C3 A9, so the output ends exactly with a complete two-byte letter.
    EXPECT_EQ(RunCollecting(Shell("printf 'caf\\303\\251'"), &out, &err), 0);
    EXPECT_EQ(out, Utf8("café"));
}

using DetachedProcess = ReapHookFixture;

// The pid comes from the reap hook, and by then no zombie may remain under it.
TEST_F(DetachedProcess, LeavesNoZombie)
{
    RunDetached(Shell("exit 0"));
    const pid_t pid = WaitForReap();
    EXPECT_TRUE(IsReaped(pid));
}

TEST_F(DetachedProcess, ViewerGetsProgramAndFileAsTwoArguments)
{
    TemporaryFolder folder;
    const std::string viewer = folder.Native("my viewer.sh");
    // Writes the number of arguments and the first one to a file in the script's own folder, found
    // through $0.
    WriteScript(viewer, "printf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.txt\"\n");
    // Passed through a shell unquoted, this name would be split at its spaces and lose its quotes
    // and $x.
    const std::string file = folder.Native("a b \"c\" $x.jpg");
    OpenWithViewer(wxString::FromUTF8(viewer), wxString::FromUTF8(file));
    // Once the script has been reaped its file is complete; reading earlier could find it missing
    // or half written.
    WaitForReap();
    EXPECT_EQ(ReadBytes(folder.Native("args.txt")), "1\n" + file + "\n");
}

TEST_F(DetachedProcess, NoViewerProgramMeansXdgOpen)
{
    TemporaryFolder folder;
    WriteScript(folder.Native("xdg-open"), "printf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.txt\"\n");
    // Copied to a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // The folder comes first, so its script wins over an installed xdg-open; the old entries stay
    // because the script needs dirname.
    setenv("PATH", (folder.Native() + ":" + oldPath).c_str(), 1);
    OpenWithViewer("", "/tmp/pano 1.jpg");
    setenv("PATH", oldPath.c_str(), 1);
    WaitForReap();
    EXPECT_EQ(ReadBytes(folder.Native("args.txt")), "1\n/tmp/pano 1.jpg\n");
}

TEST(ProcessRunner, MissingXdgOpenNamesTheFile)
{
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // A folder that doesn't exist, so xdg-open can't be found even where it is installed.
    // MessageOf catches the failure, so PATH is put back before the check.
    setenv("PATH", "/nonexistent-orvex", 1);
    const std::string message = MessageOf([] { OpenWithViewer("", "/tmp/p.jpg"); });
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(message, "ShellExecute failed:\n/tmp/p.jpg: No such file or directory 0x2");
}

TEST(ProcessRunner, WorkingFolderIsTheChildsAndLeavesOursAlone)
{
    TemporaryFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    // An empty working folder means the child starts in ours.
    const struct
    {
        wxString workingFolder;
        std::string expected;
    } cases[] = {{folder.Path(), folder.Native()}, {wxString(), before.string()}};
    for (const auto& c : cases)
    {
        TbqProcessRunnerV2 runner;
        runner.Start({"pwd", "-P"}, false, c.workingFolder);
        wxString out;
        EXPECT_EQ(runner.CollectOutput(nullptr, &out, nullptr, 0, wxConvUTF8), 0);
        runner.CloseNoThrow();
        // pwd -P prints the path with symbolic links resolved, so the expected one is resolved the
        // same way.
        EXPECT_EQ(out.utf8_string(), std::filesystem::canonical(c.expected).string() + "\n") << c.expected;
        EXPECT_EQ(std::filesystem::current_path(), before);
    }
}

TEST(ProcessRunner, MissingWorkingFolderIsAStartFailure)
{
    TbqProcessRunnerV2 runner;
    // The error is the same as for a missing program, and the command line in the message doesn't
    // name the folder.
    EXPECT_EQ(MessageOf([&] { runner.Start({"pwd"}, false, "/nonexistent/orvex-folder"); }),
              "未能开始处理。\n错误: No such file or directory 0x2\n命令行: pwd");
}
}

namespace
{
// A configured program path is checked against this process's folder, so a relative one must
// start the same program whatever folder the child works in.
TEST(ProcessRunner, RelativeProgramPathIsOursNotTheWorkingFolders)
{
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path program = std::filesystem::relative(oracle::FindOnPath("pwd"), before);
    // A name without a slash would be looked up on PATH and would start from anywhere, proving
    // nothing.
    ASSERT_NE(program.string().find('/'), std::string::npos) << program;
    TemporaryFolder folder;
    // Deeper than our own folder, so the relative path cannot climb back to the program there.
    std::filesystem::path deep = folder.Native();
    // One level for each part of our path, the root included: for /a/b that is three, while the
    // relative program path climbs only two. Resolved from the deep folder it would end inside the
    // temporary one, where there is no such program.
    for ([[maybe_unused]] const auto& part : before)
        deep /= "d";
    std::filesystem::create_directories(deep);
    TbqProcessRunnerV2 runner;
    runner.Start({wxString::FromUTF8(program.string()), "-P"}, false, wxString::FromUTF8(deep.string()));
    wxString out;
    // Code 0 with the deep folder printed shows both halves: the program was found from our folder
    // and ran in the other.
    EXPECT_EQ(runner.CollectOutput(nullptr, &out, nullptr, 0, wxConvUTF8), 0);
    runner.CloseNoThrow();
    EXPECT_EQ(out.utf8_string(), std::filesystem::canonical(deep).string() + "\n");
}
}
