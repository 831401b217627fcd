// The control-point generator on the rowA shots with every worker: the pools may flag other
// corners, so counts differ, but the points and the alignment meet the same checks.
#include "GeneratorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace rowa;

class GeneratorRowAThreadsStart : public testing::TestWithParam<std::uint32_t>
{
};

TEST_P(GeneratorRowAThreadsStart, AllWorkersFindAlignAndFineTune)
{
    GenerateAndExpectAlignedRowA(0, GetParam());
}

INSTANTIATE_TEST_SUITE_P(GeneratorRowAThreads, GeneratorRowAThreadsStart, testing::ValuesIn(kRowAStarts));
}
