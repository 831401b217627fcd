// The vignetting and camera-response curves of the Exposure/HDR page as files: which project
// values each curve is, and the file read into the project or written from it.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

class TorxDataUnit;
class TorxProject;

struct TorxCurveFileKind
{
    std::vector<double> TorxProject::*values;
    // The optimisation mode that keeps the curve (2) once one is loaded.
    std::int32_t TorxProject::*mode;
    void (*parse)(const wxString& text, std::vector<double>& parameters, int& version);
    wxString (*format)(const std::vector<double>& parameters);
    // The data unit's file dialogs; Cancel throws TvkAbort.
    void (TorxDataUnit::*chooseToLoad)(wxString& path);
    void (TorxDataUnit::*chooseToSave)(wxString& path);
    // The undo step of a load, UTF-8.
    const char* loadStep;
};

extern const TorxCurveFileKind kVignettingCurveFile;
extern const TorxCurveFileKind kCameraCurveFile;

// The project's curve of the kind, copied under the read lock.
std::vector<double> CopyCurve(TorxProject& project, const TorxCurveFileKind& kind);
// Reads the file as local text, parses it and only then stores the curve (listeners told of a
// change) and sets the kind's mode to keep it; whether the project changed. A file that cannot
// be read or parsed, or holds a coefficient that is no finite number, throws its TvkException
// with the project unchanged.
bool LoadCurveFile(TorxProject& project, const TorxCurveFileKind& kind, const wxString& path);
// Writes the project's curve to path atomically: on failure the old file is intact.
void SaveCurveFile(TorxProject& project, const TorxCurveFileKind& kind, const wxString& path);
