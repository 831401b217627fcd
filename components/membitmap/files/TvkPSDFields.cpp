// Small fields of Photoshop documents: counted names and the size limit of the classic form.
#include "TvkPSDFields.h"

#include "TbqTextEncoding.h"
#include "TvkBigEndianOutput.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>

// Builds and writes length-prefixed, zero-padded strings, and rejects sizes too large for 32 bits.
// The limit of 255 bytes lets the length fit its single byte.
std::string PSDCountedString(const wxString& text, int n)
{
    const std::string bytes = EncodeLegacyText(text, 255);
    std::string counted(1, static_cast<char>(bytes.size()));
    counted += bytes;
    const std::size_t unit = static_cast<std::size_t>(std::max(n, 1));
    // The length byte counts towards the padding: with n = 4, five text bytes make 6, padded to 8.
    counted.resize((counted.size() + unit - 1) / unit * unit, '\0');
    return counted;
}

void PSDWriteCountedString(Tvk64BitStream& stream, const wxString& text, int n)
{
    const std::string counted = PSDCountedString(text, n);
    WriteAllBytes(stream, counted.data(), static_cast<std::int64_t>(counted.size()));
}

void PSDCheck4GB(std::int64_t value)
{
    // 2^32 - 1, the largest 32-bit value, still passes.
    if (value >= (std::int64_t{1} << 32))
        throw TvkException(TranslateText(wxString::FromUTF8(
            "Photoshop .psd 文件尺寸超过规约允许的最大的文件尺寸 4GB 。请选择 Photoshop 大文件(.psb)格式代替。")));
}
