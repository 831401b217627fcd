// The files named on the main program's command line, checked before any is opened.
#include "TorxCommandLineFiles.h"

#include "OrvexCommandLine.h"
#include "TbqFileSystem.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TorxDataUnit.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/arrstr.h>

namespace
{
// The argument is put in as it stands: a '%' in it is no format of its own.
[[noreturn]] void Refuse(const char* message, const wxString& argument)
{
    wxString text = TranslateText(wxString::FromUTF8(message));
    text.Replace("%s", argument, false);
    throw TvkException(text);
}

wxArrayString CheckedFiles(const std::vector<wxString>& arguments)
{
    // A shell hands the names as they were typed: a relative one is the current folder's.
    const wxString baseFolder = CommandLineBaseFolder();
    wxArrayString files;
    for (const wxString& argument : arguments)
    {
        if (IsSwitchArgument(argument))
            Refuse("未被识别的命令行选项: %s", argument);
        const wxString file = AbsoluteOrUnchanged(argument, baseFolder);
        if (!FileExists(file))
            Refuse("文件通过命令行参数，但这个文件未被发现: %s", argument);
        if (!IsAbsolutePath(file))
            Refuse("文件通过命令行参数，但它不是绝对的文件名称: %s", argument);
        files.Add(file);
    }
    return files;
}
}

void OpenCommandLineFiles(TorxDataUnit& dataUnit, const std::vector<wxString>& arguments)
{
    wxArrayString files;
    try
    {
        files = CheckedFiles(arguments);
    }
    catch (const TvkException& failure)
    {
        ShowWarningMessage(failure.GetMessage());
        return;
    }
    if (!files.empty())
        dataUnit.OpenDroppedFiles(files);
}
