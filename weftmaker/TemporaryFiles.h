// The fixed table of every temporary file a run made: each exit Weftmaker controls removes
// those not moved to an output, and a crash handler removes them before the signal ends the
// process. The table is plain memory so that a signal handler can walk it.
#pragma once

#include <string>

namespace weft
{
// Records a name; false when the table is full.
bool RememberTemporary(const std::string& path);
// The file was moved to an output or deleted: no longer ours to remove.
void ForgetTemporary(const std::string& path);
// Unlinks every remembered file and empties the table.
void RemoveTemporaries();

// Deletes a remembered temporary file and forgets it.
void DeleteTemporary(const std::string& path);
// Moves a remembered temporary file over the target; false after "Could not rename %s".
bool MoveTemporary(const std::string& temporary, const std::string& target);
}

namespace weft
{
// A new remembered temporary file beside path; empty after "Could not make Tempfile".
std::string NewTemporaryBeside(const std::string& path);
}
