// What the fuzzers that read project files share: where the project lies (image paths are kept
// relative to it) and writing it back for the round-trip checks.
#pragma once

#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkException.h"

inline wxString FuzzProjectPath()
{
    return "/fuzz/project.orp";
}

// The project file of the project, or nothing when the writer refuses one of its values.
inline bool Written(TorxProject& project, wxString& text)
{
    try
    {
        text = WriteProjectFile(project, kProjectFile, FuzzProjectPath());
        return true;
    }
    catch (const TvkException&)
    {
        return false;
    }
}
