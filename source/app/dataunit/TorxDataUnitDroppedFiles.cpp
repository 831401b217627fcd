// Opening the files dropped on the main window or named on its command line.
#include "TorxDataUnit.h"

#include "TbqFileUtilities.h"
#include "TorxProjectFiles.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"

#include <vector>

void TorxDataUnit::OpenDroppedFiles(const wxArrayString& paths)
{
    // Every file is looked at before anything is opened: one unknown file leaves the project as it was.
    bool projectFileDropped = false;
    for (const wxString& path : paths)
    {
        if (GetDottedExtension(path).Lower() == ".orp")
            projectFileDropped = true;
        else if (!IsImageFileName(path))
            throw TvkException(TranslateUtf8("未知的文件类型:\n") + path);
    }
    if (projectFileDropped)
    {
        if (paths.size() > 1)
            throw TvkException(TranslateUtf8("你已经拖放多个文件在 Orvex 上，包括图像和方案文件。要么拖放一个单独的 "
                                             "Orvex 方案，要么拖放一个图像或多个图像。"));
        OpenProject(paths[0], true);
        return;
    }
    // Dropped images carry no position of their own: they start looking straight ahead.
    AutoAddRelatedImages(std::vector<wxString>(paths.begin(), paths.end()), 0.0, 0.0);
}
