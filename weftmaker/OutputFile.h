// Final output files: written as a temporary beside the target, then renamed into place.
#pragma once

#include <functional>
#include <string>

namespace weft
{
// writer gets the temporary's path and answers whether it wrote the file whole. False after
// writeFailure followed by the target's name (or "Could not make Tempfile", "Could not
// rename %s") was shown; the temporary is gone then and an earlier file of that name stays.
bool WriteBeside(const std::string& target, const std::string& writeFailure,
                 const std::function<bool(const std::string&)>& writer);

// For an exit from inside a writer (libjpeg ends the process when a write fails): shows the
// failure of the file being written, if one is.
void ReportUnfinishedOutput();
// The same from a signal handler, async-signal-safe; false when no file is being written.
bool ReportUnfinishedOutputFromSignal();

// Tests see each final file's name just before it is written.
using OutputObserver = void (*)(const std::string& target);
void SetOutputObserver(OutputObserver observer);
}
