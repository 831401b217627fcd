// Huffman coding of one band of MCU rows of a sequential JPEG into its share of the scan's bits.
#include "TvkJpegBandCoder.h"

#include "TvkException.h"
#include "TvkJpegAcSymbols.h"

#include <new>
#include <utility>

// Inline, as the per-symbol step of the coding loop.
inline void TvkJpegBandCoder::Put(const TvkJpegHuffmanCodes& codes, int symbol, int value)
{
    const int length = codes.length[static_cast<std::size_t>(symbol)];
    if (length == 0)
        m_MissingCode = true;
    const int size = symbol & 15;
    // A negative value goes as value - 1 in its size's bits (its one's complement there).
    const std::uint32_t extra = static_cast<std::uint32_t>(value - (value < 0)) & ((1u << size) - 1);
    const std::uint32_t code = codes.code[static_cast<std::size_t>(symbol)];
    m_Bits.Append((code << size) | extra, length + size);
}

void TvkJpegBandCoder::TakeMcu(j_compress_ptr info, JBLOCKROW* blocks) noexcept
{
    if (m_OutOfMemory)
        return;
    // The padding blocks are coded too, as libjpeg's coder codes them.
    try
    {
        int b = 0;
        for (int i = 0; i < info->comps_in_scan; ++i)
        {
            const jpeg_component_info& component = *info->cur_comp_info[i];
            int& lastDc = m_LastDc[static_cast<std::size_t>(component.component_index)];
            const TvkJpegHuffmanCodes& dc = m_Codes.dc[static_cast<std::size_t>(component.dc_tbl_no)];
            const TvkJpegHuffmanCodes& ac = m_Codes.ac[static_cast<std::size_t>(component.ac_tbl_no)];
            for (int k = 0; k < component.MCU_blocks; ++k, ++b)
                CodeBlock(blocks[b][0], lastDc, dc, ac);
        }
    }
    catch (const std::bad_alloc&)
    {
        // No exception may pass libjpeg's frames; TakeBits reports it.
        m_OutOfMemory = true;
    }
}

TvkJpegBitString TvkJpegBandCoder::TakeBits()
{
    if (m_OutOfMemory)
        throw std::bad_alloc();
    TVK_ASSERT(!m_MissingCode);
    m_Bits.Close();
    return std::move(m_Bits);
}

void TvkJpegBandCoder::CodeBlock(const JCOEF* block, int& lastDc, const TvkJpegHuffmanCodes& dc,
                                 const TvkJpegHuffmanCodes& ac)
{
    const int difference = block[0] - lastDc;
    lastDc = block[0];
    Put(dc, JpegSizeCategory(difference), difference);
    ForEachAcSymbol(block, [&](int symbol, int value) { Put(ac, symbol, value); });
}
