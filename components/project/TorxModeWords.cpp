// The words of the project file for mode codes, optional numbers, rounded integers and
// pixel formats, and the two prefix tests by which the reader recognises its lines.
#include "TorxModeWords.h"

#include "TbqNumberText.h"
#include "TbqStringSplitting.h"
#include "TorxCodeWords.h"
#include "TorxTextWords.h"
#include "TvkTranslation.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace
{
// Translates between the text of a project file and the codes, numbers and pixel formats held in
// memory. Photometric modes go through code and word tables with exact matching, while the link,
// file name and folder modes use position-indexed lists matched without regard to case. Unknown
// mode words fall back to a default, whereas the integer parsers throw on text they cannot
// represent. The number parsers differ in strictness: optional values become unset, measured
// values may become unknown, and integers are range checked after rounding or truncation.
const TorxCodeWord kExposureModes[] = {{0, "auto"}, {1, "disabled"}, {2, "finetune"}, {3, "full"}, {4, "keep"}};
const TorxCodeWord kVignettingModes[] = {{0, "disabled"}, {1, "enabled"}, {2, "keep"}};
const TorxCodeWord kWhiteBalanceModes[] = {{0, "auto"}, {1, "disabled"}, {2, "enabled"}, {3, "keep"}};
const TorxCodeWord kCameraCurveModes[] = {{0, "auto"}, {1, "default"}, {2, "keep"}};

template <size_t N>
wxString FormatMode(const TorxCodeWord (&table)[N], int code)
{
    // The first entry doubles as the fallback word, so code 0 has to stay at the front of each
    // table to agree with ParseMode, which falls back to 0.
    return WordOfCode(table, code, table[0].word);
}

template <size_t N>
int ParseMode(const TorxCodeWord (&table)[N], const wxString& word)
{
    int code = 0;
    // The lookup's output is used only on success; an unmatched word yields 0 whatever the lookup
    // left in code.
    return CodeOfWord(table, word, code) ? code : 0;
}

[[noreturn]] void ThrowInvalidInteger(const wxString& text)
{
    throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("%s 是不正确的整数值")), text));
}

// The number as an int when it is finite and fits; the text names the failure otherwise.
int CheckedInt(double number, const wxString& text, bool nonNegative)
{
    // Both int limits are exact in a double, so the comparison has no rounding error at the edges.
    // It must precede the cast, because converting an out-of-range double to int is undefined. The
    // negated form also catches NaN.
    const double lowest = nonNegative ? 0.0 : static_cast<double>(std::numeric_limits<int>::min());
    if (!(number >= lowest && number <= static_cast<double>(std::numeric_limits<int>::max())))
        ThrowInvalidInteger(text);
    return static_cast<int>(number);
}

int BitsOf(TvkPixelDataType type)
{
    switch (type)
    {
    case vkpf16BitInt:
        return 16;
    case vkpf32BitFloat:
        return 32;
    // Any data type other than the two above is written as 8 bits.
    default:
        return 8;
    }
}
}

// The position of a word is its code, so reordering words changes what existing files mean. Here
// the default is 1, so unknown text reads as "nolink" rather than "link".
const TorxModeWordTable kHdrLinkModeWords{{"link", "nolink", "nohdr", "", "", ""}, 1};
const TorxModeWordTable kProjectFileNameModeWords{{"firstsourceimage", "custom", "", "", "", ""}, 0};
const TorxModeWordTable kProjectFolderModeWords{{"sourcefolder", "custom", "", "", "", ""}, 0};
const TorxModeWordTable kPanoramaFileNameModeWords{{"asproject", "custom", "", "", "", ""}, 0};
const TorxModeWordTable kPanoramaFolderModeWords{{"projectfolder", "sourcefolder", "custom", "", "", ""}, 0};

wxString FormatExposureMode(int code)
{
    return FormatMode(kExposureModes, code);
}

int ParseExposureMode(const wxString& word)
{
    return ParseMode(kExposureModes, word);
}

wxString FormatVignettingMode(int code)
{
    return FormatMode(kVignettingModes, code);
}

int ParseVignettingMode(const wxString& word)
{
    return ParseMode(kVignettingModes, word);
}

wxString FormatWhiteBalanceMode(int code)
{
    return FormatMode(kWhiteBalanceModes, code);
}

int ParseWhiteBalanceMode(const wxString& word)
{
    return ParseMode(kWhiteBalanceModes, word);
}

wxString FormatCameraCurveMode(int code)
{
    return FormatMode(kCameraCurveModes, code);
}

int ParseCameraCurveMode(const wxString& word)
{
    return ParseMode(kCameraCurveModes, word);
}

int ParseModeWord(const wxString& text, int defaultCode, const TorxModeWordList& words)
{
    const wxString lower = text.Lower();
    // Unused positions are skipped; otherwise an empty text would match the first empty slot, code
    // 3 in the link table, instead of giving the default.
    for (size_t code = 0; code < words.size(); ++code)
        if (*words[code] != '\0' && lower == wxString::FromUTF8(words[code]))
            return static_cast<int>(code);
    return defaultCode;
}

wxString FormatModeWord(int code, int defaultCode, const TorxModeWordList& words)
{
    if (code >= 0 && code < static_cast<int>(words.size()) && *words[code] != '\0')
        return wxString::FromUTF8(words[code]);
    // The default code is used as an index without a range check, so it must lie within the list.
    return wxString::FromUTF8(words[defaultCode]);
}

int ParseModeWord(const wxString& text, const TorxModeWordTable& table)
{
    return ParseModeWord(text, table.defaultCode, table.words);
}

wxString FormatModeWord(int code, const TorxModeWordTable& table)
{
    return FormatModeWord(code, table.defaultCode, table.words);
}

bool StartsWith(const wxString& text, const wxString& prefix)
{
    return text.length() >= prefix.length() && text.compare(0, prefix.length(), prefix) == 0;
}

bool StripPrefixAndTrim(wxString& text, const wxString& prefix)
{
    if (!StartsWith(text, prefix))
        return false;
    text = TrimString(text.substr(prefix.length()));
    return true;
}

wxString FormatOptionalDouble(double value, bool isSet)
{
    return isSet ? DoubleToString(value) : wxString("*");
}

void ParseOptionalDouble(const wxString& text, double& value, bool& isSet)
{
    // Both outputs are reset first, so each early return below leaves the value at 0 and not set.
    value = 0.0;
    isSet = false;
    if (!text.IsAscii())
        return;
    const std::string ascii = text.ToStdString();
    double number = 0.0;
    const char* end = ascii.data() + ascii.size();
    // from_chars ignores the locale and accepts neither leading blanks nor a plus sign, so " 1.5"
    // and "+1.5" stay unset. Comparing the end pointer rejects trailing text such as "12mm".
    const std::from_chars_result result = std::from_chars(ascii.data(), end, number);
    // "nan" and "inf" are no numbers either; older files hold them where a camera wrote one.
    if (ascii.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(number))
        return;
    value = number;
    isSet = true;
}

double ParseMeasuredDouble(const wxString& text, double unknown)
{
    const std::string ascii = TrimString(text).utf8_string();
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Only text that parses completely to a non-finite value counts as unknown. An overflowing
    // number such as "1e999" reports a range error instead and goes on to StringToDouble.
    if (error == std::errc() && end == ascii.data() + ascii.size() && !std::isfinite(value))
        return unknown;
    return StringToDouble(text);
}

int ParseRoundedInt(const wxString& text)
{
    // Halves round upward, not away from zero: 2.5 gives 3 and -2.5 gives -2.
    return CheckedInt(std::floor(StringToDouble(text) + 0.5), text, false);
}

int ParseTruncatedInt(const wxString& text, bool nonNegative)
{
    // Truncation comes before the sign check, so with nonNegative -0.7 becomes 0 and is accepted,
    // while -1.2 becomes -1 and throws.
    return CheckedInt(std::trunc(StringToDouble(text)), text, nonNegative);
}

wxString FormatMetadataPixelFormat(const TvkPixelFormat& format)
{
    return wxString::Format("%d*%d", format.NumChannels(), BitsOf(format.DataType()));
}

void ParseMetadataPixelFormat(const wxString& word, TvkPixelFormat& format)
{
    const size_t star = word.find('*');
    if (star == wxString::npos)
        return;
    int channels = 0;
    int bits = 0;
    if (!TryStringToInt(word.substr(0, star), channels) || !TryStringToInt(word.substr(star + 1), bits))
        return;
    // The line converters take one to four channels; others would reach them unchecked.
    if (channels < 1 || channels > 4)
        throw TvkException(TranslateText(wxString::FromUTF8("无效的文件格式")));
    // Working on a copy keeps the format's other properties and changes the caller's object only
    // in the final assignment. "3*16" gives three 16-bit channels; "4*12" gives four 8-bit
    // channels, since 12 is not a recognised depth.
    TvkPixelFormat parsed = format;
    parsed.SetNumChannels(channels);
    parsed.SetDataType(bits == 16 ? vkpf16BitInt : bits == 32 ? vkpf32BitFloat : vkpf8BitInt);
    format = parsed;
}
