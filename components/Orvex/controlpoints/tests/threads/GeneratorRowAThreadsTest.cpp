// The control-point generator on the rowA shots with every worker: the pools may flag other
// corners, so counts differ, but the points and the alignment meet the same checks.
#include "GeneratorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace rowa;

TEST(GeneratorRowAThreads, AllWorkersFindAlignAndFineTune)
{
    GenerateAndExpectAlignedRowA(0);
}
}
