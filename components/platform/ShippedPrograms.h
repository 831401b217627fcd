// Where the programs that ship together find each other. Installed, they lie in one folder;
// in the build tree each lies in a folder of its own under the build folder (source/orvex,
// seamweave/seamweave, weftmaker/weftmaker, orvexbatch/orvexbatch).
#pragma once

#include <string>

namespace platform
{
// The running program's file with links resolved, so that a link to it elsewhere still finds
// what lies beside the real file; empty when the system does not tell.
std::string RunningProgramPath();

// The companion program name ("orvex", "seamweave", "weftmaker", "orvexbatch") seen from the
// program file from: the executable file beside it, else the one in its build folder; empty
// when neither is there or from is empty.
std::string FindShippedProgram(const std::string& from, const std::string& name);
}
