// One run of dcraw: its path, its argument vector, reading its output to the end and the
// exit code turned into the system's messages.
#include "TvkDCRawRun.h"

#include "TbqFileSystem.h"
#include "TbqStringSplitting.h"
#include "TbqTextEncoding.h"
#include "TvkDCRaw.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kOutputLimit = 100000;

wxString& StoredPath()
{
    static wxString path;
    return path;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Where the spawn of a bare name will look: every folder of PATH, an empty entry meaning
// the current folder.
bool FoundOnPath(const wxString& name)
{
    const char* path = std::getenv("PATH");
    std::vector<wxString> folders;
    SplitString(wxString::FromUTF8(path ? path : "/bin:/usr/bin"), ':', folders, false);
    for (const wxString& folder : folders)
        if (IsExecutableFile(((folder.empty() ? wxString(".") : folder) + "/" + name).utf8_string()))
            return true;
    return false;
}

// dcraw knows no "--": a file name that looks like an option is made a path.
wxString FileArgument(const wxString& file)
{
    return file.StartsWith("-") ? "./" + file : file;
}
}

const wxString& GetDCRawPath()
{
    return StoredPath();
}

wxString TranslatedText(const char* utf8Text)
{
    return TranslateText(wxString::FromUTF8(utf8Text));
}

void SetDCRawPath(const wxString& path)
{
    StoredPath() = path;
}

void CheckDCRawPath()
{
    const wxString& path = StoredPath();
    if (path.empty())
        throw TvkException(TranslatedText("未能找到 dcraw 应用程序，需要 RAW 文件支持"));
    const bool found = path.Contains("/") ? FileExists(path) : FoundOnPath(path);
    if (!found)
        throw TvkException(TranslatedText("未能找到 dcraw 应用程序，需要 RAW 文件支持:\n") + path);
}

void ThrowDCRawError(const wxString& detail)
{
    throw TvkException(wxString::Format(TranslatedText("dcraw 错误: %s"), detail));
}

TvkDCRawRun::TvkDCRawRun(std::initializer_list<const char*> options, const wxString& file)
{
    CheckDCRawPath();
    std::vector<wxString> arguments{StoredPath()};
    for (const char* option : options)
        arguments.emplace_back(option);
    arguments.push_back(FileArgument(file));
    m_Runner.Start(arguments);
}

wxString TvkDCRawRun::RunToEnd(TvkProgressReceiver* progress, bool keepOutput)
{
    wxString output;
    wxString error;
    const int exitCode =
        m_Runner.CollectOutput(progress, keepOutput ? &output : nullptr, &error, kOutputLimit, LocalTextConversion());
    if (exitCode != 0)
    {
        error = TrimString(error);
        if (!error.empty())
            ThrowDCRawError(error);
        throw TvkException(wxString::Format(TranslatedText("dcraw 失败退出代码 %d。"), exitCode));
    }
    return output;
}
