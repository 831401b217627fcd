// libjpeg's decompressor and compressor over a stream, every call behind a recovery point of its own.
#pragma once

#include "TvkJpegGlue.h"
#include "TvkJpegHuffmanCodes.h"
#include "TvkJpegPagedBlocks.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class Tvk64BitStream;
class TvkJpegBlockSink;
struct TvkJpegSymbolCounts;

// libjpeg's limit of working memory, in both directions. Its whole-image block buffers, the
// only memory the limit governs, are paged by TvkJpegPagedBlocks instead, so that no image
// fails for their size.
constexpr long kJpegMemoryLimit = 209715200;

// The rows of an MCU at that quality: 16 where luma is sampled 2x2, else 8.
int JpegMcuHeight(int quality);

// Runs step, which makes only libjpeg calls, with the error manager's jump buffer set in a
// frame that holds no object with a destructor; false when libjpeg failed.
template <class Step>
bool RunJpegStep(TvkJpegErrorManager& errors, Step& step)
{
    if (setjmp(errors.jump))
        return false;
    step();
    return true;
}

// Owns a decompressor reading from the stream (not owned), whose block buffers are paged.
// Every failure throws "错误读取 JPEG 文件: " and the reason (GetJpegFailureReason), or the
// paged memory's. Data that ends before the image does, and damaged data that libjpeg would
// fill with made-up pixels, fail; warnings that lose nothing go to the log behind sourceName.
class TvkJpegDecoder
{
public:
    TvkJpegDecoder(Tvk64BitStream& stream, const wxString& sourceName);
    ~TvkJpegDecoder() { jpeg_destroy_decompress(&m_Info); }
    TvkJpegDecoder(const TvkJpegDecoder&) = delete;
    TvkJpegDecoder& operator=(const TvkJpegDecoder&) = delete;

    // Keeps every APP2 segment, limits the memory, reads the header and starts RGB output, or
    // CMYK output for the print colour spaces (JpegOutputColourSpace). A Huffman-coded header
    // whose blocks the rest of the stream cannot code fails as data that ends early does.
    void Start();
    // The next count output rows into rows, each rowBytes apart.
    void ReadRows(std::uint8_t* rows, int rowBytes, int count);
    // Reads up to the end-of-image marker; a file that ends without one after the whole image
    // gets a warning.
    void Finish();
    const jpeg_decompress_struct& Info() const { return m_Info; }

private:
    template <class Step>
    void Run(Step step);
    // Fails once the input ended while image data was still to come.
    void RefuseDataEndedEarly();

    jpeg_decompress_struct m_Info{};
    TvkJpegErrorManager m_Errors;
    TvkJpegPagedBlocks m_Blocks;
    // The bytes of the stream from where decoding starts.
    std::int64_t m_StreamBytes;
};

// Owns a compressor writing to the stream (not owned), whose block buffers are paged. Every
// failure throws "错误写入 JPEG 文件: " and libjpeg's message, or the paged memory's.
class TvkJpegEncoder
{
public:
    explicit TvkJpegEncoder(Tvk64BitStream& stream);
    ~TvkJpegEncoder() { jpeg_destroy_compress(&m_Info); }
    TvkJpegEncoder(const TvkJpegEncoder&) = delete;
    TvkJpegEncoder& operator=(const TvkJpegEncoder&) = delete;

    // RGB input of the size with libjpeg's defaults, then the quality, chroma sampling (none
    // from quality 80 on), memory limit, density in dots per inch, progression and optimised
    // Huffman tables; then writes the start of the file up to the JFIF segment.
    void Start(int width, int height, int quality, bool progressive, int xDensity, int yDensity);
    void WriteMarker(int marker, const std::uint8_t* bytes, unsigned length);
    // An APP2 ICC_PROFILE segment: the identifier, sequence number, chunk count and the bytes.
    void WriteIccChunk(int sequence, int count, const std::uint8_t* bytes, unsigned length);
    void WriteRows(std::uint8_t* rows, int rowBytes, int count);
    void Finish();

    // A band of rows of a larger image, with Start's sequential parameters but libjpeg's
    // standard Huffman tables: the quantised blocks of every MCU go to sink instead of the
    // Huffman coder, so the stream gets only the headers.
    void StartCapture(int width, int height, int quality, TvkJpegBlockSink& sink);
    // Start's sequential file with the Huffman tables that libjpeg's optimisation builds from
    // the counts of the file's symbols (which the table builder uses up); the scan then comes
    // coded already, through StartPrecodedScan.
    void StartWithCounts(int width, int height, int quality, int xDensity, int yDensity,
                         TvkJpegSymbolCounts& counts);
    // The codes of the Huffman tables that StartWithCounts built.
    TvkJpegScanCodes ScanCodes() const;
    // After StartWithCounts and the markers: writes the frame and scan headers and takes every
    // row without compressing it, so that the caller writes the scan's entropy-coded bytes with
    // WriteScanBytes, then Finish.
    void StartPrecodedScan();
    // Straight to the stream, behind the headers that libjpeg's buffer holds.
    void WriteScanBytes(const std::uint8_t* bytes, std::size_t count);

private:
    template <class Step>
    void Run(Step step);
    // Everything but progression and Huffman optimisation: RGB input, libjpeg's defaults,
    // sampling, memory limit, density and quality.
    void SetParameters(int width, int height, int quality, int xDensity, int yDensity);

    jpeg_compress_struct m_Info{};
    TvkJpegErrorManager m_Errors;
    TvkJpegPagedBlocks m_Blocks;
};
