// Reading a JPEG stream into a pf24bit bitmap: bands of rows (print inks turned into RGB), the ICC profile of its APP2 chunks and the EXIF turn.
#include "TvkMemBitmap.h"

#include "TvkEXIFStreamIO.h"
#include "TvkImageFileType.h"
#include "TvkJpegCodec.h"
#include "TvkJpegInks.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr int kBandBytes = 120000;
constexpr int kIccHeaderBytes = 14;

// The turn that the EXIF orientation asks for; an unreadable EXIF block turns nothing.
int ReadOrientation(Tvk64BitStream& stream)
{
    SeekTo(stream, 0);
    int angle = 0;
    try
    {
        angle = ReadJpegExifOrientation(stream);
    }
    catch (const TvkException&)
    {
    }
    SeekTo(stream, 0);
    return angle;
}

bool IsIccChunk(const jpeg_saved_marker_ptr marker)
{
    return marker->marker == JPEG_APP0 + 2 && marker->data_length >= kIccHeaderBytes &&
           std::memcmp(marker->data, "ICC_PROFILE", 12) == 0;
}

// Joins chunks 1 to N of the saved segments; a broken sequence (a number below 1, counts that
// differ, a number seen twice, a chunk missing) gives no profile.
void ReadIccProfile(jpeg_saved_marker_ptr markers, TvkICCProfile& profile)
{
    profile.Clear();
    int count = -1;
    std::vector<jpeg_saved_marker_ptr> chunks;
    for (jpeg_saved_marker_ptr marker = markers; marker; marker = marker->next)
    {
        if (!IsIccChunk(marker))
            continue;
        const int sequence = marker->data[12];
        if (count < 0)
        {
            count = marker->data[13];
            chunks.assign(static_cast<std::size_t>(count) + 1, nullptr);
        }
        if (sequence < 1 || marker->data[13] != count || (sequence <= count && chunks[sequence]))
            return;
        if (sequence <= count)
            chunks[sequence] = marker;
    }
    if (count <= 0 || std::find(chunks.begin() + 1, chunks.end(), nullptr) != chunks.end())
        return;
    std::int64_t size = 0;
    for (int i = 1; i <= count; ++i)
        size += chunks[i]->data_length - kIccHeaderBytes;
    profile.SetData(nullptr, static_cast<std::int32_t>(size));
    std::uint8_t* target = profile.GetData();
    for (int i = 1; i <= count; ++i)
    {
        const std::size_t length = chunks[i]->data_length - kIccHeaderBytes;
        if (length > 0)
            std::memcpy(target, chunks[i]->data + kIccHeaderBytes, length);
        target += length;
    }
}
}

void TvkMemBitmap::LoadJPEG(Tvk64BitStream& stream, const wxString& sourceName)
{
    const int angle = m_Data->m_HonorExifOrientation ? ReadOrientation(stream) : 0;
    TvkProgressLevelScope level(m_Progress, 1);
    TvkJpegDecoder decoder(stream, sourceName);
    decoder.Start();
    const jpeg_decompress_struct& info = decoder.Info();
    const bool inks = info.out_color_space == JCS_CMYK;
    if (info.output_components != (inks ? 4 : 3) && (inks || info.output_components != 1))
        throw TvkException(
            wxString::Format(TranslateText(wxString::FromUTF8("不被支持的组件数: %d")), info.output_components));
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    SetSizeAndFormat(width, height, pf24bit, false);
    TvkBitmapAccess access(*this, TvkBitmapAccess::Write);
    const int rowBytes = info.output_components * width;
    const int bandRows = std::clamp(kBandBytes / rowBytes / 8 * 8, 1, std::max(height, 1));
    std::vector<std::uint8_t> band(static_cast<std::size_t>(rowBytes) * bandRows);
    for (int first = 0; first < height; first += bandRows)
    {
        const int end = std::min(first + bandRows, height);
        if (m_Progress)
            m_Progress->StepTo(static_cast<double>(end) * 100.0 / height);
        decoder.ReadRows(band.data(), rowBytes, end - first);
        if (m_Progress)
            m_Progress->CheckAbort();
        for (int y = first; y < end; ++y)
        {
            KeepLineMapped(y);
            const std::uint8_t* decoded = band.data() + static_cast<std::size_t>(y - first) * rowBytes;
            if (inks)
                JpegInksToRgb(decoded, GetLine(y), width, info.saw_Adobe_marker != 0);
            else
                std::memcpy(GetLine(y), decoded, rowBytes);
        }
    }
    access.Close();
    // A print file's profile describes its inks, not the RGB it was turned into.
    if (inks)
        m_Data->m_ICCProfile.Clear();
    else
        ReadIccProfile(info.marker_list, m_Data->m_ICCProfile);
    decoder.Finish();
    if (angle != 0)
        TurnUpright(angle);
}

void TvkMemBitmap::TurnUpright(int angle)
{
    // The turned image is a new record; it keeps what was read, and the resolutions follow the axes.
    TvkMemBitmap turned;
    turned.m_Progress = m_Progress;
    turned.CopyFileProperties(*this);
    turned.RotateFrom(*this, -angle);
    if (angle == 90 || angle == 270)
        std::swap(turned.m_Data->m_XResolution, turned.m_Data->m_YResolution);
    turned.m_Progress = nullptr;
    *this = turned;
}
