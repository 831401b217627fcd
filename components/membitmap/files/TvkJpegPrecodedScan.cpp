// Writing a scan whose entropy-coded bytes are made outside libjpeg's compressor.
#include "TvkJpegPrecodedScan.h"

#include <jpegint.h>

namespace
{
void StartPass(j_compress_ptr, J_BUF_MODE) {}

// Reporting every offered row as taken lets jpeg_write_scanlines advance its line count, which
// jpeg_finish_compress checks against the image height.
void TakeRows(j_compress_ptr, JSAMPARRAY, JDIMENSION* rowCounter, JDIMENSION rowsAvailable)
{
    *rowCounter = rowsAvailable;
}
}

void SkipJpegRowCompression(j_compress_ptr info)
{
    // Comes from the image pool, so libjpeg frees it together with the image's other memory.
    auto* controller = static_cast<jpeg_c_main_controller*>(info->mem->alloc_small(
        reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, sizeof(jpeg_c_main_controller)));
    controller->start_pass = StartPass;
    controller->process_data = TakeRows;
    info->main = controller;
}
