// Running a job or an event handler and describing how it ended, as the progress window and
// the safety net report it.
#pragma once

#include "TvkJobFailure.h"

#include <functional>

// Runs call; what it throws of a known kind (TvkJobFailure.h) becomes the outcome, a failed
// allocation with outOfMemoryText. Exceptions of other kinds pass on to the crash dump.
TvkJobOutcome RunCatchingFailures(const std::function<void()>& call, const wxString& outOfMemoryText);

// The fixed message of a failed allocation, untranslated.
wxString OutOfMemoryText();
