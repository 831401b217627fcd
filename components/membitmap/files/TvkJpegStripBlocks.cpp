// One band of MCU rows of a sequential JPEG: its quantised blocks copied into the whole image's block rows, and its symbol counts.
#include "TvkJpegStripBlocks.h"

#include "TvkJpegCodec.h"

#include <cstring>

void TvkJpegStripBlocks::TakeMcu(j_compress_ptr info, JBLOCKROW* blocks) noexcept
{
    const auto bandRow = static_cast<JDIMENSION>(m_Mcus / info->MCUs_per_row);
    const auto column = static_cast<JDIMENSION>(m_Mcus % info->MCUs_per_row);
    const bool first = m_Mcus == 0;
    ++m_Mcus;
    int b = 0;
    for (int i = 0; i < info->comps_in_scan; ++i)
    {
        const jpeg_component_info& component = *info->cur_comp_info[i];
        const int c = component.component_index;
        const std::vector<JBLOCKROW>& rows = m_Output.BlockRows(c);
        for (int y = 0; y < component.MCU_height; ++y)
            for (int x = 0; x < component.MCU_width; ++x, ++b)
            {
                const JCOEF* block = blocks[b][0];
                const JDIMENSION bandY = bandRow * component.MCU_height + y;
                const JDIMENSION blockX = column * component.MCU_width + x;
                // Padding blocks are counted but not kept: the final write pads alike, with zero AC
                // and the DC of the block before in the MCU.
                if (blockX < component.width_in_blocks && bandY < component.height_in_blocks)
                {
                    const std::size_t imageY = static_cast<std::size_t>(m_FirstMcuRow) * component.MCU_height + bandY;
                    std::memcpy(rows[imageY][blockX], block, sizeof(JBLOCK));
                }
                if (first && x == 0 && y == 0)
                {
                    m_FirstDc[c] = block[0];
                    m_DcTable[c] = component.dc_tbl_no;
                }
                else
                {
                    m_Counts.CountDc(component.dc_tbl_no, block[0] - m_LastDc[c]);
                }
                m_LastDc[c] = block[0];
                m_Counts.CountAc(component.ac_tbl_no, block);
            }
    }
}

void TvkJpegStripBlocks::AddTo(TvkJpegSymbolCounts& total, std::array<int, 3>& lastDc) const
{
    total.Add(m_Counts);
    for (std::size_t c = 0; c < lastDc.size(); ++c)
    {
        total.CountDc(m_DcTable[c], m_FirstDc[c] - lastDc[c]);
        lastDc[c] = m_LastDc[c];
    }
}
