// Console progress: exact bytes of the bar, status texts and failure messages; interrupts and handler restore.
#include "FakeProgressClock.h"
#include "TestPaths.h"
#include "TvkException.h"
#include "TvkStdOutProgress.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

// Checks the console progress byte by byte against string streams, then its signal handling. Bar,
// Erase and Message build the expected output, and the table from Runs feeds them to one
// parameterised test. The handler tests put a marker on the cancelling signals and look at it
// during and after a run. The last two tests spawn a helper program, wait until it prints "ready",
// and then interrupt it or close the reading end of its output. Signal handlers belong to the
// whole process, so these tests must not run side by side in threads.
extern char** environ;

namespace
{
const std::string kUp = "\033[1A";

// The bar is drawn on the line above the cursor, and the newline puts the cursor back below it, so
// a later bar overwrites this one. The argument must lie between 0 and 50: 30 gives 30 strokes and
// 20 dots, while 51 would turn the dot count into a huge unsigned length.
std::string Bar(int drawn)
{
    return kUp + "[" + std::string(drawn, '|') + std::string(50 - drawn, '.') + "]\n";
}

// 52 spaces cover the 50 columns and the two brackets. The second move up leaves the cursor on the
// cleared line, where the next text then starts.
std::string Erase()
{
    return kUp + std::string(52, ' ') + "\n" + kUp;
}

// The text takes the line of the erased bar. The second newline makes room for the new bar, which
// begins by moving up one line; with a single newline it would overwrite the text.
std::string Message(const std::string& text, int drawn)
{
    return Erase() + text + "\n\n" + Bar(drawn);
}

// The first two expectations are written out as literal bytes rather than through Bar and Erase,
// so they also pin down what those two helpers must return for the other tests.
TEST(StdOutProgressBytes, BarEraseAndMessageAtWidth50)
{
    std::ostringstream out, err;
    TvkStdOutProgress progress(out, err);
    progress.DrawBar();
    EXPECT_EQ(out.str(), "\033[1A[..................................................]\n");
    // Emptied between the calls, so that each comparison sees the bytes of one call.
    out.str("");
    progress.EraseBar();
    EXPECT_EQ(out.str(), "\033[1A                                                    \n\033[1A");
    out.str("");
    progress.PrintMessage(wxString::FromUTF8("正在拼接"));
    EXPECT_EQ(out.str(), Erase() + "正在拼接\n\n" + Bar(0));
    EXPECT_EQ(err.str(), "");
}

// To a file or a pipe: no cursor movement, each text on its own line, and the bar again
// only when it has grown by a tenth.
TEST(StdOutProgressBytes, PlainLinesWhereNoTerminalIs)
{
    FakeProgressClock clock;
    std::ostringstream out, err;
    TvkStdOutProgress progress(out, err, false);
    progress.Run(
        [](TvkMultiLevelProgress* p, void*) {
            // A step's percentage shows once the next call completes it. StepTo(3) completes 2
            // percent, one column, too little growth for a new line. StepTo(11) completes 10
            // percent, five columns, and prints. 15 percent gives seven columns and prints
            // nothing; StepTo(99) completes 98 percent and prints 49.
            p->Push();
            p->StepTo(2);
            p->StepTo(3);
            p->SetText(wxString::FromUTF8("正在拼接"));
            p->StepTo(10);
            p->StepTo(11);
            p->StepTo(14);
            p->StepTo(15);
            p->StepTo(98);
            p->StepTo(99);
            p->StepTo(100);
            p->StepTo(100);
            p->Pop();
        },
        nullptr);
    const std::string empty = "[" + std::string(50, '.') + "]\n";
    const std::string tenth = "[" + std::string(5, '|') + std::string(45, '.') + "]\n";
    const std::string almost = "[" + std::string(49, '|') + ".]\n";
    // Printed although it is one column longer than the 49 before it: a full bar does not wait for
    // a tenth of growth.
    const std::string full = "[" + std::string(50, '|') + "]\n";
    EXPECT_EQ(out.str(), empty + "正在拼接\n" + tenth + almost + full + "\n");
    EXPECT_EQ(err.str(), "");
}

// One row of the table: a job and what its run must leave on both streams. The expected error text
// also decides which outcome the run must return.
struct RunCase
{
    const char* name;
    TvkStdOutProgress::Job job;
    std::string expectedOut;
    std::string expectedErr;
    // A signal came during the run.
    bool expectedInterrupted = false;
};

// GoogleTest finds this overload by argument type and shows the name for a failing case instead of
// the raw bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

// Starts a second run from inside a running job. The inner progress has streams of its own, so the
// refusal can reach the outer error stream only as the failure of the outer job.
void RunAnotherConsoleProgress(TvkMultiLevelProgress*, void*)
{
    std::ostringstream out, err;
    TvkStdOutProgress other(out, err);
    other.Run([](TvkMultiLevelProgress*, void*) {}, nullptr);
}

// Whatever way a job ends, the output starts with the empty bar and finishes with its erasure;
// failure texts go to the error stream.
std::vector<RunCase> Runs()
{
    return {
        {"nothing", [](TvkMultiLevelProgress*, void*) {}, Bar(0) + Erase(), ""},
        {"percent_1_draws_no_column",
         [](TvkMultiLevelProgress* p, void*) {
             // One percent of 50 columns is half a column, which is rounded down to none, so no
             // second bar is drawn.
             p->Push();
             p->StepTo(1);
             p->StepTo(2);
         },
         Bar(0) + Erase(), ""},
        {"percent_2_draws_one_column",
         [](TvkMultiLevelProgress* p, void*) {
             p->Push();
             p->StepTo(2);
             p->StepTo(3);
         },
         Bar(0) + Bar(1) + Erase(), ""},
        {"percent_100_fills_the_bar",
         [](TvkMultiLevelProgress* p, void*) {
             // Pop completes the step to 100; no further StepTo is needed to fill the bar.
             p->Push();
             p->StepTo(100);
             p->Pop();
         },
         Bar(0) + Bar(50) + Erase(), ""},
        {"bar_never_shrinks",
         [](TvkMultiLevelProgress* p, void*) {
             // 60 percent draws 30 columns. After the reset the job gets to 10 percent, five
             // columns, which is less than what is drawn, so nothing is written.
             p->Push();
             p->StepTo(60);
             p->StepTo(61);
             p->Reset(false);
             p->Push();
             p->StepTo(10);
             p->StepTo(20);
         },
         Bar(0) + Bar(30) + Erase(), ""},
        {"status_text_between_blank_lines",
         [](TvkMultiLevelProgress* p, void*) { p->SetText(wxString::FromUTF8("正在拼接 图像 1")); },
         Bar(0) + Message("正在拼接 图像 1", 0) + Erase(), ""},
        {"tvk_exception", [](TvkMultiLevelProgress*, void*) { throw TvkException(wxString::FromUTF8("文件损坏")); },
         Bar(0) + Erase(), "文件损坏\n"},
        {"out_of_memory", [](TvkMultiLevelProgress*, void*) { throw std::bad_alloc(); }, Bar(0) + Erase(),
         "不足够的内存去完成该操作。\n"},
        {"standard_exception", [](TvkMultiLevelProgress*, void*) { throw std::runtime_error("bad \xFF byte"); },
         Bar(0) + Erase(), "bad \xEF\xBF\xBD byte\n"},
        // "错误" in the legacy code page.
        {"standard_exception_in_legacy_code_page",
         [](TvkMultiLevelProgress*, void*) { throw std::runtime_error("\xB4\xED\xCE\xF3"); }, Bar(0) + Erase(),
         "错误\n"},
        {"abort", [](TvkMultiLevelProgress*, void*) { throw TvkAbort(); }, Bar(0) + Erase(), "Aborted\n"},
        {"interrupt_noticed_at_the_next_callback",
         [](TvkMultiLevelProgress* p, void*) {
             // raise returns after the handler has run, so the signal is already recorded when
             // SetText is called. That is why the cleaning up message comes before "x", and
             // CheckAbort then ends the job.
             std::raise(SIGINT);
             p->SetText("x");
             p->CheckAbort(true);
         },
         Bar(0) + Message("Cleaning up...", 0) + Message("x", 0) + Erase(), "Aborted\n", true},
        {"terminate_noticed_before_aborted",
         [](TvkMultiLevelProgress* p, void*) {
             // No text is set between the signal and the check, so CheckAbort itself has to bring
             // out the cleaning up message before the job ends.
             std::raise(SIGTERM);
             p->CheckAbort(true);
         },
         Bar(0) + Message("Cleaning up...", 0) + Erase(), "Aborted\n", true},
        // A closed terminal or a dropped connection: cancelled and cleaned up like Ctrl+C.
        {"hang_up_noticed_before_aborted",
         [](TvkMultiLevelProgress* p, void*) {
             std::raise(SIGHUP);
             p->CheckAbort(true);
         },
         Bar(0) + Message("Cleaning up...", 0) + Erase(), "Aborted\n", true},
        {"second_run_while_one_runs", &RunAnotherConsoleProgress, Bar(0) + Erase(),
         "声明失败: components\\TvkMultiLevelProgress\\TvkStdOutProgress，行 93:\n!s_ActiveStdOutProgress\n"},
    };
}

class StdOutProgressRun : public testing::TestWithParam<RunCase>
{
};

TEST_P(StdOutProgressRun, WritesExactly)
{
    FakeProgressClock clock;
    std::ostringstream out, err;
    TvkStdOutProgress progress(out, err);
    const TvkConsoleRunResult result = progress.Run(GetParam().job, nullptr);
    EXPECT_EQ(out.str(), GetParam().expectedOut);
    EXPECT_EQ(err.str(), GetParam().expectedErr);
    // The result says what the console was told: the caller's exit status depends on it.
    const bool aborted = GetParam().expectedErr == "Aborted\n";
    EXPECT_EQ(result.outcome.aborted, aborted);
    // An abort is told by the flag and leaves the error text empty, even though the console shows
    // "Aborted".
    const std::string error = aborted ? "" : GetParam().expectedErr;
    // The console text ends in a newline that the outcome's error lacks, so one is added, but not
    // to an empty error, which must match an empty expectation.
    EXPECT_EQ(result.outcome.error.empty() ? "" : result.outcome.error.utf8_string() + "\n", error);
    EXPECT_EQ(result.interrupted, GetParam().expectedInterrupted);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(StdOutProgress, StdOutProgressRun, testing::ValuesIn(Runs()),
                         [](const auto& info) { return std::string(info.param.name); });

// Does nothing when called; the tests compare its address to tell whose handler is installed.
void MarkerHandler(int)
{
}

constexpr int kCancellingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr std::size_t kCancellingSignalCount = std::size(kCancellingSignals);

// Installs the marker for the cancelling signals for its lifetime.
class MarkerHandlers
{
public:
    // Saves the earlier actions in the order of kCancellingSignals; the destructor relies on the
    // same order.
    MarkerHandlers()
    {
        struct sigaction marker = {};
        marker.sa_handler = &MarkerHandler;
        sigemptyset(&marker.sa_mask);
        for (std::size_t i = 0; i < kCancellingSignalCount; ++i)
            sigaction(kCancellingSignals[i], &marker, &m_Previous[i]);
    }
    ~MarkerHandlers()
    {
        for (std::size_t i = 0; i < kCancellingSignalCount; ++i)
            sigaction(kCancellingSignals[i], &m_Previous[i], nullptr);
    }
    // With a null new action, sigaction just reports the current one and changes nothing.
    static bool Installed()
    {
        for (const int signal : kCancellingSignals)
        {
            struct sigaction action = {};
            sigaction(signal, nullptr, &action);
            if (action.sa_handler != &MarkerHandler)
                return false;
        }
        return true;
    }
    // None of the cancelling signals has the marker.
    static bool NoneInstalled()
    {
        // Not the opposite of Installed: with the marker on one signal out of the four, both
        // functions return false.
        for (const int signal : kCancellingSignals)
        {
            struct sigaction action = {};
            sigaction(signal, nullptr, &action);
            if (action.sa_handler == &MarkerHandler)
                return false;
        }
        return true;
    }

private:
    struct sigaction m_Previous[kCancellingSignalCount] = {};
};

TEST(StdOutProgressHandlers, AreRestoredAfterRun)
{
    // Must exist before the run starts, so that the marker is what the run finds and has to put
    // back.
    MarkerHandlers marker;
    std::ostringstream out, err;
    TvkStdOutProgress progress(out, err);
    progress.Run([](TvkMultiLevelProgress*, void*) { EXPECT_TRUE(MarkerHandlers::NoneInstalled()); }, nullptr);
    EXPECT_TRUE(MarkerHandlers::Installed());
}

TEST(StdOutProgressHandlers, AreRestoredWhenAnUnknownFailurePasses)
{
    MarkerHandlers marker;
    std::ostringstream out, err;
    TvkStdOutProgress progress(out, err);
    // An int is none of the failures that a run turns into an outcome, so it leaves Run as it is.
    // The handlers must be restored on this path too.
    EXPECT_THROW(progress.Run([](TvkMultiLevelProgress*, void*) { throw 7; }, nullptr), int);
    EXPECT_TRUE(MarkerHandlers::Installed());
    // No longer the active one: another run may start.
    TvkStdOutProgress next(out, err);
    EXPECT_NO_THROW(next.Run([](TvkMultiLevelProgress*, void*) {}, nullptr));
}

// The status is the raw value from waitpid, to be read with the W macros. It stays -1 when the
// pipes or the helper could not be set up.
struct ChildResult
{
    std::string out;
    std::string err;
    int status = -1;
};

// Reads whatever is ready on the open pipes; a closed pipe's descriptor becomes -1.
void ReadReady(pollfd (&pipes)[2], std::string* (&texts)[2])
{
    for (int i = 0; i < 2; ++i)
    {
        // A hang-up may be reported without readable data, so it leads to a read as well;
        // otherwise the end of the output would go unnoticed and the loop would spin.
        if (pipes[i].fd < 0 || !(pipes[i].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[4096];
        // One read for each poll is enough: what does not fit in the buffer makes the next poll
        // return at once.
        const ssize_t count = read(pipes[i].fd, buffer, sizeof buffer);
        if (count > 0)
            texts[i]->append(buffer, count);
        else
        {
            close(pipes[i].fd);
            // poll skips negative descriptors, and the caller's loop ends when both are negative.
            pipes[i].fd = -1;
        }
    }
}

// How the test ends the helper's job once it reports.
enum class Ending
{
    // Ctrl+C: SIGINT.
    Interrupt,
    // The reader of its standard output goes away, as "| head" or a closed pager does.
    CloseOutput,
};

// Starts the helper, ends its job as asked once the job reports, and collects its output.
ChildResult RunHelperAndEnd(const std::string& path, Ending ending)
{
    ChildResult result;
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the helper, while the copies made by dup2
    // stay open there. Were the helper to inherit the reading end of its own output, closing ours
    // would not leave the pipe without a reader.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // A runner that blocks or ignores SIGINT must not pass that on.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, interrupt;
    sigemptyset(&none);
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &interrupt);
    // The mask and the default set take effect only with these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = path;
    std::string talk = "talk";
    // For an interrupt the second entry is null and ends the list early, so the helper sees no
    // argument and does not talk.
    char* argv[] = {program.data(), ending == Ending::CloseOutput ? talk.data() : nullptr, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copies of the writing ends must go, or the pipes would stay open after the
    // helper exits and the loop would not see their end.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0)
        return result;

    pollfd pipes[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    bool interrupted = false;
    while (pipes[0].fd >= 0 || pipes[1].fd >= 0)
    {
        // Only a net against a helper that hangs; nothing here depends on timing.
        if (poll(pipes, 2, 60000) == 0)
        {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "the helper hung";
        }
        ReadReady(pipes, texts);
        // Searched in the whole text so far, because a read may split the word. The flag makes
        // sure that the job is ended once, although "ready" stays in the text.
        if (!interrupted && result.out.find("ready\n\n") != std::string::npos)
        {
            if (ending == Ending::Interrupt)
                kill(pid, SIGINT);
            else if (pipes[0].fd >= 0)
            {
                // With its last reader gone, the helper's next write to standard output raises
                // SIGPIPE. The error pipe stays open to receive "Aborted".
                close(pipes[0].fd);
                pipes[0].fd = -1;
            }
            interrupted = true;
        }
    }
    waitpid(pid, &result.status, 0);
    return result;
}

TEST(StdOutProgressInterrupt, CtrlCCancelsTheJobOfAnotherProcess)
{
    const std::string helper = std::string(ORVEX_TEST_BINARY_DIR) + "/StdOutProgressHelper";
    if (access(helper.c_str(), X_OK) != 0)
        GTEST_SKIP() << "the helper program " << helper << " is not built";
    const ChildResult child = RunHelperAndEnd(helper, Ending::Interrupt);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the bars that follow depend on timing.
    EXPECT_EQ(child.out.rfind(Bar(0) + Message("ready", 0), 0), 0u) << child.out;
    const std::size_t ready = child.out.find("ready\n\n");
    EXPECT_NE(child.out.find("Cleaning up...\n\n", ready), std::string::npos) << child.out;
    EXPECT_EQ(child.err, "Aborted\n");
    ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << "3: the helper's own SIGINT handler was not restored";
}

// Killed outright by SIGPIPE, a stitch would leave its temporary files and its outside
// blender behind: a vanished reader cancels the job like Ctrl+C.
TEST(StdOutProgressInterrupt, AVanishedReaderOfTheOutputCancelsTheJob)
{
    const std::string helper = std::string(ORVEX_TEST_BINARY_DIR) + "/StdOutProgressHelper";
    if (access(helper.c_str(), X_OK) != 0)
        GTEST_SKIP() << "the helper program " << helper << " is not built";
    const ChildResult child = RunHelperAndEnd(helper, Ending::CloseOutput);
    // Checked first, so that a helper killed by the signal is reported with its number rather than
    // as missing error text.
    ASSERT_FALSE(WIFSIGNALED(child.status)) << "ended by signal " << WTERMSIG(child.status);
    EXPECT_EQ(child.err, "Aborted\n");
    ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << "3: the helper's own SIGINT handler was not restored";
}
}
