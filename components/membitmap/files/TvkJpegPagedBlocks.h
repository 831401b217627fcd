// libjpeg's whole-image block buffers kept in paged bitmaps, so that they page under the memory budget.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <wx/string.h>

#include <memory>
#include <vector>

// libjpeg keeps every quantised block of an image in its virtual block arrays while it writes a
// progressive file or optimises Huffman tables, and while it reads a multi-scan (progressive)
// file. libjpeg-turbo keeps them in memory only and fails with "Backing store not supported"
// once they pass its memory limit. Installed on a codec object, this keeps them in bitmaps of
// the virtual-memory manager instead, which pages them to swap files within the memory budget
// as it pages every image. It must outlive the object's use; one per libjpeg object.
class TvkJpegPagedBlocks
{
public:
    TvkJpegPagedBlocks();
    ~TvkJpegPagedBlocks();
    TvkJpegPagedBlocks(const TvkJpegPagedBlocks&) = delete;
    TvkJpegPagedBlocks& operator=(const TvkJpegPagedBlocks&) = delete;

    // Takes over the requests for and accesses to the block arrays of the object, whose memory
    // manager exists; the object's client_data points here from now on.
    void Install(j_common_ptr info);
    // The message of the paged memory's failure that stopped libjpeg; empty when libjpeg
    // stopped for a reason of its own.
    const wxString& GetFailure() const { return m_Failure; }

private:
    class Array;

    static TvkJpegPagedBlocks& Of(j_common_ptr info);
    static jvirt_barray_ptr RequestArray(j_common_ptr info, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                         JDIMENSION rows, JDIMENSION maxAccess);
    static JBLOCKARRAY AccessArray(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION first, JDIMENSION count,
                                   boolean writable);
    static void FreePool(j_common_ptr info, int pool);
    // Runs step, which may throw; false with the failure kept when it threw.
    template <class Step>
    bool Try(Step step) noexcept;

    std::vector<std::unique_ptr<Array>> m_Arrays;
    void (*m_FreePool)(j_common_ptr, int) = nullptr;
    wxString m_Failure;
};
