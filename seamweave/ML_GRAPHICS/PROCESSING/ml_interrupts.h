// The temporary files a run has beside its outputs, removed when Ctrl-C or a termination
// request ends the run before their writers could remove them.
#pragma once

#include <string>

namespace seamweave
{
// SIGINT and SIGTERM remove every recorded file, then end the process as the signal would.
void install_interrupt_handlers();
// mkostemps(pattern, suffix_length, O_CLOEXEC) with the new name recorded before any such
// signal can act; the descriptor, or -1 with errno set.
int create_recorded_temporary(std::string& pattern, int suffix_length);
// The file was renamed into place or removed: no longer ours to remove.
void forget_temporary(const std::string& path);
}
