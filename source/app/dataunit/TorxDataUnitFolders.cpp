// The data unit's user folders: templates and batch lists, files left by the previous
// version, and the swap folders of the options.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqFileSystem.h"
#include "TbqFileUtilities.h"
#include "TbqPaths.h"
#include "TorxUserFolders.h"
#include "Tvk64BitFileStream.h"
#include "TvkReplacingFile.h"
#include "TvkVirtualMemoryManagerV2.h"
#include "TvkWriteFailure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace
{
// The previous version kept its per-user files in a folder named after the product.
const char kOldUserFolderName[] = "Orvex Pro";
const char* const kMovedUserFiles[] = {"_default.orp", "lensdb.orl"};
constexpr int kSwapFolderSlots = 5;

// Slot 1 has the bare key, slots 2 to 5 the key followed by the slot number.
wxString SlotKey(const char* key, int slot)
{
    return slot == 1 ? wxString(key) : wxString::Format("%s%d", key, slot);
}

// The copy gets the permissions of the source, as far as the umask allows.
void CopyFileReplacing(const wxString& source, const wxString& target)
{
    Tvk64BitFileStream input(source, 1);
    struct stat status{};
    const int mode = stat(NativePath(source).c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : 0666;
    WriteReplacingFile(target, mode, [&input](Tvk64BitStream& output) { output.CopyFrom(input, 0); });
}

// The name itself moves, be it a link or a file; nothing is written, so nothing to sync.
void RenameReplacing(const wxString& source, const wxString& target)
{
    if (std::rename(NativePath(source).c_str(), NativePath(target).c_str()) != 0)
        ThrowWriteFailed(target, errno);
}
}

wxString TorxDataUnit::GetTemplateFolder()
{
    wxString folder = m_Config->GetValue("TemplateDir").ToString();
    if (folder.empty())
        folder = GetDefaultTemplateFolder();
    return IncludeTrailingBackslash(folder);
}

wxString TorxDataUnit::GetBatchListFolder()
{
    wxString folder = m_Config->GetValue("BatchListDir").ToString();
    if (folder.empty())
        folder = GetDefaultBatchListFolder();
    else if (!IsAbsolutePath(folder))
        folder = MakeAbsolutePath(folder, GetDefaultBatchListFolder());
    return IncludeTrailingBackslash(folder);
}

void TorxDataUnit::CreateUserFolders()
{
    CreateFolder(GetUserDataFolder());
    const wxString templates = GetDefaultTemplateFolder();
    if (GetTemplateFolder() == templates)
        CreateFolder(templates);
    const wxString batchLists = GetDefaultBatchListFolder();
    if (GetBatchListFolder() == batchLists)
        CreateFolder(batchLists);
}

void TorxDataUnit::SetupUserFiles()
{
    // Older versions also kept these files beside the program; a program folder is no
    // place to rename files in (it is read-only for the user), so it is not searched.
    const wxString oldFolder = GetSpecialFolder(kOldUserFolderName, false, true);
    const wxString dataFolder = GetUserDataFolder();
    if (oldFolder == dataFolder)
        return;
    for (const char* name : kMovedUserFiles)
        MigrateUserFile(oldFolder, dataFolder, name);
}

void TorxDataUnit::MigrateUserFile(const wxString& from, const wxString& to, const wxString& name)
{
    const wxString oldFile = from + name;
    if (!FileExists(oldFile))
        return;
    const wxString newFile = to + name;
    // The old folder may be a link to the new one: the file would be renamed away from
    // under its only name.
    if (IsSameFile(oldFile, newFile))
        return;
    if (!FileExists(newFile))
    {
        CreateFolder(to);
        CopyFileReplacing(oldFile, newFile);
    }
    RenameReplacing(oldFile, oldFile + "~");
}

void TorxDataUnit::ApplyTempFolderOption()
{
    std::vector<wxString> folders;
    std::vector<bool> preferred;
    ReadTempFolderOptions(folders, preferred);
    m_Services.memoryManager->SetSwapFolders(folders, preferred);
}

void TorxDataUnit::ReadTempFolderOptions(std::vector<wxString>& folders, std::vector<bool>& preferred)
{
    for (int slot = 1; slot <= kSwapFolderSlots; ++slot)
    {
        const bool isPreferred = m_Config->GetValue(SlotKey("TempDirPreferred", slot)).AsBool();
        wxString folder = m_Config->GetValue(SlotKey("TempDir", slot)).ToString();
        folder.Trim(true).Trim(false);
        if (folder.empty())
            continue;
        folder = IncludeTrailingBackslash(folder);
        if (!DirExists(folder))
            continue;
        folders.push_back(folder);
        preferred.push_back(isPreferred);
    }
}
