// One band of MCU rows of a sequential JPEG: its quantised blocks copied into the whole image's block rows, and its symbol counts.
#pragma once

#include "TvkJpegBlockCapture.h"
#include "TvkJpegSymbolCounts.h"

#include <array>

class TvkJpegEncoder;

// A band's compressor has the whole image's width, so its blocks are the image's; only the DC
// of each component's first block is coded against a value from the band above.
class TvkJpegStripBlocks final : public TvkJpegBlockSink
{
public:
    // The band starts at MCU row firstMcuRow of the image whose block rows output holds.
    TvkJpegStripBlocks(const TvkJpegEncoder& output, int firstMcuRow) : m_Output(output), m_FirstMcuRow(firstMcuRow) {}

    void TakeMcu(j_compress_ptr info, JBLOCKROW* blocks) noexcept override;
    // Adds the band's counts to total, the DC of each component's first block against lastDc,
    // the component's last DC in the band above (0 above the first), which then becomes this
    // band's last DC.
    void AddTo(TvkJpegSymbolCounts& total, std::array<int, 3>& lastDc) const;

private:
    const TvkJpegEncoder& m_Output;
    int m_FirstMcuRow;
    long m_Mcus = 0;
    // Every symbol but the DC of each component's first block.
    TvkJpegSymbolCounts m_Counts;
    std::array<int, 3> m_FirstDc{};
    std::array<int, 3> m_LastDc{};
    std::array<int, 3> m_DcTable{};
};
