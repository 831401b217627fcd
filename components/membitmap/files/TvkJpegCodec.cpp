// libjpeg's decompressor and compressor over a stream, every call behind a recovery point of its own.
#include "TvkJpegCodec.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <jerror.h>

namespace
{
[[noreturn]] void ThrowJpegError(const char* prefix, j_common_ptr common)
{
    throw TvkException(TranslateText(wxString::FromUTF8(prefix)) + GetJpegErrorText(common));
}

constexpr int kIccHeaderBytes = 14;
}

TvkJpegDecoder::TvkJpegDecoder(Tvk64BitStream& stream)
{
    m_Info.err = SetJpegErrorManager(m_Errors);
    Run([&] {
        jpeg_create_decompress(&m_Info);
        SetJpegStreamSource(&m_Info, stream);
    });
}

template <class Step>
void TvkJpegDecoder::Run(Step step)
{
    if (!RunJpegStep(m_Errors, step))
        ThrowJpegError("错误读取 JPEG 文件: ", reinterpret_cast<j_common_ptr>(&m_Info));
}

void TvkJpegDecoder::Start()
{
    Run([&] {
        jpeg_save_markers(&m_Info, JPEG_APP0 + 2, 0xFFFF);
        m_Info.mem->max_memory_to_use = kJpegMemoryLimit;
        jpeg_read_header(&m_Info, TRUE);
        m_Info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&m_Info);
    });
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
}

void TvkJpegDecoder::Finish()
{
    Run([&] { jpeg_finish_decompress(&m_Info); });
}

TvkJpegEncoder::TvkJpegEncoder(Tvk64BitStream& stream)
{
    m_Info.err = SetJpegErrorManager(m_Errors);
    Run([&] {
        jpeg_create_compress(&m_Info);
        SetJpegStreamDestination(&m_Info, stream);
    });
}

template <class Step>
void TvkJpegEncoder::Run(Step step)
{
    if (!RunJpegStep(m_Errors, step))
        ThrowJpegError("错误写入 JPEG 文件: ", reinterpret_cast<j_common_ptr>(&m_Info));
}

void TvkJpegEncoder::Start(int width, int height, int quality, bool progressive, int xDensity, int yDensity)
{
    Run([&] {
        m_Info.image_width = static_cast<JDIMENSION>(width);
        m_Info.image_height = static_cast<JDIMENSION>(height);
        m_Info.input_components = 3;
        m_Info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&m_Info);
        if (quality >= 80)
        {
            m_Info.comp_info[0].h_samp_factor = 1;
            m_Info.comp_info[0].v_samp_factor = 1;
        }
        m_Info.mem->max_memory_to_use = kJpegMemoryLimit;
        m_Info.density_unit = 1;
        m_Info.X_density = static_cast<UINT16>(xDensity);
        m_Info.Y_density = static_cast<UINT16>(yDensity);
        jpeg_set_quality(&m_Info, quality, TRUE);
        if (progressive)
            jpeg_simple_progression(&m_Info);
        m_Info.optimize_coding = TRUE;
        jpeg_start_compress(&m_Info, TRUE);
    });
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
