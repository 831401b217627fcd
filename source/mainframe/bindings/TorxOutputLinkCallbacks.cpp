// The output file and preview exposure routines of the main window's links.
#include "TorxOutputLinkCallbacks.h"

#include "TbqStringSplitting.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TvkTranslation.h"

#include <charconv>

namespace
{
TorxProject& ProjectOf(TbqLockableObservable* object)
{
    return *static_cast<TorxProject*>(object);
}

// The file Create writes: the stored name resolved against the project file with the format's
// extension, or, while no name is stored, the default one.
wxString WrittenOutputPath(void* userData)
{
    return static_cast<TorxDataUnit*>(userData)->GetOutputFilePath();
}
} // namespace

void GetOutputFileValue(void* userData, int, TbqLockableObservable* object, wxString& value)
{
    TorxProject& project = ProjectOf(object);
    bool nothingToWrite = false;
    {
        TbqReadLocker lock(&project);
        nothingToWrite = project.outputSettings.outputFile.empty() && project.GetImageCount() == 0;
    }
    value = nothingToWrite ? wxString() : WrittenOutputPath(userData);
}

bool SetOutputFileValue(void* userData, int userValue, TbqLockableObservable* object, const wxString& value,
                        wxString&)
{
    // An empty box names no file, and the file the box shows is no new name: the name stays. So
    // Enter over the default path keeps the default following the project, and a name written
    // relative to the project stays relative.
    wxString shown;
    GetOutputFileValue(userData, userValue, object, shown);
    if (TrimString(value).empty() || value == shown)
        return true;
    TorxProject& project = ProjectOf(object);
    project.SetString(&project.outputSettings.outputFile, value);
    return true;
}

void GetUseDefaultOutputValue(void*, int, TbqLockableObservable* object, int& value)
{
    TorxProject& project = ProjectOf(object);
    TbqReadLocker lock(&project);
    value = project.outputSettings.outputFile.empty() ? 1 : 0;
}

bool SetUseDefaultOutputValue(void* userData, int, TbqLockableObservable* object, int value, wxString&)
{
    TorxProject& project = ProjectOf(object);
    const wxString name = value != 0 ? wxString() : WrittenOutputPath(userData);
    project.SetString(&project.outputSettings.outputFile, name);
    return true;
}

void LeaveDefaultOutput(void* userData, TbqLockableObservable* object)
{
    int useDefault = 0;
    GetUseDefaultOutputValue(userData, 0, object, useDefault);
    wxString error;
    if (useDefault != 0)
        SetUseDefaultOutputValue(userData, 0, object, 0, error);
}

wxString FormatPreviewExposure(double exposure)
{
    if (exposure == 0)
        return TranslateText("EV 0");
    // std::to_chars ignores the locale, which "%+0.1f" through printf would not.
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, exposure, std::chars_format::fixed, 1);
    wxString number(digits, result.ptr - digits);
    if (!number.StartsWith("-"))
        number.Prepend("+");
    wxString text = TranslateText("EV %+0.1f");
    text.Replace("%+0.1f", number);
    return text;
}

void GetPreviewExposureText(void*, int, TbqLockableObservable* object, wxString& value)
{
    TorxProject& project = ProjectOf(object);
    double exposure = 0;
    {
        TbqReadLocker lock(&project);
        exposure = project.hdrSettings.displayExposure;
    }
    value = FormatPreviewExposure(exposure);
}
