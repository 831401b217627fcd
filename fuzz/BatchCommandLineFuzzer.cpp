// Arbitrary switches and files through the batch command line and back through the command
// line's splitting and switch rule: the same switches come back, and files naming the same
// files, each argument untouched by the started program's trimming. The bytes split at zero
// bytes into words; a word starting with '-' is a switch name after it, one starting with
// '+' a file after it, any other word a file.
#include "OrvexCommandLine.h"
#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqStringSplitting.h"
#include "TorxBatchCommandLine.h"
#include "TorxProjectFiles.h"
#include "TvkException.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
wxString Word(const std::string& bytes)
{
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    return text.empty() ? wxString(bytes.data(), wxConvISO8859_1, bytes.size()) : text;
}

wxString Trimmed(wxString text)
{
    return text.Trim(true).Trim(false);
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<wxString> switchNames;
    std::vector<wxString> files;
    std::string word;
    for (std::size_t i = 0; i <= size && switchNames.size() + files.size() < 32; ++i)
    {
        if (i < size && data[i] != 0)
        {
            word += static_cast<char>(data[i]);
            continue;
        }
        if (!word.empty() && word[0] == '-')
            switchNames.push_back(Word(word.substr(1)));
        else if (!word.empty() && word[0] == '+')
            files.push_back(Word(word.substr(1)));
        else
            files.push_back(Word(word));
        word.clear();
    }
    wxString line;
    try
    {
        line = BuildBatchCommandLine(switchNames, files);
    }
    catch (const TvkException&)
    {
        // Only a double quote and white space at an end, which the started program trims,
        // are refused.
        bool refusable = GetCurrentDir().find('"') != wxString::npos;
        for (const std::vector<wxString>* words : {&switchNames, &files})
            for (const wxString& text : *words)
                refusable = refusable || text.find('"') != wxString::npos || Trimmed(text) != text;
        Check(refusable);
        return 0;
    }

    std::vector<wxString> arguments;
    SplitArguments(line, arguments);
    std::vector<wxString> switches;
    std::vector<wxString> filesBack;
    for (const wxString& argument : arguments)
    {
        Check(Trimmed(argument) == argument);
        (IsSwitchArgument(argument) ? switches : filesBack).push_back(argument);
    }
    Check(switches.size() == switchNames.size() + 1 && switches[0] == "-batch");
    for (std::size_t i = 0; i < switchNames.size(); ++i)
        Check(switches[i + 1] == "-" + switchNames[i]);
    Check(filesBack.size() == files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        const wxString expected = IsAbsolutePath(files[i]) ? files[i] : ResolveAbsolutePath(files[i]);
        Check(filesBack[i] == expected || filesBack[i] == "/." + expected || filesBack[i] == "./" + expected);
    }
    return 0;
}
