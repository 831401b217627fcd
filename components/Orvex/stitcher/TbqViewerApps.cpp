// The outside viewer programs per panorama projection, and opening a file in one of them.
#include "TbqViewerApps.h"

#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqProcessRunnerV2.h"
#include "TvkException.h"
#include "TvkTranslation.h"

wxString TbqViewerApps::GetApp(int kind) const
{
    switch (kind)
    {
        case 1:
            return cylindricalViewer;
        case 2:
            return panoramaViewer;
        default:
            return rectilinearViewer;
    }
}

void TbqViewerApps::OpenInViewer(const wxString& file, int kind) const
{
    // A QuickTime VR movie goes to the program the desktop has for movies.
    const wxString program = kind == 2 && ExtractFileExt(file) == "mov" ? wxString() : GetApp(kind);
    if (!FileExists(file))
        throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("文件不存在:\n%s")), file));
    OpenWithViewer(program, file);
}
