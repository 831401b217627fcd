// The parameters of one output file format each, their text forms and descriptions.
#include "TorxFileFormatParams.h"

#include "TbqNumberText.h"
#include "TorxCodeWords.h"
#include "TorxTextWords.h"
#include "TvkQTVRConverter.h"
#include "TvkTranslation.h"

#include <array>

namespace
{
// Converts each format's parameter record to one line of words and back, and to a translated
// description. Parse takes words from a TorxWordReader in the order in which Format writes them,
// so a change to one side needs the same change in the other. Coded fields pass through the word
// tables below, which serve both directions. The JPEG, TIFF, PSD and OpenEXR records are filled
// field by field and tolerate bad words, while the QuickTime VR record is replaced as a whole or
// not at all.
const TorxCodeWord kDepthWords[] = {{0, "8bit"}, {1, "16bit"}, {2, "float"}};
const TorxCodeWord kTiffCompressionWords[] = {{0, "none"}, {1, "packbits"}, {2, "lzw"}};
const TorxCodeWord kPsdCompressionWords[] = {{0, "none"}, {1, "packbits"}};
const TorxCodeWord kTiffAlphaWords[] = {{0, "alpha_assoc"}, {1, "alpha_unassoc"}, {2, "alpha_separate"}, {3, "alpha_none"}};

wxString Translated(const char* text)
{
    // The literals hold Chinese text, so they are decoded as UTF-8 whatever the locale; this file
    // has to stay saved in that encoding.
    return TranslateText(wxString::FromUTF8(text));
}

// Keeps the field when the word is not in the table.
void ParseCodeWord(std::span<const TorxCodeWord> table, const wxString& word, std::int32_t& field)
{
    // Has no starting value, so it may be read only after CodeOfWord has returned true.
    int code;
    if (CodeOfWord(table, word, code))
        field = code;
}

wxString DescribeDepth(std::int32_t depth)
{
    switch (depth)
    {
    case 1:
        return Translated("16 bits");
    case 2:
        return Translated("32 bits");
    // Takes code 0 and any code outside the table, so a stray depth still gets a description.
    default:
        return Translated("8 bits");
    }
}

wxString DescribeCompression(std::int32_t compression)
{
    switch (compression)
    {
    case 1:
        return Translated("packbits 压缩");
    case 2:
        return Translated("LZW 压缩");
    // Also reached by codes outside 0 to 2.
    default:
        return Translated("无压缩");
    }
}

wxString DescribeQuality(std::int32_t quality)
{
    // The translated text is itself the format string: a translation must keep one %d and the
    // doubled percent sign. Quality 70 then shows as 70%.
    return wxString::Format(Translated("品质: %d%%"), quality);
}

// The text form of the QuickTime VR record walks these in order.
constexpr std::array kQtvrViewFields{&TorxQtvrParams::initialPan,  &TorxQtvrParams::minPan,  &TorxQtvrParams::maxPan,
                                     &TorxQtvrParams::initialTilt, &TorxQtvrParams::minTilt, &TorxQtvrParams::maxTilt,
                                     &TorxQtvrParams::initialFov,  &TorxQtvrParams::minFov,  &TorxQtvrParams::maxFov};
}

void TorxJpegParams::Parse(const wxString& text)
{
    TorxWordReader words(text);
    int value;
    // Next() runs whether or not the conversion succeeds, so a bad first word does not shift the
    // second: "x 1" keeps the quality and sets progressive. The quality's range is not checked.
    if (TryStringToInt(words.Next(), value))
        quality = value;
    if (TryStringToInt(words.Next(), value))
        progressive = value != 0;
}

wxString TorxJpegParams::Format() const
{
    return wxString::Format("%d %d", quality, progressive ? 1 : 0);
}

wxString TorxJpegParams::Describe() const
{
    wxString text = DescribeQuality(quality);
    if (progressive)
        text += Translated(", 渐进");
    return text;
}

void TorxTiffParams::Parse(const wxString& text)
{
    TorxWordReader words(text);
    ParseCodeWord(kDepthWords, words.Next(), depth);
    ParseCodeWord(kTiffCompressionWords, words.Next(), compression);
    int code = 0;
    // Unlike the two fields before it, alpha is set on every call. Parsing "16bit lzw" into a
    // record with alpha 3 gives depth 1, compression 2 and alpha 0.
    alpha = CodeOfWord(kTiffAlphaWords, words.Next(), code) ? code : 0;
}

wxString TorxTiffParams::Format() const
{
    // Depth 1, compression 2 and alpha 3 become the words 16bit, lzw and alpha_none, in the order
    // Parse reads them.
    return JoinWords({WordOfCode(kDepthWords, depth, "8bit"), WordOfCode(kTiffCompressionWords, compression, "none"),
                      WordOfCode(kTiffAlphaWords, alpha, "alpha_assoc")});
}

wxString TorxTiffParams::Describe() const
{
    wxString text = DescribeDepth(depth) + ", " + DescribeCompression(compression);
    switch (alpha)
    {
    case 1:
        return text + Translated(", 无关联的 alpha");
    case 2:
        return text + Translated(", 分离的 alpha");
    case 3:
        return text + Translated(", 无 alpha");
    // Associated alpha, code 0, is the ordinary case and adds nothing to the description.
    default:
        return text;
    }
}

void TorxPsdParams::Parse(const wxString& text)
{
    TorxWordReader words(text);
    ParseCodeWord(kDepthWords, words.Next(), depth);
    ParseCodeWord(kPsdCompressionWords, words.Next(), compression);
    // Set on every call, so a text without a third word turns a flat record back into a layered
    // one.
    layout = words.Next() == "flat" ? 1 : 0;
}

wxString TorxPsdParams::Format() const
{
    return JoinWords({WordOfCode(kDepthWords, depth, "8bit"), WordOfCode(kPsdCompressionWords, compression, "none"),
                      layout == 1 ? "flat" : "layered"});
}

wxString TorxPsdParams::Describe() const
{
    // The shared description knows code 2 as LZW, which the PSD table lacks; any code but 1 is
    // therefore described as uncompressed.
    wxString text = DescribeDepth(depth) + ", " + DescribeCompression(compression == 1 ? 1 : 0);
    if (layout == 1)
        text += Translated(", 无分层");
    return text;
}

void TorxQtvrParams::Parse(const wxString& text)
{
    // Into a copy first: a failing word must not leave a half-read record.
    TorxQtvrParams read = *this;
    TorxWordReader words(text);
    read.windowWidth = StringToInt(words.Next());
    read.windowHeight = StringToInt(words.Next());
    read.autoCubeFaceSize = StringToBool(words.Next());
    read.cubeFaceSize = StringToInt(words.Next());
    read.jpegQuality = StringToInt(words.Next());
    read.reservedFlag = StringToBool(words.Next());
    // Nine view values follow the six words above, which makes the fifteen. A field added to the
    // array lengthens the text, and texts written before then fail to parse.
    for (auto field : kQtvrViewFields)
        read.*field = StringToDouble(words.Next());
    *this = read;
}

wxString TorxQtvrParams::Format() const
{
    wxString text = wxString::Format("%d %d %s %d %d %s", windowWidth, windowHeight, BoolToString(autoCubeFaceSize),
                                     cubeFaceSize, jpegQuality, BoolToString(reservedFlag));
    // Uses the same array as Parse, so the order of the view values cannot differ between the two.
    for (auto field : kQtvrViewFields)
        text += ' ' + DoubleToString(this->*field);
    return text;
}

wxString TorxQtvrParams::Describe() const
{
    wxString text = DescribeQuality(jpegQuality);
    // The face size has an effect only when the automatic size is off, so it is named only then.
    if (!autoCubeFaceSize)
        text += wxString::Format(Translated(", 立方体表面尺寸: %d 像素"), cubeFaceSize);
    return text + ", ...";
}

void TorxQtvrParams::GetViewValues(TvkQTVRViewLimits& limits) const
{
    // Filled by position, so this order has to match the one TvkQTVRViewLimits expects.
    limits = {initialPan, minPan, maxPan, initialTilt, minTilt, maxTilt, initialFov, minFov, maxFov};
}

void TorxExrParams::Parse(const wxString& text)
{
    TorxWordReader words(text);
    // Any other word, or none, clears the alpha channel; the earlier value is not kept.
    alpha = words.Next() == "withalpha" ? 1 : 0;
}

wxString TorxExrParams::Format() const
{
    return alpha == 1 ? "withalpha" : "noalpha";
}

wxString TorxExrParams::Describe() const
{
    return Translated(alpha == 1 ? "有 alpha 通道" : "无 alpha 通道");
}
