// make_rowa_project: writes rowA.orp and rowA-unaligned.orp, the rowA example's projects, into
// the folder given, from the truth.txt found there. Usage: make_rowa_project FOLDER
#include "RowAExample.h"
#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqTextFiles.h"
#include "TvkException.h"

#include <cstdio>
#include <utility>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("Usage: make_rowa_project FOLDER\n", stderr);
        return 2;
    }
    try
    {
        const wxString folder = IncludeTrailingBackslash(
            MakeAbsolutePath(wxString::FromUTF8(argv[1]), IncludeTrailingBackslash(GetCurrentDir())));
        // Both texts are made before either file is written: a bad truth leaves both as they were.
        const wxString aligned = rowa::MakeRowAProjectFile(folder);
        const wxString unaligned = rowa::MakeRowAUnalignedProjectFile(folder);
        for (const auto& [name, text] : {std::pair{"rowA.orp", aligned}, std::pair{"rowA-unaligned.orp", unaligned}})
        {
            const wxString file = folder + name;
            WriteTextFile(text, file, wxConvUTF8);
            std::printf("%s\n", file.utf8_str().data());
        }
        return 0;
    }
    catch (const TvkException& e)
    {
        std::fprintf(stderr, "%s\n", e.GetMessage().utf8_str().data());
        return 1;
    }
}
