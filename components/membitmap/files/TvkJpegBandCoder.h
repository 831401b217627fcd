// Huffman coding of one band of MCU rows of a sequential JPEG into its share of the scan's bits.
#pragma once

#include "TvkJpegBitString.h"
#include "TvkJpegBlockCapture.h"
#include "TvkJpegHuffmanCodes.h"

#include <array>

// A band's compressor has the whole image's width, so its MCUs are the image's; only the DC
// predictors come from the band above. The bits are what libjpeg's Huffman coder writes for the
// band, before byte stuffing, starting wherever the band above ends.
class TvkJpegBandCoder final : public TvkJpegBlockSink
{
public:
    // lastDc: each component's DC of its last block above the band (0 above the first band).
    TvkJpegBandCoder(const TvkJpegScanCodes& codes, const std::array<int, 3>& lastDc)
        : m_Codes(codes), m_LastDc(lastDc)
    {
    }

    void TakeMcu(j_compress_ptr info, JBLOCKROW* blocks) noexcept override;
    // The band's bits, closed and moved out. Throws what the coding met: std::bad_alloc, or an
    // assertion failure for a symbol that the tables lack (counts that missed it).
    TvkJpegBitString TakeBits();

private:
    void CodeBlock(const JCOEF* block, int& lastDc, const TvkJpegHuffmanCodes& dc, const TvkJpegHuffmanCodes& ac);
    // The symbol's code, then its value's size (symbol & 15) in bits.
    void Put(const TvkJpegHuffmanCodes& codes, int symbol, int value);

    const TvkJpegScanCodes& m_Codes;
    std::array<int, 3> m_LastDc;
    TvkJpegBitString m_Bits;
    bool m_MissingCode = false;
    bool m_OutOfMemory = false;
};
