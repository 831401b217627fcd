// The paging manager's own bookkeeping when memory for it runs out: a failed keep leaves the
// kept-buffer list as it was, so the manager can free the buffer instead and go on taking from
// the list; a failed resize leaves the array empty and usable.
#include "FailingOperatorNew.h"
#include "TvkVMChunkBuffer.h"
#include "TvkVMKeptBuffers.h"
#include "VMTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Single-object allocations of this test program can be made to fail, per thread, a given
// number of allocations from now.
namespace
{
thread_local int t_AllocationsBeforeFailure = -1;
}

bool FailThisAllocation()
{
    if (t_AllocationsBeforeFailure == 0)
    {
        t_AllocationsBeforeFailure = -1;
        return true;
    }
    if (t_AllocationsBeforeFailure > 0)
        --t_AllocationsBeforeFailure;
    return false;
}

namespace
{
TvkVMKeptBuffers::Buffer NewBuffer(std::int32_t bytes)
{
    return {NewChunkBuffer(bytes, 512), bytes, 512, bytes + 256};
}

// The first allocation of a keep of a new size (the size's entry) succeeds and the second
// (its list) fails; or the very first fails.
TEST(KeptBuffersAllocation, AKeepThatRunsOutOfMemoryLeavesTheListAsItWas)
{
    for (int allocationsBeforeFailure : {0, 1})
    {
        TvkVMKeptBuffers kept;
        kept.Keep(NewBuffer(1024));
        const TvkVMKeptBuffers::Buffer refused = NewBuffer(2048);
        t_AllocationsBeforeFailure = allocationsBeforeFailure;
        EXPECT_THROW(kept.Keep(refused), std::bad_alloc) << allocationsBeforeFailure;
        t_AllocationsBeforeFailure = -1;
        FreeChunkBuffer(refused.data, refused.bytes);

        EXPECT_EQ(kept.GetKeptBytes(), 1024 + 256);
        EXPECT_EQ(kept.Take(2048, 512).data, nullptr) << allocationsBeforeFailure;
        EXPECT_EQ(kept.FreeOne(), 1024 + 256);
        EXPECT_EQ(kept.FreeOne(), 0) << "nothing is left to free";
        EXPECT_EQ(kept.GetKeptBytes(), 0);
    }
}

// The first allocation of a resize is the rows' dirty flags, made after the new geometry was
// set over the emptied tables. (The chunk table after it is an array allocation, which the
// address sanitizer's own operator new[] makes without the replaced operator new.)
TEST(ArrayAllocation, AResizeThatRunsOutOfMemoryLeavesAnEmptyArrayThatCanBeSizedAgain)
{
    vmtest::TestMachine machine;
    TvkVirtualMemoryManagerV2 manager(machine.Services());
    vmtest::TestRecord record(manager);
    record->SetSize(16, 4096);
    t_AllocationsBeforeFailure = 0;
    EXPECT_THROW(record->SetSize(300, 8192), std::bad_alloc);
    t_AllocationsBeforeFailure = -1;

    EXPECT_EQ(record->GetNumRows(), 0);
    EXPECT_EQ(record->GetNumChunks(), 0);
    record->SetSize(300, 8192);
    EXPECT_EQ(record->GetNumRows(), 300);
    EXPECT_GT(record->GetNumChunks(), 0);
}
}
