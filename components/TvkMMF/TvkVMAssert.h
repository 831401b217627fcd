// Assertions of the virtual-memory manager, named after its source unit as its messages always were.
#pragma once

#include "TvkException.h"

inline constexpr const char* kVirtualMemoryUnit = "components/TvkMMF/TvkVirtualMemoryManagerV2";

// The message quotes expression, which for some checks is the historical spelling rather
// than the C++ text that tests it.
inline void CheckVirtualMemory(bool holds, const char* expression, int line)
{
    if (!holds)
        ThrowAssertionFailure(expression, kVirtualMemoryUnit, line);
}

#define TVK_VM_ASSERT(condition) CheckVirtualMemory(static_cast<bool>(condition), #condition, __LINE__)
#define TVK_VM_ASSERT_TEXT(condition, expression) CheckVirtualMemory(static_cast<bool>(condition), expression, __LINE__)
