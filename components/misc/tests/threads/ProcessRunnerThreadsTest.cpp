// Process runners on many threads at once each see only their own child's output.
#include "TbqProcessRunnerV2.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Prints $1 200 times, then once to standard error, and exits with $2.
const char kScript[] = "i=0; while [ $i -lt 200 ]; do echo \"$1\"; i=$((i+1)); done; echo \"$1\" >&2; exit $2";

TEST(ProcessRunnerThreads, SixteenRunnersOnEightThreadsSeeOnlyTheirOwnOutput)
{
    constexpr int kThreads = 8;
    constexpr int kRunnersPerThread = 2;
    std::vector<wxString> outputs(kThreads * kRunnersPerThread);
    std::vector<wxString> errors(outputs.size());
    std::vector<int> codes(outputs.size(), -100);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Both runners of a thread are started before either is read, so children overlap.
            TbqProcessRunnerV2 runners[kRunnersPerThread];
            // Not wxConvUTF8: wx creates that one lazily without guarding against other threads.
            const wxMBConvStrictUTF8 utf8;
            for (int r = 0; r < kRunnersPerThread; ++r)
            {
                const int index = t * kRunnersPerThread + r;
                runners[r].Start({"sh", "-c", kScript, "sh", wxString::Format("runner-%d", index),
                                  wxString::Format("%d", index)});
            }
            for (int r = 0; r < kRunnersPerThread; ++r)
            {
                const int index = t * kRunnersPerThread + r;
                codes[index] = runners[r].CollectOutput(nullptr, &outputs[index], &errors[index], 0, utf8);
                runners[r].CloseNoThrow();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t index = 0; index < outputs.size(); ++index)
    {
        const wxString line = wxString::Format("runner-%d\n", static_cast<int>(index));
        wxString expected;
        for (int i = 0; i < 200; ++i)
            expected += line;
        EXPECT_EQ(outputs[index], expected) << index;
        EXPECT_EQ(errors[index], line) << index;
        EXPECT_EQ(codes[index], static_cast<int>(index));
    }
}
}
