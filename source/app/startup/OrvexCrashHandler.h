// The main program's crash handler, installed through the start-up stage 9 hook.
#pragma once

#include <wx/string.h>

// Installs the process's crash handler: a crash writes a dump and starts programPath again
// with the switch (its blanks trimmed) and the dump's path as two arguments.
void InstallOrvexCrashHandler(const wxString& programPath, const wxString& restartSwitch);
