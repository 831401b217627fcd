// The output file and preview exposure routines of the main window's links.
#include "TorxOutputLinkCallbacks.h"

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

// The path the project's empty output name stands for; while a name is stored, that name's path.
wxString DefaultOutputPath(void* userData, TorxProject& project)
{
    auto& dataUnit = *static_cast<TorxDataUnit*>(userData);
    return project.GetAbsoluteOutputFileName(dataUnit.GetProjectFileName());
}
} // namespace

void GetOutputFileValue(void* userData, int, TbqLockableObservable* object, wxString& value)
{
    TorxProject& project = ProjectOf(object);
    bool useDefault = false;
    {
        TbqReadLocker lock(&project);
        value = project.outputSettings.outputFile;
        useDefault = value.empty() && project.GetImageCount() > 0;
    }
    if (useDefault)
        value = DefaultOutputPath(userData, project);
}

bool SetOutputFileValue(void* userData, int, TbqLockableObservable* object, const wxString& value, wxString&)
{
    TorxProject& project = ProjectOf(object);
    const bool isDefault = !value.empty() && value == DefaultOutputPath(userData, project);
    project.SetString(&project.outputSettings.outputFile, isDefault ? wxString() : value);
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
    const wxString name = value != 0 ? wxString() : DefaultOutputPath(userData, project);
    project.SetString(&project.outputSettings.outputFile, name);
    return true;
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
