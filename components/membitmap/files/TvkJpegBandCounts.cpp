// The Huffman symbol counts of one band of MCU rows of a sequential JPEG, taken from its quantised blocks.
#include "TvkJpegBandCounts.h"

void TvkJpegBandCounts::TakeMcu(j_compress_ptr info, JBLOCKROW* blocks) noexcept
{
    // The padding blocks count too: the write pads alike, with zero AC and the DC of the
    // block before in the MCU.
    int b = 0;
    for (int i = 0; i < info->comps_in_scan; ++i)
    {
        const jpeg_component_info& component = *info->cur_comp_info[i];
        const int c = component.component_index;
        for (int k = 0; k < component.MCU_blocks; ++k, ++b)
        {
            const JCOEF* block = blocks[b][0];
            if (m_Mcus == 0 && k == 0)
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
    if (++m_Mcus % info->MCUs_per_row == 0)
        m_RowLastDc[m_Mcus / info->MCUs_per_row - 1] = m_LastDc;
}

void TvkJpegBandCounts::AddTo(TvkJpegSymbolCounts& total, std::array<int, 3>& lastDc) const
{
    total.Add(m_Counts);
    for (std::size_t c = 0; c < lastDc.size(); ++c)
    {
        total.CountDc(m_DcTable[c], m_FirstDc[c] - lastDc[c]);
        lastDc[c] = m_LastDc[c];
    }
}
