// The output file's existence check with its two messages.
#include "TorxOutputFileCheck.h"

#include "TorxTranslateUtf8.h"
#include "TvkException.h"

#include <wx/filename.h>

void CheckOutputFileExists(const wxString& path)
{
    if (path.empty())
        throw TvkException(TranslateUtf8("无输出文件被选择! 请首先创建全景图。"));
    if (!wxFileName::FileExists(path))
        throw TvkException(TranslateUtf8("输出文件不存在! 请首先创建全景图。"));
}
