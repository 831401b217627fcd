// The temporary file behind a file-backed image and the views that map parts of it.
#include "ml_temp_file.h"

#include "ml_memory_budget.h"

#include "SwapFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace seamweave
{
// Backs images with an unlinked file and hands out shared mappings of it. After construction the
// open descriptor is the file's only hold until map creates a page-aligned view, which counts its
// size in the process-wide mapped total until the last holder drops it. A mapping outlives the
// descriptor it was made from, so a view stays usable after its temp_file is gone. Failures to
// create, size or map the file surface as runtime_error with the errno text.
std::string last_error_text(int error)
{
    return error == 0 ? std::string("no error") : std::string(std::strerror(error));
}

file_view::file_view(std::uint8_t* address, std::uint64_t size, std::uint64_t offset)
    : m_address(address), m_size(size), m_offset(offset)
{
    process_memory_counters().mapped_total += size;
}

file_view::~file_view()
{
    process_memory_counters().mapped_total -= m_size;
    // A failing munmap leaves nothing to repair; the view is gone from our books either way.
    munmap(m_address, m_size);
}

temp_file::temp_file(std::uint64_t size) : m_size(size)
{
    const std::string pattern = platform::TemporaryFolderPath() + "ZQ_XXXXXX";
    m_name = pattern;
    // mkostemp writes the unique tail over the X's in place, hence the separate copy of the
    // pattern.
    m_descriptor = mkostemp(m_name.data(), O_CLOEXEC);
    // A failed attempt leaves its last guess in the name; the pattern says more.
    if (m_descriptor < 0)
    {
        const int error = errno;
        throw std::runtime_error("Failed CreateFile : " + last_error_text(error) + ", filename : " + pattern);
    }
    unlink(m_name.c_str());
    int error = platform::AllocateFileSpace(m_descriptor, static_cast<std::int64_t>(size));
    if (error == EOPNOTSUPP || error == ENOSYS)
        error = ftruncate(m_descriptor, static_cast<off_t>(size)) == 0 ? 0 : errno;
    if (error != 0)
    {
        // The destructor does not run for a constructor that throws, so the descriptor is closed
        // here.
        close(m_descriptor);
        throw std::runtime_error("\nFailed SetEndOfFile : " + last_error_text(error) + ",  for file : " + m_name);
    }
}

temp_file::~temp_file()
{
    close(m_descriptor);
}

std::uint64_t temp_file::allocation_granularity()
{
    static const std::uint64_t page_size = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return page_size;
}

std::shared_ptr<file_view> temp_file::map(std::uint64_t offset, std::uint64_t size)
{
    const std::uint64_t granule = allocation_granularity();
    const std::uint64_t view_offset = offset / granule * granule;
    // With 4096-byte pages, offset 5000 and size 100 give view offset 4096 and (100 + 904 + 4095)
    // / 4096 = 1 page; the wanted byte then lies 904 into the view.
    std::uint64_t view_size = (size + (offset - view_offset) + granule - 1) / granule * granule;
    if (view_offset + view_size > m_size)
        view_size = m_size - view_offset;
    void* address = mmap(nullptr, view_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_descriptor,
                         static_cast<off_t>(view_offset));
    if (address == MAP_FAILED)
    {
        const int error = errno;
        throw std::runtime_error("Failed: MapViewOfFile : " + last_error_text(error));
    }
    return std::make_shared<file_view>(static_cast<std::uint8_t*>(address), view_size, view_offset);
}
}
