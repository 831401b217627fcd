// Folders of this process alone for its temporary files.
#include "TorxPrivateFolder.h"

#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TvkException.h"
#include "TvkTranslation.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <cstdlib>
#include <filesystem>
#include <string>

TorxPrivateFolder::TorxPrivateFolder(const wxString& parent)
{
    const wxString pattern = IncludeTrailingBackslash(parent) + "orvex-XXXXXX";
    std::string name = NativePath(pattern);
    // mkdtemp creates the folder exclusively with mode 0700.
    if (!mkdtemp(name.data()))
        throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("未能创建文件夹: %s")), pattern));
    m_Path = IncludeTrailingBackslash(PathFromNative(name));
}

TorxPrivateFolder::~TorxPrivateFolder()
{
    // Links inside are removed, never followed.
    std::error_code ignored;
    std::filesystem::remove_all(NativePath(m_Path), ignored);
}

const wxString& GetTemporaryOutputFolder()
{
    static const TorxPrivateFolder folder(TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(10000000));
    return folder.GetPath();
}
