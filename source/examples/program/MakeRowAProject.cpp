// make_rowa_project: writes rowA.orp, the rowA example's project, into the folder given,
// from the truth.txt found there. Usage: make_rowa_project FOLDER
#include "RowAExample.h"
#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqTextFiles.h"
#include "TvkException.h"

#include <cstdio>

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
        const wxString file = folder + "rowA.orp";
        WriteTextFile(rowa::MakeRowAProjectFile(folder), file, wxConvUTF8);
        std::printf("%s\n", file.utf8_str().data());
        return 0;
    }
    catch (const TvkException& e)
    {
        std::fprintf(stderr, "%s\n", e.GetMessage().utf8_str().data());
        return 1;
    }
}
