// libjpeg's whole-image block buffers kept in paged bitmaps, so that they page under the memory budget.
#include "TvkJpegPagedBlocks.h"

#include "TvkException.h"
#include "TvkMemBitmap.h"

#include <jerror.h>

#include <algorithm>

// One block array: its rows are the rows of a bitmap as wide as a row's blocks, which read as
// zeros until written, so an array that libjpeg wants zeroed needs nothing more. Its pixels of
// 16 bytes, eight to a block, keep a component's area at most an eighth of the image's, so
// that a limit of bitmap areas that takes an image takes its blocks too; the bitmap's rows are
// 16-byte aligned, as libjpeg's SIMD code needs its blocks. The rows of an access stay mapped
// under a bracket of its kind until the next access of the array, as libjpeg expects of its
// arrays; a read leaves the rows clean, so that paging them out again writes nothing.
class TvkJpegPagedBlocks::Array
{
public:
    Array(JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess) : m_RowCount(rows), m_Window(maxAccess)
    {
        static_assert(sizeof(JBLOCK) == 8 * kBlockPixel.BytesPerPixel());
        // libjpeg's largest image, 65500 pixels a side, keeps both well inside an int.
        m_Bitmap.SetSizeAndFormat(static_cast<int>(blocksPerRow * 8), static_cast<int>(rows), kBlockPixel, false);
    }

    bool Holds(JDIMENSION first, JDIMENSION count) const
    {
        return count <= m_Window.size() && first <= m_RowCount && count <= m_RowCount - first;
    }

    JBLOCKARRAY Access(JDIMENSION first, JDIMENSION count, bool writable)
    {
        if (m_Open)
            m_Writing ? m_Bitmap.EndWrite() : m_Bitmap.EndRead();
        m_Open = false;
        writable ? m_Bitmap.BeginWrite() : m_Bitmap.BeginRead();
        m_Open = true;
        m_Writing = writable;
        // libjpeg's output smoothing of a progressive file that lacks bits (one cut short) reads
        // a block row past those it asks for at its second row of MCUs; its own memory holds at
        // least maxAccess rows from the first one asked for, so a read maps them all.
        const JDIMENSION mapped = writable ? count : std::min<JDIMENSION>(m_Window.size(), m_RowCount - first);
        for (JDIMENSION i = 0; i < mapped; ++i)
            m_Window[i] = reinterpret_cast<JBLOCKROW>(m_Bitmap.GetLine(static_cast<int>(first + i)));
        return m_Window.data();
    }

private:
    static constexpr TvkPixelFormat kBlockPixel{4, vkpf32BitFloat};

    TvkMemBitmap m_Bitmap;
    JDIMENSION m_RowCount;
    std::vector<JBLOCKROW> m_Window;
    bool m_Open = false;
    bool m_Writing = false;
};

TvkJpegPagedBlocks::TvkJpegPagedBlocks() = default;

TvkJpegPagedBlocks::~TvkJpegPagedBlocks() = default;

void TvkJpegPagedBlocks::Install(j_common_ptr info)
{
    info->client_data = this;
    m_FreePool = info->mem->free_pool;
    info->mem->request_virt_barray = RequestArray;
    info->mem->access_virt_barray = AccessArray;
    info->mem->free_pool = FreePool;
}

TvkJpegPagedBlocks& TvkJpegPagedBlocks::Of(j_common_ptr info)
{
    return *static_cast<TvkJpegPagedBlocks*>(info->client_data);
}

template <class Step>
bool TvkJpegPagedBlocks::Try(Step step) noexcept
{
    try
    {
        step();
        return true;
    }
    catch (const TvkException& failure)
    {
        m_Failure = failure.GetMessage();
    }
    catch (...)
    {
        // libjpeg's own message for memory that could not be had says it well enough.
    }
    return false;
}

// The callbacks run inside libjpeg's frames: a failure leaves them only through libjpeg's error
// exit, once nothing with a destructor is alive in them.
jvirt_barray_ptr TvkJpegPagedBlocks::RequestArray(j_common_ptr info, int pool, boolean, JDIMENSION blocksPerRow,
                                                  JDIMENSION rows, JDIMENSION maxAccess)
{
    // libjpeg's arrays last as long as one image, as its own memory manager insists.
    if (pool != JPOOL_IMAGE)
        ERREXIT1(info, JERR_BAD_POOL_ID, pool);
    TvkJpegPagedBlocks& blocks = Of(info);
    Array* array = nullptr;
    if (!blocks.Try([&] {
            blocks.m_Arrays.push_back(std::make_unique<Array>(blocksPerRow, rows, maxAccess));
            array = blocks.m_Arrays.back().get();
        }))
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    return reinterpret_cast<jvirt_barray_ptr>(array);
}

JBLOCKARRAY TvkJpegPagedBlocks::AccessArray(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION first,
                                            JDIMENSION count, boolean writable)
{
    auto* array = reinterpret_cast<Array*>(handle);
    if (!array->Holds(first, count))
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    TvkJpegPagedBlocks& blocks = Of(info);
    JBLOCKARRAY rows = nullptr;
    if (!blocks.Try([&] { rows = array->Access(first, count, writable != FALSE); }))
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
    return rows;
}

void TvkJpegPagedBlocks::FreePool(j_common_ptr info, int pool)
{
    TvkJpegPagedBlocks& blocks = Of(info);
    if (pool == JPOOL_IMAGE)
        blocks.m_Arrays.clear();
    blocks.m_FreePool(info, pool);
}
