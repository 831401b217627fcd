// The outside blenders, Enblend and Seamweave: their record, version probe and runner.
#pragma once

#include "TvkRect.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class TvkMemBitmap;
class TvkMultiLevelProgress;

// Blender kinds of the stitch context: 2 is Seamweave, every other value Enblend.
constexpr int kBlendPluginSeamweave = 2;

// Filled by its user for one blend job and destroyed with it.
struct TbqBlendPlugin
{
    // Seamweave too gets full-size layers without offsets; no caller sets it.
    bool fullSizeLayers = false;
    wxString seamweaveOptions;
    wxString enblendOptions;
    wxString seamweaveApp;
    wxString enblendApp;
    // May stay null; not owned.
    TvkMultiLevelProgress* progress = nullptr;
    // The program's output is not captured: it goes to this process's own streams.
    bool showConsole = false;

    // The configured program of the kind; with check, one that is not configured or not an
    // existing file is refused.
    wxString CheckApplication(int kind, bool check) const;
    // a << 48 | b << 32 | c << 16 | d, or 0 when no version is found. Only a failure to
    // start the program throws.
    static std::uint64_t GetSeamweaveVersion(const wxString& application);
    // Blends existing layer files into outputFile. rectangles may be shorter than
    // layerFiles; a file without one is always passed. A wrapWidth above 0 (Seamweave 1.2 and
    // later with wrap) asks for a result of that width starting at output column 0, with x
    // offsets from that column.
    void Run(const std::vector<wxString>& layerFiles, const wxString& outputFile, int kind, bool wrap,
             const std::vector<TvkRect>& rectangles, bool useOffsets, bool yOffsetsFromBottom,
             int wrapWidth = 0) const;
    // Blends the layers, one rectangle each, into output, which comes back at
    // outputWidth x outputHeight in the pixel format the program wrote.
    void BlendLayers(const std::vector<TvkMemBitmap*>& layers, TvkMemBitmap* output, int kind, bool wrap,
                     const std::vector<TvkRect>& rectangles, int outputWidth, int outputHeight) const;
};
