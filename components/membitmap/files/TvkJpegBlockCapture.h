// Taking the quantised blocks out of libjpeg's compressor in place of its Huffman coder.
#pragma once

#include "TvkJpegGlue.h"

// Receives each MCU's blocks in libjpeg's order: for each component of the scan, the blocks of
// its part of the MCU row by row, padding blocks included.
class TvkJpegBlockSink
{
public:
    virtual ~TvkJpegBlockSink() = default;
    // Called inside libjpeg, where no exception may pass.
    virtual void TakeMcu(j_compress_ptr info, JBLOCKROW* blocks) noexcept = 0;
};

// Replaces the Huffman coder of a compressor that jpeg_start_compress has started: every MCU
// goes to sink, and no entropy-coded data reaches the destination. Call it behind a recovery point.
void CaptureJpegBlocks(j_compress_ptr info, TvkJpegBlockSink& sink);
