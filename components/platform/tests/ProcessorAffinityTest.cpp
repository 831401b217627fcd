// Restricting every thread of a forked child, checked with taskset.
#include "FreshSignals.h"
#include "ProcessorAffinity.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

// Checks that a mask given to platform::RestrictProcessAffinity reaches every thread of a process,
// taking the answer from the external taskset program. The test forks a child that holds three
// threads and sends it one mask at a time through a pipe. The child applies the mask and answers
// with one byte, and only then does the test list the child's threads under /proc and ask taskset
// about each. Closing the command pipe is what ends the child. Without a working taskset the test
// is skipped.
extern char** environ;

namespace
{
// Standard output of a program run with an argument vector; empty when it cannot start.
std::string RunAndCapture(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    const oracle::FreshSignals signals;
    const int failed = posix_spawnp(&pid, argv[0], &actions, signals.Attributes(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Has to come before the reading: while this process holds a write end open, read never
    // reports end of file and the loop below would hang after the program has ended.
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; !failed && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    // There is a child to reap only when the spawn succeeded; otherwise pid names no process of
    // ours.
    if (!failed)
        waitpid(pid, nullptr, 0);
    return output;
}

bool HaveTaskset()
{
    // Asks about this very process, which surely exists. A program that is missing or prints
    // something else gives text without these words, hence false.
    return RunAndCapture({"taskset", "-p", std::to_string(getpid())}).find("affinity mask") != std::string::npos;
}

// "pid 123's current affinity mask: ff" -> 0xff
std::uint64_t TasksetMask(pid_t task)
{
    const std::string output = RunAndCapture({"taskset", "-p", std::to_string(task)});
    const std::string::size_type colon = output.rfind(':');
    // stoull skips the blank after the colon and stops at the line feed. Output without a colon
    // gives 0, so a thread taskset could not answer for shows up as a mismatch.
    return colon == std::string::npos ? 0 : std::stoull(output.substr(colon + 1), nullptr, 16);
}

// Sets one bit per processor number, so {0, 2} gives 5. Numbers from 64 up are left out: they have
// no bit in the mask, and shifting by them would be undefined.
std::uint64_t MaskOf(const std::vector<int>& processors)
{
    std::uint64_t mask = 0;
    for (int cpu : processors)
        if (cpu < 64)
            mask |= std::uint64_t{1} << cpu;
    return mask;
}

// A forked child with two extra threads that applies the masks its parent sends.
class AffinityChild
{
public:
    AffinityChild()
    {
        if (pipe(m_Commands) != 0 || pipe(m_Replies) != 0)
            return;
        m_Pid = fork();
        // The child never returns from this constructor. _exit ends it without running the exit
        // handlers and static destructors it copied from the test program.
        if (m_Pid == 0)
            _exit(Serve());
        close(m_Commands[0]);
        // With the parent's copy closed, the read in Restrict sees end of file if the child dies,
        // instead of blocking for good.
        close(m_Replies[1]);
    }
    ~AffinityChild()
    {
        // Ends the child's command loop, so it must precede waitpid, which would otherwise wait
        // for a child that is itself waiting.
        close(m_Commands[1]);
        close(m_Replies[0]);
        if (m_Pid > 0)
            waitpid(m_Pid, nullptr, 0);
    }

    // Sends the raw eight bytes and blocks until the child's reply, which follows the call that
    // applies the mask. A true result therefore means that the threads can be inspected now.
    bool Restrict(std::uint64_t mask)
    {
        char reply = 0;
        return write(m_Commands[1], &mask, sizeof mask) == sizeof mask && read(m_Replies[0], &reply, 1) == 1;
    }

    std::vector<pid_t> Tasks() const
    {
        std::vector<pid_t> tasks;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(m_Pid) + "/task"))
            tasks.push_back(std::stoi(entry.path().filename()));
        return tasks;
    }

private:
    int Serve()
    {
        // The child inherited this write end too. If it stayed open, the child's own read would
        // not see the parent close the pipe, and the destructor's waitpid would never return.
        close(m_Commands[1]);
        close(m_Replies[0]);
        int hold[2];
        if (pipe(hold) != 0)
            return 1;
        // The threads exist only to be counted and restricted. Nothing is written to hold, so they
        // stay blocked in read until its write end is closed.
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&] {
                char byte;
                while (read(hold[0], &byte, 1) > 0)
                {
                }
            });
        std::uint64_t mask = 0;
        while (read(m_Commands[0], &mask, sizeof mask) == sizeof mask)
        {
            platform::RestrictProcessAffinity(mask);
            if (write(m_Replies[1], "k", 1) != 1)
                break;
        }
        // Makes both blocked reads return 0; joining before this would wait forever.
        close(hold[1]);
        for (std::thread& thread : threads)
            thread.join();
        return 0;
    }

    int m_Commands[2] = {-1, -1};
    int m_Replies[2] = {-1, -1};
    pid_t m_Pid = -1;
};

TEST(ProcessorAffinity, EveryThreadFollowsTheMask)
{
    if (!HaveTaskset())
        GTEST_SKIP() << "taskset (util-linux) is not available";
    const std::vector<int>& start = platform::StartProcessors();
    ASSERT_FALSE(start.empty());
    const std::uint64_t first = MaskOf({start.front()});
    const std::uint64_t all = MaskOf(start);
    struct Case
    {
        std::uint64_t mask;
        std::uint64_t expected;
    };
    // With processors 0 to 3 at the start, all is 0xf and first is 1. A mask that shares no
    // processor with them, such as 0 or ~all, is expected to fall back to the first one, and
    // surplus bits are expected to be dropped.
    std::vector<Case> cases = {{0, first}, {~std::uint64_t{0}, all}, {~all, first}, {all, all}};
    if (start.size() > 1)
        cases.push_back({MaskOf({start[1]}), MaskOf({start[1]})});
    // Follows the narrow masks on purpose: an earlier restriction must not limit what a later mask
    // can give back.
    cases.push_back({~std::uint64_t{0}, all});

    AffinityChild child;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(child.Restrict(c.mask));
        const std::vector<pid_t> tasks = child.Tasks();
        // The child's main thread and its two blocked ones.
        EXPECT_EQ(tasks.size(), 3u);
        for (pid_t task : tasks)
            EXPECT_EQ(TasksetMask(task), c.expected) << "mask " << std::hex << c.mask << ", task " << std::dec << task;
    }
}
}
