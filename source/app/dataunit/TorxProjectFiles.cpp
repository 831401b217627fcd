// Project files as whole files: writing one, recognising image files, comparable names and
// the start of a second instance.
#include "TorxProjectFiles.h"

#include "TbqFileUtilities.h"
#include "TbqProcessRunnerV2.h"
#include "TbqProgramInfo.h"
#include "TbqStringSplitting.h"
#include "TbqTextFiles.h"
#include "TorxProjectFile.h"
#include "TvkDCRaw.h"

#include <wx/strconv.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

void WriteProjectToFile(const wxString& path, TorxProject& project)
{
    // The whole text is built before the file is touched, so a project that fails to serialise
    // leaves the file at path as it was.
    const wxString text = WriteProjectFile(project, kProjectFile, path);
    WriteTextFile(text, path, wxConvUTF8);
}

wxString GetImageFileExtensions()
{
    return "jpg,jpeg,jpe,tif,tiff,png,bmp," + GetRawFileExtensions() + "," + GetHdrFileExtensions();
}

bool IsImageFileName(const wxString& path)
{
    // "photo.JPG" gives ".jpg" here, and Mid(1) below drops the dot to compare "jpg" with the
    // list.
    const wxString dotted = GetDottedExtension(path).Lower();
    if (dotted.empty())
        return false;
    std::vector<wxString> extensions;
    SplitCommaList(GetImageFileExtensions(), extensions, true);
    return std::find(extensions.begin(), extensions.end(), dotted.Mid(1)) != extensions.end();
}

wxString NormalizeProjectPath(const wxString& path)
{
    const std::filesystem::path native(path.utf8_string());
    std::error_code error;
    // canonical fails for a file that does not exist. The fallback works on the text of the path
    // alone, so "/a/link/../b" becomes "/a/b" without a look at where the link leads.
    std::filesystem::path normal = std::filesystem::canonical(native, error);
    if (error)
        normal = std::filesystem::absolute(native, error).lexically_normal();
    // error now holds the outcome of absolute, which clears it on success. Only a path that could
    // not be made absolute is tidied as given and stays relative.
    if (error)
        normal = native.lexically_normal();
    return wxString::FromUTF8(normal.string());
}

std::vector<wxString> GetNewInstanceArguments(const wxString& projectPath)
{
    std::vector<wxString> arguments{GetProgramPath()};
    if (!projectPath.empty())
        arguments.push_back(projectPath);
    return arguments;
}

void OpenInNewInstance(const wxString& projectPath)
{
    RunDetached(GetNewInstanceArguments(projectPath));
}
