// The camera-response and vignetting curve files a user saves and loads: a keyword line
// with a version, then the curve's coefficients on one line.
#pragma once

#include <wx/string.h>

#include <vector>

// "cameracurve V2\r\n" and the coefficients joined by single blanks.
wxString FormatCameraCurveFile(const std::vector<double>& parameters);
// "vignettingcurve V1\r\n" and the coefficients joined by single blanks.
wxString FormatVignettingCurveFile(const std::vector<double>& parameters);

// Reads the version from a first line "<keyword> V<version>" and, for a version of at least
// minimumVersion, the coefficients from the second line. A malformed first line, version or
// number throws "无效的文件格式". Both outputs change only when the reading succeeds; a
// version below the minimum is handed back with the parameters left as they were.
void ParseCurveFile(const wxString& text, std::vector<double>& parameters, int& version, int minimumVersion,
                    const wxString& keyword);
// Curves of version 1 and older belong to a model this program no longer reads: they throw
// the message that asks for a new curve.
void ParseCameraCurveFile(const wxString& text, std::vector<double>& parameters, int& version);
void ParseVignettingCurveFile(const wxString& text, std::vector<double>& parameters, int& version);
