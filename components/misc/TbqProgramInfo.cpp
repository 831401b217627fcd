// The product's name and version as the windows show them, the path of the running program
// and of the programs that ship with it.
#include "TbqProgramInfo.h"

#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqThreadSafeString.h"

#include "ShippedPrograms.h"

#include <unistd.h>

namespace
{
TbqThreadSafeString& TheProgramPath()
{
    static TbqThreadSafeString path;
    return path;
}
}

void SetProgramPath(const wxString& path)
{
    TheProgramPath().Set(path);
}

wxString GetProgramPath()
{
    return TheProgramPath().Get();
}

wxString GetDcrawPath()
{
    const wxString programPath = GetProgramPath();
    if (!programPath.empty())
    {
        const wxString shipped = IncludeTrailingBackslash(ExtractFilePath(programPath)) + "dcraw/dcraw";
        if (FileExists(shipped) && access(NativePath(shipped).c_str(), X_OK) == 0)
            return shipped;
    }
    return "dcraw";
}

wxString GetShippedProgramPath(const char* name)
{
    const std::string program = NativePath(GetProgramPath());
    return PathFromNative(platform::FindShippedProgram(program, name));
}
