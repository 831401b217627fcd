// What libjpeg's warnings mean for a decoded image: those that lose pixels and those that do not, in the program's words.
#include "TvkJpegWarnings.h"

#include "TvkJpegGlue.h"
#include "TvkTranslation.h"

#include <jerror.h>

namespace
{
// The literals in this file are UTF-8, so they are converted explicitly instead of through the
// current locale.
wxString Translated(const char* text)
{
    return TranslateText(wxString::FromUTF8(text));
}

TvkJpegWarning Lost(const wxString& reason)
{
    return {true, Translated("图像数据已损坏: ") + reason};
}

// Unlike the reason given to Lost, text gets no prefix. It arrives translated, because the callers
// fill in values after translating the format.
TvkJpegWarning Kept(const wxString& text)
{
    return {false, text};
}
}

TvkJpegWarning DescribeJpegWarning(j_common_ptr common)
{
    // msg_parm belongs to the latest message, so the values have to be read before libjpeg raises
    // another one.
    const int* values = common->err->msg_parm.i;
    switch (common->err->msg_code)
    {
    case JWRN_HIT_MARKER:
        return Lost(Translated("数据段提前结束"));
    case JWRN_HUFF_BAD_CODE:
        return Lost(Translated("错误的霍夫曼编码"));
    case JWRN_ARITH_BAD_CODE:
        return Lost(Translated("错误的算术编码"));
    case JWRN_MUST_RESYNC:
        return Lost(wxString::Format(Translated("遇到标记 0x%02x，而不是 RST%d"), values[0], values[1]));
    case JWRN_BOGUS_PROGRESSION:
        return Lost(wxString::Format(Translated("分量 %d 的系数 %d 的渐进顺序不一致"), values[0], values[1]));
    case JWRN_EXTRANEOUS_DATA:
        // libjpeg stores the byte count first and the marker second. The translated text names the
        // marker first, hence the swapped order.
        return Kept(wxString::Format(Translated("跳过了标记 0x%02x 之前的 %u 个多余字节"), values[1],
                                     static_cast<unsigned>(values[0])));
    case JWRN_ADOBE_XFORM:
        return Kept(wxString::Format(Translated("未知的 Adobe 颜色变换代码 %d"), values[0]));
    case JWRN_JFIF_MAJOR:
        return Kept(wxString::Format(Translated("未知的 JFIF 版本号 %d.%02d"), values[0], values[1]));
    case JWRN_NOT_SEQUENTIAL:
        return Kept(Translated("忽略了顺序 JPEG 的无效扫描参数"));
    case JWRN_BOGUS_ICC:
        return Kept(Translated("ICC 标记已损坏"));
    default:
        // An unlisted code has no known parameter layout here, so the whole text is taken from
        // GetJpegErrorText instead of from values.
        return Kept(Translated("JPEG 警告: ") + GetJpegErrorText(common));
    }
}

wxString JpegTruncationText()
{
    return Translated("文件不完整，数据在图像结束之前中断");
}

wxString JpegMissingEndText()
{
    return Translated("文件缺少图像结束标记（图像数据完整）");
}
