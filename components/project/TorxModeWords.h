// The words of the project file for mode codes, optional numbers, rounded integers and
// pixel formats, and the two prefix tests by which the reader recognises its lines.
#pragma once

#include "TvkPixelFormat.h"

#include <wx/string.h>

#include <array>

// Photometric estimation modes. Formatting a code without a word gives the word of code 0;
// parsing compares exactly (case-sensitive, untrimmed) and gives 0 for any other text.
wxString FormatExposureMode(int code);
int ParseExposureMode(const wxString& word);
// Also the words of the flare mode.
wxString FormatVignettingMode(int code);
int ParseVignettingMode(const wxString& word);
wxString FormatWhiteBalanceMode(int code);
int ParseWhiteBalanceMode(const wxString& word);
wxString FormatCameraCurveMode(int code);
int ParseCameraCurveMode(const wxString& word);

// Up to six words by code; a position without a word holds an empty word ("").
using TorxModeWordList = std::array<const char*, 6>;

struct TorxModeWordTable
{
    TorxModeWordList words;
    int defaultCode;
};

extern const TorxModeWordTable kHdrLinkModeWords;
extern const TorxModeWordTable kProjectFileNameModeWords;
extern const TorxModeWordTable kProjectFolderModeWords;
extern const TorxModeWordTable kPanoramaFileNameModeWords;
extern const TorxModeWordTable kPanoramaFolderModeWords;

// The first non-empty word equal to the lower-cased text, else the default code.
int ParseModeWord(const wxString& text, int defaultCode, const TorxModeWordList& words);
// The word at the code when it has one, else the word at the default code.
wxString FormatModeWord(int code, int defaultCode, const TorxModeWordList& words);
int ParseModeWord(const wxString& text, const TorxModeWordTable& table);
wxString FormatModeWord(int code, const TorxModeWordTable& table);

// Exact, case-sensitive; an empty prefix always matches.
bool StartsWith(const wxString& text, const wxString& prefix);
// When the text starts with the prefix it loses it and is trimmed at both ends; true then.
// Otherwise the text stays as it was.
bool StripPrefixAndTrim(wxString& text, const wxString& prefix);

// DoubleToString of the value when set, otherwise "*".
wxString FormatOptionalDouble(double value, bool isSet);
// "*" and every text that is not one whole number with '.' as decimal point (in any locale)
// give (0, not set), "nan" and "inf" included.
void ParseOptionalDouble(const wxString& text, double& value, bool& isSet);
// A value measured by a camera or the optimiser as the file keeps it: older files hold "nan"
// or "inf" where nothing could be measured, which reads as unknown, so that they still open.
// Any other text as StringToDouble (which throws for what is no number).
double ParseMeasuredDouble(const wxString& text, double unknown);

// floor(number + 0.5). A text that is no number throws the number conversion's message; a
// number whose result is not a finite 32-bit integer throws "%s 是不正确的整数值".
int ParseRoundedInt(const wxString& text);
// A number truncated toward zero, with the checks of ParseRoundedInt; with nonNegative a
// negative result is refused the same way.
int ParseTruncatedInt(const wxString& text, bool nonNegative);

// "channels*bits": 8, 16 or 32 bits by the data type.
wxString FormatMetadataPixelFormat(const TvkPixelFormat& format);
// The word split at its first '*'; when both parts are base-10 integers the format takes
// them (16 bits 16-bit integers, 32 bits float, any other number 8-bit integers), else it
// stays as it was. A channel count outside 1 to 4 throws "无效的文件格式" and leaves the
// format unchanged.
void ParseMetadataPixelFormat(const wxString& word, TvkPixelFormat& format);
