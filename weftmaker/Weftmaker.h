// One run of the program: the command line, the inputs, the stitch and the exit status.
#pragma once

#include <cstdio>

namespace weft
{
// The exit status. input is asked for the output name when none is given and it is a terminal.
// Every temporary file the run made and did not move to an output is gone on return.
int RunWeftmaker(int argc, char** argv, std::FILE* input, bool inputIsTerminal);
}
