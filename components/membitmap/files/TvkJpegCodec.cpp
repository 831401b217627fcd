// libjpeg's decompressor and compressor over a stream, every call behind a recovery point of its own.
#include "TvkJpegCodec.h"

#include "Tvk64BitStream.h"
#include "TvkException.h"
#include "TvkJpegBlockCapture.h"
#include "TvkJpegPrecodedScan.h"
#include "TvkJpegSymbolCounts.h"
#include "TvkJpegWarnings.h"
#include "TvkTranslation.h"

#include <jerror.h>

// libjpeg exports the builder of its optimised tables, but the header declaring it is not installed.
extern "C" void jpeg_gen_optimal_table(j_compress_ptr info, JHUFF_TBL* table, long frequencies[]);

namespace
{
// The paged block memory's failure, when it stopped libjpeg, says more than libjpeg's message.
[[noreturn]] void ThrowJpegError(const char* prefix, j_common_ptr common, const TvkJpegPagedBlocks& blocks)
{
    const wxString& paging = blocks.GetFailure();
    if (!paging.empty())
        throw TvkException(TranslateText(wxString::FromUTF8(prefix)) + paging);
    ThrowJpegFailure(common, prefix);
}

constexpr int kIccHeaderBytes = 14;

// Luma keeps libjpeg's default 2x2 sampling below quality 80; chroma is never sampled finer.
int LumaSampling(int quality)
{
    return quality >= 80 ? 1 : 2;
}

// The bytes from the stream's position to its end.
std::int64_t BytesLeft(Tvk64BitStream& stream)
{
    const std::int64_t position = stream.Seek(0, 1);
    return stream.GetSize() - position;
}

// Every block of a Huffman-coded image costs its scans at least one bit, the code of its DC
// value, so the blocks that the header declares need at least this many bytes of data.
std::int64_t LeastHuffmanBytes(const jpeg_decompress_struct& info)
{
    std::int64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += std::int64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
    return blocks / 8;
}

void BuildTable(j_compress_ptr info, JHUFF_TBL*& table, long* counts)
{
    if (!table)
        table = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(info));
    jpeg_gen_optimal_table(info, table, counts);
}
}

int JpegMcuHeight(int quality)
{
    return LumaSampling(quality) * DCTSIZE;
}

TvkJpegDecoder::TvkJpegDecoder(Tvk64BitStream& stream, const wxString& sourceName)
    : m_StreamBytes(BytesLeft(stream))
{
    m_Errors.sourceName = sourceName;
    m_Info.err = SetJpegErrorManager(m_Errors);
    Run([&] {
        jpeg_create_decompress(&m_Info);
        m_Blocks.Install(reinterpret_cast<j_common_ptr>(&m_Info));
        SetJpegStreamSource(&m_Info, stream);
    });
}

template <class Step>
void TvkJpegDecoder::Run(Step step)
{
    if (!RunJpegStep(m_Errors, step))
        ThrowJpegError("错误读取 JPEG 文件: ", reinterpret_cast<j_common_ptr>(&m_Info), m_Blocks);
}

void TvkJpegDecoder::Start()
{
    Run([&] {
        jpeg_save_markers(&m_Info, JPEG_APP0 + 2, 0xFFFF);
        m_Info.mem->max_memory_to_use = kJpegMemoryLimit;
        jpeg_read_header(&m_Info, TRUE);
        // libjpeg makes up the blocks of data that ends early. A header declaring far more
        // blocks than the rest of the stream could code, as hostile sizes do, would have it
        // make up gigabytes for the image and a progressive file's block buffers.
        if (!m_Info.arith_code && LeastHuffmanBytes(m_Info) > m_StreamBytes)
            ERREXIT(&m_Info, JERR_INPUT_EOF);
        // A space without RGB is asked for as RGB: libjpeg then refuses it with its message.
        m_Info.out_color_space = JpegOutputColourSpace(m_Info) == JCS_CMYK ? JCS_CMYK : JCS_RGB;
        jpeg_start_decompress(&m_Info);
    });
    // A file of several scans is read whole by now.
    RefuseDataEndedEarly();
}

void TvkJpegDecoder::RefuseDataEndedEarly()
{
    if (m_Errors.inputEnded && JpegDataEndedEarly(m_Info))
        throw TvkException(TranslateText(wxString::FromUTF8("错误读取 JPEG 文件: ")) + JpegTruncationText());
}

void TvkJpegDecoder::ReadRows(std::uint8_t* rows, int rowBytes, int count)
{
    Run([&] {
        for (int done = 0; done < count;)
        {
            JSAMPROW row = rows + static_cast<std::size_t>(done) * rowBytes;
            const JDIMENSION read = jpeg_read_scanlines(&m_Info, &row, 1);
            // Only a suspending source delivers no row; ours ends cut files with a fake marker.
            if (read == 0)
                ERREXIT(&m_Info, JERR_INPUT_EOF);
            done += static_cast<int>(read);
        }
    });
    RefuseDataEndedEarly();
}

void TvkJpegDecoder::Finish()
{
    Run([&] { jpeg_finish_decompress(&m_Info); });
    if (m_Errors.inputEnded)
        LogJpegWarning(m_Errors, JWRN_JPEG_EOF, JpegMissingEndText());
}

TvkJpegEncoder::TvkJpegEncoder(Tvk64BitStream& stream)
{
    m_Info.err = SetJpegErrorManager(m_Errors);
    Run([&] {
        jpeg_create_compress(&m_Info);
        m_Blocks.Install(reinterpret_cast<j_common_ptr>(&m_Info));
        SetJpegStreamDestination(&m_Info, stream);
    });
}

template <class Step>
void TvkJpegEncoder::Run(Step step)
{
    if (!RunJpegStep(m_Errors, step))
        ThrowJpegError("错误写入 JPEG 文件: ", reinterpret_cast<j_common_ptr>(&m_Info), m_Blocks);
}

void TvkJpegEncoder::SetParameters(int width, int height, int quality, int xDensity, int yDensity)
{
    m_Info.image_width = static_cast<JDIMENSION>(width);
    m_Info.image_height = static_cast<JDIMENSION>(height);
    m_Info.input_components = 3;
    m_Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&m_Info);
    m_Info.comp_info[0].h_samp_factor = LumaSampling(quality);
    m_Info.comp_info[0].v_samp_factor = LumaSampling(quality);
    m_Info.mem->max_memory_to_use = kJpegMemoryLimit;
    m_Info.density_unit = 1;
    m_Info.X_density = static_cast<UINT16>(xDensity);
    m_Info.Y_density = static_cast<UINT16>(yDensity);
    jpeg_set_quality(&m_Info, quality, TRUE);
}

void TvkJpegEncoder::Start(int width, int height, int quality, bool progressive, int xDensity, int yDensity)
{
    Run([&] {
        SetParameters(width, height, quality, xDensity, yDensity);
        if (progressive)
            jpeg_simple_progression(&m_Info);
        m_Info.optimize_coding = TRUE;
        jpeg_start_compress(&m_Info, TRUE);
    });
}

void TvkJpegEncoder::StartCapture(int width, int height, int quality, TvkJpegBlockSink& sink)
{
    Run([&] {
        SetParameters(width, height, quality, 1, 1);
        jpeg_start_compress(&m_Info, TRUE);
        CaptureJpegBlocks(&m_Info, sink);
    });
}

void TvkJpegEncoder::StartWithCounts(int width, int height, int quality, int xDensity, int yDensity,
                                     TvkJpegSymbolCounts& counts)
{
    Run([&] {
        SetParameters(width, height, quality, xDensity, yDensity);
        // A table shared by several components is built once, as libjpeg's statistics pass does.
        bool builtDc[NUM_HUFF_TBLS] = {};
        bool builtAc[NUM_HUFF_TBLS] = {};
        for (int c = 0; c < m_Info.num_components; ++c)
        {
            const jpeg_component_info& component = m_Info.comp_info[c];
            if (!builtDc[component.dc_tbl_no])
                BuildTable(&m_Info, m_Info.dc_huff_tbl_ptrs[component.dc_tbl_no], counts.dc[component.dc_tbl_no].data());
            if (!builtAc[component.ac_tbl_no])
                BuildTable(&m_Info, m_Info.ac_huff_tbl_ptrs[component.ac_tbl_no], counts.ac[component.ac_tbl_no].data());
            builtDc[component.dc_tbl_no] = builtAc[component.ac_tbl_no] = true;
        }
        jpeg_start_compress(&m_Info, TRUE);
    });
}

TvkJpegScanCodes TvkJpegEncoder::ScanCodes() const
{
    TvkJpegScanCodes codes;
    for (std::size_t t = 0; t < codes.dc.size(); ++t)
    {
        if (m_Info.dc_huff_tbl_ptrs[t])
            codes.dc[t] = MakeJpegHuffmanCodes(*m_Info.dc_huff_tbl_ptrs[t]);
        if (m_Info.ac_huff_tbl_ptrs[t])
            codes.ac[t] = MakeJpegHuffmanCodes(*m_Info.ac_huff_tbl_ptrs[t]);
    }
    return codes;
}

void TvkJpegEncoder::StartPrecodedScan()
{
    Run([&] {
        SkipJpegRowCompression(&m_Info);
        // libjpeg writes the headers before it hands the rows on; none of them is read.
        JSAMPROW none = nullptr;
        jpeg_write_scanlines(&m_Info, &none, m_Info.image_height);
    });
}

void TvkJpegEncoder::WriteScanBytes(const std::uint8_t* bytes, std::size_t count)
{
    Run([&] { WriteJpegStreamBytes(&m_Info, bytes, count); });
}

void TvkJpegEncoder::WriteMarker(int marker, const std::uint8_t* bytes, unsigned length)
{
    Run([&] { jpeg_write_marker(&m_Info, marker, bytes, length); });
}

void TvkJpegEncoder::WriteIccChunk(int sequence, int count, const std::uint8_t* bytes, unsigned length)
{
    Run([&] {
        jpeg_write_m_header(&m_Info, JPEG_APP0 + 2, length + kIccHeaderBytes);
        for (const char* c = "ICC_PROFILE"; *c; ++c)
            jpeg_write_m_byte(&m_Info, *c);
        jpeg_write_m_byte(&m_Info, 0);
        jpeg_write_m_byte(&m_Info, sequence);
        jpeg_write_m_byte(&m_Info, count);
        for (unsigned i = 0; i < length; ++i)
            jpeg_write_m_byte(&m_Info, bytes[i]);
    });
}

void TvkJpegEncoder::WriteRows(std::uint8_t* rows, int rowBytes, int count)
{
    Run([&] {
        for (int done = 0; done < count;)
        {
            JSAMPROW row = rows + static_cast<std::size_t>(done) * rowBytes;
            const JDIMENSION written = jpeg_write_scanlines(&m_Info, &row, 1);
            if (written == 0)
                ERREXIT(&m_Info, JERR_FILE_WRITE);
            done += static_cast<int>(written);
        }
    });
}

void TvkJpegEncoder::Finish()
{
    Run([&] { jpeg_finish_compress(&m_Info); });
}
