// Command line parsing and argument classification.
#include "CommandLine.h"

#include "pt_compat.h"

#include <dirent.h>
#include <getopt.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace weft
{
namespace
{
constexpr const char* kInvalidPath = "Syntax error: Not a valid pathname";
constexpr const char* kUsage = "Usage: Weftmaker [options] file1 file2 ...";

// The library's full form of the path; nothing when it is no valid path.
std::optional<std::string> FullPath(const std::string& path)
{
    fullPath slot;
    if (!ToSlot(slot, path))
        return std::nullopt;
    return std::string(slot.name);
}

bool IsText(const std::string& path)
{
    std::string text = path;
    return IsTextFile(text.data()) != 0;
}

// A script replaces any earlier one; anything else is one more image.
bool Classify(const std::string& path, Invocation& invocation)
{
    const auto full = FullPath(path);
    if (!full)
        return false;
    if (IsText(*full))
        invocation.script = *full;
    else
        invocation.images.push_back(*full);
    return true;
}

// The folder's regular files in the order the folder reading returns them; nothing deeper.
bool ClassifyFolder(DIR* folder, std::string path, Invocation& invocation)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    invocation.sort = true;
    while (const dirent* entry = readdir(folder))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string entryPath = path + "/" + entry->d_name;
        struct stat status;
        if (stat(entryPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (!Classify(entryPath, invocation))
            return false;
    }
    return true;
}

bool ClassifyArgument(const std::string& argument, Invocation& invocation)
{
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(argument.c_str()), closedir);
    return folder ? ClassifyFolder(folder.get(), argument, invocation) : Classify(argument, invocation);
}

std::optional<int> InvalidPath()
{
    ShowError(kInvalidPath);
    return kInvalidPathExitCode;
}

// An option the program does not take, or one without its argument: the whole command line is
// refused before any file is read, since a stitch run on a misread line is no stitch asked for.
std::optional<int> RefuseCommandLine(const char* program, const char* complaint)
{
    std::fprintf(stderr, "%s: %s -- %c\n", program, complaint, optopt);
    ShowError(kUsage);
    return kUsageExitCode;
}
}

std::optional<int> ParseCommandLine(int argc, char** argv, Invocation& invocation)
{
    // The option parser's own complaints are printed here, in the old wording.
    opterr = 0;
    optind = 0;  // a full restart, which also reads POSIXLY_CORRECT again
    const char* program = argc > 0 ? argv[0] : "weftmaker";
    for (int option; (option = getopt(argc, argv, ":o:f:hsq")) != -1;)
    {
        switch (option)
        {
        case 'o':
        case 'f':
        {
            const auto full = FullPath(optarg);
            if (!full)
                return InvalidPath();
            (option == 'o' ? invocation.output : invocation.script) = *full;
            break;
        }
        case 'h':
            ShowError(kUsage);
            return 0;
        case 's':
            invocation.sort = true;
            break;
        case 'q':
            invocation.quiet = true;
            break;
        case ':':
            return RefuseCommandLine(program, "option requires an argument");
        default:
            return RefuseCommandLine(program, "illegal option");
        }
    }
    for (int i = optind; i < argc; ++i)
        if (!ClassifyArgument(argv[i], invocation))
            return InvalidPath();
    return std::nullopt;
}

void UseDefaultScript(Invocation& invocation)
{
    if (invocation.script.empty())
        invocation.script = ProgramFolder() + "Script.txt";
}

std::optional<int> AskForOutput(Invocation& invocation, std::FILE* input, bool inputIsTerminal)
{
    if (!invocation.output.empty())
        return std::nullopt;
    if (!inputIsTerminal)
    {
        ShowError("No output file given (-o)");
        return kNoOutputExitCode;
    }
    std::fprintf(stderr, "Save Panorama as...\n");
    // Room for a whole slot and its line end: a line that still does not fit is refused as a
    // whole rather than cut to a shorter, different path.
    char line[sizeof(fullPath::name) + 2];
    if (!std::fgets(line, sizeof line, input))
        return 0;
    std::string answer(line);
    if (!answer.empty() && answer.back() != '\n' && !std::feof(input))
    {
        for (int c = std::fgetc(input); c != EOF && c != '\n'; c = std::fgetc(input))
        {
        }
        return InvalidPath();
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    const auto full = FullPath(answer.empty() ? "pano" : answer);
    if (!full)
        return InvalidPath();
    invocation.output = *full;
    if (!invocation.images.empty())
        invocation.sort = true;
    return std::nullopt;
}
}
