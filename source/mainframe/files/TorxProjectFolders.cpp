// The folders of a project that the open-folder commands show and the folder choosers start in.
#include "TorxProjectFolders.h"

#include "TbqLockableObservable.h"
#include "TbqPaths.h"
#include "TorxImage.h"
#include "TorxProject.h"

namespace
{
// A bare name has no folder: it must not turn into the root.
wxString FolderOf(const wxString& path)
{
    const wxString folder = ExtractFilePath(path);
    return folder.empty() ? folder : IncludeTrailingBackslash(folder);
}
}

wxString GetSourceImageFolder(TorxProject& project)
{
    TbqReadLocker lock(&project);
    return project.images.empty() ? wxString() : FolderOf(project.images.front()->fileName.Get());
}

wxString GetOutputFolder(TorxProject& project, const wxString& projectFile)
{
    return FolderOf(project.GetAbsoluteOutputFileName(projectFile));
}

wxString GetProjectFileOrDefault(TorxProject& project, const wxString& projectFile)
{
    return projectFile.empty() ? project.GetDefaultProjectFileName() : projectFile;
}

wxString ResolveFolderAgainstProject(TorxProject& project, const wxString& projectFile, const wxString& current)
{
    const wxString base =
        projectFile.empty() || !IsAbsolutePath(projectFile) ? project.GetDefaultProjectFileName() : projectFile;
    return MakeAbsolutePath(current, base);
}
