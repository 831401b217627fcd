// How far start-up came: the part of the crash-diagnostics record that start-up writes.
#pragma once

#include "CrashHandler.h"

#include <wx/string.h>

// The start-up fields live in the crash handler's diagnostics block, which every dump holds:
// StartTime (ms since 1970 by the system clock, when the application object was made), the
// last StartupStage reached (23 after a normal start) and the StartupError that ended it.
using OrvexStartupRecord = platform::TvkCrashDiagnostics;

OrvexStartupRecord& GetStartupRecord();
void SetStartupStage(int stage);
// Cuts the message to 199 UTF-16 units; a character whose pair of units would be split is left out.
void SetStartupError(const wxString& message);
