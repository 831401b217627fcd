// Taking the quantised blocks out of libjpeg's compressor in place of its Huffman coder.
#include "TvkJpegBlockCapture.h"

#include <jpegint.h>

namespace
{
// libjpeg calls the coder through the public part, which must come first.
struct CaptureCoder
{
    jpeg_entropy_encoder pub;
    TvkJpegBlockSink* sink;
};

void StartPass(j_compress_ptr, boolean) {}

boolean EncodeMcu(j_compress_ptr info, JBLOCKROW* blocks)
{
    reinterpret_cast<CaptureCoder*>(info->entropy)->sink->TakeMcu(info, blocks);
    return TRUE;
}

void FinishPass(j_compress_ptr) {}
}

void CaptureJpegBlocks(j_compress_ptr info, TvkJpegBlockSink& sink)
{
    auto* coder = static_cast<CaptureCoder*>(
        info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, sizeof(CaptureCoder)));
    coder->pub.start_pass = StartPass;
    coder->pub.encode_mcu = EncodeMcu;
    coder->pub.finish_pass = FinishPass;
    coder->sink = &sink;
    info->entropy = &coder->pub;
}
