// The command line: options "o:f:hsq", then script, image files and folders, classified in
// argument order, and the choices made when parts are missing. Any other option, or one
// without its argument, ends the run with the usage (kUsageExitCode).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace weft
{
struct Invocation
{
    std::string output;
    std::string script;
    std::vector<std::string> images;
    bool sort = false;
    bool quiet = false;
};

// Exit status of a path that is no valid path (the old -1).
constexpr int kInvalidPathExitCode = 255;
constexpr int kFailureExitCode = 1;
constexpr int kNoOutputExitCode = 2;
// Exit status of a command line with an option the program does not take or one missing its
// argument.
constexpr int kUsageExitCode = 2;

// Options and arguments; an exit status when the run ends here.
std::optional<int> ParseCommandLine(int argc, char** argv, Invocation& invocation);

// No script given: "Script.txt" beside the program.
void UseDefaultScript(Invocation& invocation);

// No output given: one bounded line from a terminal on input, "pano" when empty; an exit
// status when the user ends the input or there is no terminal.
std::optional<int> AskForOutput(Invocation& invocation, std::FILE* input, bool inputIsTerminal);
}
