// One options store used by many threads, or by several processes, at once: every change
// arrives, none is torn.
#include "FileTestSupport.h"
#include "TbqConfig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Each test has an options folder of its own.
class ConfigThreads : public testing::Test
{
protected:
    void SetUp() override { m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native().c_str()); }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};

TEST_F(ConfigThreads, ChangesFromEightThreadsAllReachTheFile)
{
    constexpr int kThreads = 8;
    constexpr int kKeys = 50;
    {
        TbqConfig config("Orvex", false, true);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&config, t] {
                for (int k = 0; k < kKeys; ++k)
                {
                    // Values start at 1: an Int 0 on a key without default is never stored.
                    const wxString key = wxString::Format("thread%d/key%d", t, k);
                    config.SetValue(key, TbqVariant(t * 1000 + k + 1));
                    EXPECT_EQ(config.GetValue(key).AsInt(), t * 1000 + k + 1);
                    if (k % 10 == 0)
                        config.Flush();
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    TbqConfig check("Orvex", false, true);
    TbqConfigValues values;
    check.GetAllValues(values);
    EXPECT_EQ(values.size(), static_cast<std::size_t>(kThreads * kKeys));
    EXPECT_EQ(check.GetValue("thread7/key49").AsInt(), 7050);
}

// Sets keys process<p>/key<k> one by one, saving after each as the change event does;
// exits 0 when every save succeeded.
[[noreturn]] void SaveKeysInThisProcess(int process, int keys, int startSignal)
{
    char go;
    const bool started = read(startSignal, &go, 1) == 0;
    try
    {
        TbqConfig config("Orvex", false, true);
        for (int k = 0; k < keys; ++k)
        {
            config.SetValue(wxString::Format("process%d/key%d", process, k), TbqVariant(k + 1));
            config.Flush();
        }
    }
    catch (...)
    {
        _exit(3);
    }
    _exit(started ? 0 : 4);
}

// A memory-backed folder when the system has one: each save syncs the file and its folder,
// which costs nothing there, while the lock, the merges and the renames are the same.
std::string MemoryBackedBase()
{
    struct stat info{};
    return stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK | X_OK) == 0
               ? "/dev/shm"
               : "";
}

TEST_F(ConfigThreads, TwoProcessesSavingTwoHundredKeysEachKeepAllFourHundred)
{
    constexpr int kProcesses = 2;
    constexpr int kKeys = 200;
    const TemporaryFolder folder(MemoryBackedBase());
    m_Environment.Set("XDG_CONFIG_HOME", folder.Native().c_str());
    // Both start when the write end closes, so their saves overlap.
    int startSignal[2];
    ASSERT_EQ(pipe(startSignal), 0);
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p)
    {
        children[p] = fork();
        if (children[p] == 0)
        {
            close(startSignal[1]);
            SaveKeysInThisProcess(p, kKeys, startSignal[0]);
        }
    }
    close(startSignal[0]);
    close(startSignal[1]);
    for (const pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    TbqConfigValues values;
    ReadConfigFile(wxString::FromUTF8(folder.Native("Orvex/配置.xml")), values);
    EXPECT_EQ(values.size(), static_cast<std::size_t>(kProcesses * kKeys));
}
}
