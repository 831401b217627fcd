// Photoshop documents, classic PSD and large PSB: layered 8- and 16-bit files with masks, flat 8-, 16- and 32-bit files.
#pragma once

#include "TvkICCProfile.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

class Tvk64BitStream;
class TvkMemBitmap;
class TvkMultiLevelProgress;

// One layer to be written; the bitmap is the caller's and must outlive TvkPSDWriter::Save,
// which empties it.
struct TvkPSDLayer
{
    TvkMemBitmap* bitmap = nullptr;
    // 0 no user mask; 1 the bitmap's alpha (white without alpha); 2 all black (layer hidden);
    // any other value all white.
    std::uint32_t maskMode = 0;
    wxString name;
    std::int32_t left = 0;
    std::int32_t top = 0;
};

// The caller sets the option members after construction, adds the layers and saves. Layered
// files hold every layer with its position, name, transparency and user mask above a black
// composite; flat files hold one canvas-sized bitmap as the composite alone.
class TvkPSDWriter
{
public:
    TvkPSDWriter(std::int32_t width, std::int32_t height, std::uint32_t largeDocument);
    ~TvkPSDWriter();
    TvkPSDWriter(const TvkPSDWriter&) = delete;
    TvkPSDWriter& operator=(const TvkPSDWriter&) = delete;

    // The first layer added is the bottom of the stack.
    void AddLayer(TvkMemBitmap* bitmap, std::uint32_t maskMode, const wxString& name, std::int32_t left,
                  std::int32_t top);
    // A fault of the caller for an index outside the list (assertion).
    TvkPSDLayer& GetLayer(int index);
    int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }

    // Writes a temporary file beside fileName and moves it over fileName when complete; on any
    // failure the temporary goes and an old file stays unchanged. Every layer's bitmap is
    // emptied once written (also when a later step fails); release empties a flat file's
    // bitmap too.
    void Save(const wxString& fileName, bool release);
    // Writes the document at the stream's position; the checks of depth, shape and size come
    // before the first byte.
    void WriteFile(Tvk64BitStream& stream, bool release);

    std::int32_t m_Width;
    std::int32_t m_Height;
    std::uint32_t m_LargeDocument; // 1 writes PSB, anything else PSD
    std::uint32_t m_Compression = 0; // 1 PackBits, anything else raw
    std::uint32_t m_Depth = 0;       // 0 8 bits, 1 16 bits, 2 32-bit float (flat only)
    TvkMultiLevelProgress* m_Progress = nullptr;
    TvkICCProfile m_ICCProfile;
    bool m_Flat = false;
    double m_Resolution = 72.0; // dots per inch

private:
    bool IsLarge() const { return m_LargeDocument == 1; }
    bool IsPackBits() const { return m_Compression == 1; }
    void CheckBeforeWriting() const;
    void WriteHeader(Tvk64BitStream& stream);
    void WriteColourModeData(Tvk64BitStream& stream);
    void WriteImageResources(Tvk64BitStream& stream);
    void WriteLayerAndMaskInfo(Tvk64BitStream& stream);
    void WriteLayerInfo(Tvk64BitStream& stream);
    void WriteLayers(Tvk64BitStream& stream);
    void WriteLayerRecord(Tvk64BitStream& stream, const TvkPSDLayer& layer, std::vector<std::int64_t>& lengthFields);
    std::int64_t WriteLayerChannel(Tvk64BitStream& stream, const TvkPSDLayer& layer, int channelId);
    // Whether rows of width samples are packed: a classic file counts each packed row in 2
    // bytes, so rows that might pack beyond 65535 bytes are written raw.
    bool PacksRows(int width) const;
    // The compression code, the row byte counts of channels x rows (when packing, filled in
    // afterwards) and the data writeChannel (index, that channel's counts, null when raw)
    // writes; returns the bytes written.
    std::int64_t WriteChannelBlock(Tvk64BitStream& stream, int channels, int rows, int width,
                                   const std::function<void(int, std::int32_t*)>& writeChannel);
    void WriteMergedImage(Tvk64BitStream& stream);
    void WriteBlankMergedImage(Tvk64BitStream& stream, int channels);
    // A length field: 8 bytes in PSB; 4 bytes in PSD after the 4 GB check.
    void WriteLength(Tvk64BitStream& stream, std::int64_t value);
    // Row byte counts: 4 bytes each in PSB, 2 in PSD.
    void WriteRowCounts(Tvk64BitStream& stream, const std::vector<std::int32_t>& counts);
    int RowCountSize() const { return IsLarge() ? 4 : 2; }

    std::vector<TvkPSDLayer> m_Layers;
};
