// Memory between two PROT_NONE pages, so that a kernel reading or writing past either end of a
// row placed against them faults at once.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

class GuardedPage
{
public:
    // At least bytes of readable and writable memory, whole pages, one page by default.
    explicit GuardedPage(std::size_t bytes = 1) : m_PageSize(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
    {
        m_Size = (bytes + m_PageSize - 1) / m_PageSize * m_PageSize;
        if (m_Size == 0)
            m_Size = m_PageSize;
        void* mapping = mmap(nullptr, m_Size + 2 * m_PageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return;
        m_Mapping = static_cast<std::uint8_t*>(mapping);
        if (mprotect(Begin(), m_Size, PROT_READ | PROT_WRITE) != 0)
            Unmap();
    }
    ~GuardedPage() { Unmap(); }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool IsMapped() const { return m_Mapping != nullptr; }
    std::uint8_t* Begin() const { return m_Mapping + m_PageSize; }
    std::uint8_t* End() const { return Begin() + m_Size; }
    // A run of size bytes flush against the upper guard, or starting at an odd address just
    // above the lower one.
    std::uint8_t* Place(std::size_t size, bool atEnd) const { return atEnd ? End() - size : Begin() + 1; }

private:
    void Unmap()
    {
        if (m_Mapping)
            munmap(m_Mapping, m_Size + 2 * m_PageSize);
        m_Mapping = nullptr;
    }

    std::size_t m_PageSize;
    std::size_t m_Size = 0;
    std::uint8_t* m_Mapping = nullptr;
};
