// The Huffman symbol counts of one band of MCU rows of a sequential JPEG, taken from its quantised blocks.
#pragma once

#include "TvkJpegBlockCapture.h"
#include "TvkJpegSymbolCounts.h"

#include <array>

// A band's compressor has the whole image's width, so its blocks are the image's; only the DC
// of each component's first block is coded against a value from the band above.
class TvkJpegBandCounts final : public TvkJpegBlockSink
{
public:
    // rowLastDc: from the band's first MCU row on, where each MCU row leaves each component's
    // last DC, the predictors of the row below.
    explicit TvkJpegBandCounts(std::array<int, 3>* rowLastDc) : m_RowLastDc(rowLastDc) {}

    void TakeMcu(j_compress_ptr info, JBLOCKROW* blocks) noexcept override;
    // Adds the band's counts to total, the DC of each component's first block against lastDc,
    // the component's last DC in the band above (0 above the first), which then becomes this
    // band's last DC.
    void AddTo(TvkJpegSymbolCounts& total, std::array<int, 3>& lastDc) const;

private:
    std::array<int, 3>* m_RowLastDc;
    long m_Mcus = 0;
    // Every symbol but the DC of each component's first block.
    TvkJpegSymbolCounts m_Counts;
    std::array<int, 3> m_FirstDc{};
    std::array<int, 3> m_LastDc{};
    std::array<int, 3> m_DcTable{};
};
