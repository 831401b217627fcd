// The camera-response and vignetting curve files.
#include "TorxCurveFiles.h"

#include "TbqNumberText.h"
#include "TbqStringSplitting.h"
#include "TorxTextWords.h"
#include "TvkException.h"
#include "TvkTranslation.h"

namespace
{
// Writes curve coefficients as a keyword line with a version and one line of numbers, and reads
// them back. Both curve kinds share the same formatting and parsing helpers. The shared parser
// reports a version below the minimum instead of refusing it, and the camera curve reader turns
// that report into its own message.
const char kCameraCurveKeyword[] = "cameracurve";
const char kVignettingCurveKeyword[] = "vignettingcurve";
constexpr int kCameraCurveVersion = 2;

[[noreturn]] void ThrowInvalidFormat()
{
    throw TvkException(TranslateText(wxString::FromUTF8("无效的文件格式")));
}

wxString FormatCurveFile(const char* keyword, int version, const std::vector<double>& parameters)
{
    return wxString::Format("%s V%d\r\n", keyword, version) + DoubleListToString(parameters);
}
}

wxString FormatCameraCurveFile(const std::vector<double>& parameters)
{
    return FormatCurveFile(kCameraCurveKeyword, kCameraCurveVersion, parameters);
}

wxString FormatVignettingCurveFile(const std::vector<double>& parameters)
{
    return FormatCurveFile(kVignettingCurveKeyword, 1, parameters);
}

void ParseCurveFile(const wxString& text, std::vector<double>& parameters, int& version, int minimumVersion,
                    const wxString& keyword)
{
    wxString rest = text;
    const wxString first = SplitAtFirst(rest);
    const wxString start = keyword + " V";
    if (!first.StartsWith(start))
        ThrowInvalidFormat();
    int readVersion = 0;
    // Trailing white space is dropped before the conversion, so "V2 " still reads as 2.
    if (!TryStringToInt(first.Mid(start.length()).Strip(wxString::trailing), readVersion))
        ThrowInvalidFormat();
    // The coefficient line of such a file is not looked at; the caller learns of the old format
    // only through the version.
    if (readVersion < minimumVersion)
    {
        version = readVersion;
        return;
    }
    // A local list keeps a failed conversion from leaving the caller with half a curve.
    std::vector<double> values;
    try
    {
        StringToDoubleList(SplitAtFirst(rest), values);
    }
    catch (const TvkException&)
    {
        // Replaces the number conversion's own message, so a damaged file gives the same error
        // wherever the damage is.
        ThrowInvalidFormat();
    }
    parameters = std::move(values);
    version = readVersion;
}

void ParseCameraCurveFile(const wxString& text, std::vector<double>& parameters, int& version)
{
    int readVersion = 0;
    // ParseCurveFile also sets the version for a file that is too old. Working on locals keeps
    // both outputs unchanged when the check below throws.
    std::vector<double> values = parameters;
    ParseCurveFile(text, values, readVersion, kCameraCurveVersion, kCameraCurveKeyword);
    if (readVersion < kCameraCurveVersion)
        throw TvkException(TranslateText(wxString::FromUTF8(
            "这个相机响应曲线是以先前的 Orvex Pro 版本生成的。该格式的相机曲线已被改变，并且旧的曲线不兼容当前版本。请生成一个新的曲线响应曲线。")));
    parameters = std::move(values);
    version = readVersion;
}

void ParseVignettingCurveFile(const wxString& text, std::vector<double>& parameters, int& version)
{
    ParseCurveFile(text, parameters, version, 0, kVignettingCurveKeyword);
}
