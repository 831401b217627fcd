// One run of the program: the command line, the inputs, the stitch and the exit status.
#pragma once

#include "CommandLine.h"

#include <cstdio>
#include <optional>

namespace weft
{
// Everything before the stitch: the command line, the output name and the image list in
// its final order. An exit status when the run ends there.
std::optional<int> PrepareRun(int argc, char** argv, std::FILE* input, bool inputIsTerminal, Invocation& invocation);

// The exit status. input is asked for the output name when none is given and it is a terminal.
// Every temporary file the run made and did not move to an output is gone on return.
int RunWeftmaker(int argc, char** argv, std::FILE* input, bool inputIsTerminal);
}
