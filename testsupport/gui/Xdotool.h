// xdotool driving another process's windows on the test display as a user does, every run
// bounded: one that hangs is killed, and its error output says which command waited.
#pragma once

#include "EventPump.h"
#include "OutsideProgram.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

// xdotool walks the display's window tree; a window that closes meanwhile (the warning box
// after its Return) ends the walk with X's BadWindow, which says nothing of the program: walk again.
// Keys are typed once: their window may have gone because they took effect, and a repeat would
// reach whatever window has the focus then.
inline oracle::Outcome RunXdotool(const std::vector<std::string>& words)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), words.begin(), words.end());
    const bool typesKeys = std::find(words.begin(), words.end(), "key") != words.end();
    oracle::Outcome outcome;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        outcome = oracle::Execute(command, {}, {}, false, std::chrono::milliseconds(kHangMilliseconds));
        if (outcome.exitCode == 0 || typesKeys || outcome.errorOutput.find("BadWindow") == std::string::npos)
            break;
    }
    return outcome;
}
