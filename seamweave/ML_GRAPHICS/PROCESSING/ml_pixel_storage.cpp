// Where the rows of an image live: one zeroed memory block, or a temporary file mapped a few
// rows at a time.
#include "ml_pixel_storage.h"

#include "ml_memory_budget.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace seamweave
{
namespace
{
// Blocks this large come straight from the kernel, already zero, and go back whole.
constexpr std::uint64_t mapped_block_size = 1ull << 20;

// height x stride, refused as an allocation failure when it cannot be addressed.
std::uint64_t storage_size(std::int32_t width, std::int32_t height, std::int32_t bits)
{
    // Zero width or height is allowed and gives size 0.
    if (width < 0 || height < 0 || bits <= 0)
        throw std::bad_alloc();
    std::uint64_t size = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(row_stride(width, bits)),
                               static_cast<std::uint64_t>(height), &size) ||
        size > static_cast<std::uint64_t>(PTRDIFF_MAX))
        throw std::bad_alloc();
    return size;
}

// width x height x bits / 8, the size the memory decision weighs.
std::uint64_t image_size(std::int32_t width, std::int32_t height, std::int32_t bits)
{
    // The product is formed in 128 bits so it cannot overflow, and it leaves out the row padding.
    // Callers must have ruled out negative sizes, which the casts would turn into huge ones.
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(width) * static_cast<unsigned __int128>(height) *
                                      static_cast<unsigned __int128>(bits) >> 3);
}
}

std::int64_t row_stride(std::int32_t width, std::int32_t bits)
{
    // Ten pixels of 24 bits take 30 bytes; 30 + 15 = 45 holds two whole sixteens, so the stride is
    // 32.
    return (static_cast<std::int64_t>(width) * bits / 8 + 15) / 16 * 16;
}

ram_block::ram_block(std::uint64_t size) : m_size(size)
{
    // At least one byte is requested, so an empty image also gets a real address; the counter
    // still adds 0 for it.
    const std::size_t bytes = std::max<std::uint64_t>(size, 1);
    if (bytes >= mapped_block_size)
    {
        void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED)
            throw std::bad_alloc();
        m_address = static_cast<std::uint8_t*>(address);
        m_mapped = true;
    }
    else
    {
        m_address = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
        if (m_address == nullptr)
            throw std::bad_alloc();
    }
    // Counted only once the memory is held: a constructor that throws runs no destructor, so
    // nothing would subtract the size again.
    process_memory_counters().ram_total += m_size;
}

ram_block::~ram_block()
{
    process_memory_counters().ram_total -= m_size;
    if (m_mapped)
        munmap(m_address, std::max<std::uint64_t>(m_size, 1));
    else
        std::free(m_address);
}

void ram_storage::init(std::int32_t width, std::int32_t height, std::int32_t bits)
{
    m_block = std::make_shared<ram_block>(storage_size(width, height, bits));
    m_stride = row_stride(width, bits);
    m_bits = bits;
    m_base = m_block->address();
}

file_storage::~file_storage()
{
    // Views go before the file that they map.
    m_row_records.clear();
    m_records.clear();
}

// Maps nothing yet; a null row record makes row_address map the row on first use. The stride must
// not be 0, since rows_per_view divides by it; alloc_pixel_storage sends images without bytes to
// memory.
void file_storage::init(std::int32_t width, std::int32_t height, std::int32_t bits)
{
    const std::uint64_t size = storage_size(width, height, bits);
    m_stride = row_stride(width, bits);
    m_height = height;
    m_bits = bits;
    m_file = std::make_shared<temp_file>(size);
    m_row_records.assign(static_cast<std::size_t>(height), nullptr);
}

// As many rows as the view budget holds, but at most an eighth of the image and at least 8. With
// 4000 rows of 16000 bytes and a 4 MiB budget that is 262; an image of 40 rows gets 8.
std::uint32_t file_storage::rows_per_view() const
{
    const std::uint64_t by_budget = view_budget(process_memory_counters()) / static_cast<std::uint64_t>(m_stride);
    const std::uint64_t rows = std::min<std::uint64_t>(by_budget, static_cast<std::uint64_t>(m_height) / 8);
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(rows, 8));
}

// Each call adds a use to the view behind the row, so each needs its own release_row. While the
// count is above 0 the view is not recycled and the address stays good. The row number is not
// checked.
std::uint8_t* file_storage::row_address(std::int32_t y)
{
    if (m_row_records[static_cast<std::size_t>(y)] == nullptr)
        map_rows(y, rows_per_view());
    view_record& record = *m_row_records[static_cast<std::size_t>(y)];
    ++record.use_count;
    // The view may start before this row, so the row's offset in the file is taken relative to the
    // view's own start.
    return record.view->address() + (static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(m_stride) -
                                     record.view->offset());
}

void file_storage::release_row(std::int32_t y)
{
    if (view_record* record = m_row_records[static_cast<std::size_t>(y)])
        --record->use_count;
}

// Must run before a record is given another view, or its former rows would compute addresses in
// the wrong part of the file.
void file_storage::clear_rows_of(const view_record* record)
{
    std::replace(m_row_records.begin(), m_row_records.end(), const_cast<view_record*>(record),
                 static_cast<view_record*>(nullptr));
}

// Reuses the oldest record whose view nobody holds and adds one only when all are in use. The row
// table keeps plain pointers to the records, which stay valid because a list does not move its
// elements as it grows.
void file_storage::map_rows(std::int32_t first, std::uint32_t count)
{
    const auto idle = std::find_if(m_records.begin(), m_records.end(),
                                   [](const view_record& record) { return record.use_count == 0; });
    view_record* record = nullptr;
    if (idle != m_records.end())
    {
        record = &*idle;
        clear_rows_of(record);
        // The old view is let go before the new one is requested. If mapping then throws, the
        // record is left idle with no view and no rows, ready for the next call.
        record->view.reset();
    }
    else
    {
        record = &m_records.emplace_back();
    }
    const std::uint64_t stride = static_cast<std::uint64_t>(m_stride);
    const std::uint64_t rows = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(m_height - first));
    record->view = m_file->map(static_cast<std::uint64_t>(first) * stride, rows * stride);
    const std::uint64_t view_start = record->view->offset();
    const std::uint64_t view_end = view_start + record->view->size();
    // Only rows lying wholly in the view count: the start rounds up, the end down. For row 10 with
    // stride 1600, a view starting at byte 12288 also serves rows 8 and 9, since (12288 + 1599) /
    // 1600 is 8.
    const std::uint64_t first_whole = (view_start + stride - 1) / stride;
    const std::uint64_t end_whole = std::min<std::uint64_t>(view_end / stride, static_cast<std::uint64_t>(m_height));
    for (std::uint64_t row = first_whole; row < end_whole; ++row)
        if (m_row_records[row] == nullptr)
            m_row_records[row] = record;
}

std::vector<file_storage::view_state> file_storage::views() const
{
    std::vector<view_state> states;
    for (const view_record& record : m_records)
        if (record.view)
            states.push_back({record.view->offset(), record.view->size(), record.use_count});
    return states;
}

std::shared_ptr<i_pixel_storage> alloc_pixel_storage(std::int32_t width, std::int32_t height, std::int32_t bits)
{
    std::shared_ptr<i_pixel_storage> storage;
    // Comes first because it refuses negative and unaddressable sizes, which image_size does not
    // check.
    const std::uint64_t size = storage_size(width, height, bits);
    // An image without pixels has nothing to map.
    if (size == 0 || fits_in_ram(image_size(width, height, bits)))
        storage = std::make_shared<ram_storage>();
    else
        storage = std::make_shared<file_storage>();
    storage->init(width, height, bits);
    return storage;
}
}
