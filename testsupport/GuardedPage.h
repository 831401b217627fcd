// A page of memory between two inaccessible ones, so that a kernel reading or writing a byte
// beyond its run faults at once.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// One readable and writable page between two PROT_NONE pages.
class GuardedPage
{
public:
    GuardedPage() : m_PageSize(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
    {
        void* mapping = mmap(nullptr, 3 * m_PageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return;
        m_Mapping = static_cast<std::uint8_t*>(mapping);
        if (mprotect(Begin(), m_PageSize, PROT_READ | PROT_WRITE) != 0)
            Unmap();
    }
    ~GuardedPage() { Unmap(); }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool IsMapped() const { return m_Mapping != nullptr; }
    std::uint8_t* Begin() const { return m_Mapping + m_PageSize; }
    std::uint8_t* End() const { return Begin() + m_PageSize; }
    // A run of size bytes flush against the upper guard, or starting at an odd address just
    // above the lower one.
    std::uint8_t* Place(std::size_t size, bool atEnd) const { return atEnd ? End() - size : Begin() + 1; }

private:
    void Unmap()
    {
        if (m_Mapping)
            munmap(m_Mapping, 3 * m_PageSize);
        m_Mapping = nullptr;
    }

    std::size_t m_PageSize;
    std::uint8_t* m_Mapping = nullptr;
};
