// Writing a scan whose entropy-coded bytes are made outside libjpeg's compressor.
#include "TvkJpegPrecodedScan.h"

#include <jerror.h>
#include <jpegint.h>

#include <algorithm>
#include <cstring>

namespace
{
void StartPass(j_compress_ptr, J_BUF_MODE) {}

void TakeRows(j_compress_ptr, JSAMPARRAY, JDIMENSION* rowCounter, JDIMENSION rowsAvailable)
{
    *rowCounter = rowsAvailable;
}
}

void SkipJpegRowCompression(j_compress_ptr info)
{
    auto* controller = static_cast<jpeg_c_main_controller*>(info->mem->alloc_small(
        reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, sizeof(jpeg_c_main_controller)));
    controller->start_pass = StartPass;
    controller->process_data = TakeRows;
    info->main = controller;
}

void EmitJpegBytes(j_compress_ptr info, const JOCTET* bytes, std::size_t count)
{
    jpeg_destination_mgr& destination = *info->dest;
    // libjpeg writes its next byte without looking: a full buffer is emptied at once.
    while (count > 0)
    {
        const std::size_t fitting = std::min(count, destination.free_in_buffer);
        std::memcpy(destination.next_output_byte, bytes, fitting);
        destination.next_output_byte += fitting;
        destination.free_in_buffer -= fitting;
        bytes += fitting;
        count -= fitting;
        if (destination.free_in_buffer == 0 && !destination.empty_output_buffer(info))
            ERREXIT(info, JERR_CANT_SUSPEND);
    }
}
