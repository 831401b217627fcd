// Writing a scan whose entropy-coded bytes are made outside libjpeg's compressor.
#pragma once

#include "TvkJpegGlue.h"

// Replaces the main controller of a compressor that jpeg_start_compress has started with one
// that takes rows without compressing them: jpeg_write_scanlines then writes only the frame and
// scan headers, and jpeg_finish_compress the end of the file. Call it behind a recovery point.
void SkipJpegRowCompression(j_compress_ptr info);
