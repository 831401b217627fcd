// The line pipeline's pyramid expand node: every coarse input row becomes two output rows of
// twice the width as the rows arrive, so a whole level is never held in memory.
#pragma once

#include "TvkBitmapStreamer.h"

#include <string>
#include <vector>

struct TvkGaussExpandKernels;

// The projection of one level as the expand node sees it.
struct TvkExpandLevelParams
{
    // 0 none, 1 equirectangular, 2 cylindrical, 3 Mercator.
    int horzstretchmode = 0;
    // Pixels of the full turn, 0 when the level is not a full circle.
    int full360width = 0;

    int GetFull180Height() const { return static_cast<int>((std::int64_t{full360width} + 1) / 2); }
};

// Expands its one input by a pyramid level with the 1-6-1 / 8 and 1-1 / 2 taps, wrapping full
// circles, reflecting the rows beyond the poles of an equirectangular level and widening the
// horizontal filter with the latitude of stretched levels. Works on premultiplied RGBA floats.
class TvkGaussExpandBitmapStreamer : public TvkBitmapStreamer
{
public:
    TvkGaussExpandBitmapStreamer();

    // The output (fine) level and the input (coarse) level; set before the pipeline starts.
    TvkExpandLevelParams m_OutputParams;
    TvkExpandLevelParams m_InputParams;

    TvkRect GetRequiredInputRect() override;
    void GetInputPixelFormat(TvkPixelFormat& format, bool& premultiplied) override;
    void ProcessLine(int input, const std::uint8_t* row, const TvkPixelFormat& format, bool premultiplied, int y,
                     int& next) override;
    void Begin() override;

    // The input rectangle an output rectangle needs; clipped to the rows of the input level
    // when the output is a full equirectangular circle.
    TvkRect InputRectFor(const TvkRect& output, bool clip) const;

private:
    void PushOutputRow(const float* expanded, const TvkPixelFormat& format, bool premultiplied, int t);
    void ExpandHorizontally(const float* expanded, float* out);

    TvkRect m_SourceRect;
    bool m_MirrorPoles = false;
    bool m_Stretched = false;
    int m_NextRequiredSourceLine = 0;
    int m_InputFull180Height = 0;
    TvkBitmapLineRing m_Ring;
    // Expanded rows A and B (input width each) and the output line, 16-byte aligned.
    std::vector<float> m_Lines;
    // The stretched filter's rows, and the coarse columns of a full circle gathered by wrapping.
    std::vector<float> m_Scratch;
    std::vector<float> m_Wrapped;
    const TvkGaussExpandKernels* m_Kernels = nullptr;
};

// Expands the RGBA image in the TIFF file inputPath, a full equirectangular circle, by one
// level into an 8-bit RGBA image twice its width and writes it as a TIFF file to outputPath.
void RunExpandStreamerTest(const std::string& inputPath, const std::string& outputPath);
