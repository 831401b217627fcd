// One options store used by many threads at once: every change arrives, none is torn.
#include "FileTestSupport.h"
#include "TbqConfig.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
TEST(ConfigThreads, ChangesFromEightThreadsAllReachTheFile)
{
    TemporaryFolder folder;
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", folder.Native().c_str());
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
}
