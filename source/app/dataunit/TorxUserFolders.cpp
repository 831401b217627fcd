// The per-user data folder and the default places of the files kept in it.
#include "TorxUserFolders.h"

#include "TbqFileSystem.h"

wxString GetUserDataFolder()
{
    return GetSpecialFolder("Orvex", false, true);
}

wxString GetUserDataFile(const wxString& name)
{
    return GetUserDataFolder() + name;
}

wxString GetDefaultProjectPath()
{
    return GetUserDataFile("_default.orp");
}

wxString GetDefaultTemplateFolder()
{
    return GetUserDataFile("Templates/");
}

wxString GetDefaultBatchListFolder()
{
    return GetUserDataFile("Batch Lists/");
}
