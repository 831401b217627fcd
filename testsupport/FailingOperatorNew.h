// The global operator new and delete of a test program that makes allocations fail: include this
// in one file of the program, which defines FailThisAllocation. Replacements may not be inline,
// so a second including file of the same program fails to link rather than go unnoticed.
#pragma once

#include <cstdlib>
#include <new>

// Whether the single-object allocation about to be made throws std::bad_alloc; asked on every
// thread, for every such allocation of the program.
bool FailThisAllocation();

// Not inlined: the compiler would pair malloc with delete.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (FailThisAllocation())
        throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

// The nothrow form must come from the same heap as the deletes below.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
