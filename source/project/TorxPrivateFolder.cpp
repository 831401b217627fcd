// Folders of this process alone for its temporary files.
#include "TorxPrivateFolder.h"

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
    std::string name(pattern.fn_str());
    // mkdtemp creates the folder exclusively with mode 0700.
    if (!mkdtemp(name.data()))
        throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("未能创建文件夹: %s")), pattern));
    m_Path = IncludeTrailingBackslash(wxString(name.c_str(), *wxConvFileName));
}

TorxPrivateFolder::~TorxPrivateFolder()
{
    // Links inside are removed, never followed.
    std::error_code ignored;
    std::filesystem::remove_all(std::string(m_Path.fn_str()), ignored);
}

const wxString& GetTemporaryOutputFolder()
{
    static const TorxPrivateFolder folder(TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(10000000));
    return folder.GetPath();
}
