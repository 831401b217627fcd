// The dump file a crash-report start was given, removed once the wizard has ended.
#pragma once

#include <wx/string.h>

// Deletes the file only when it is one the crash handler wrote: a regular file of this user
// (a symbolic link is not followed), named "dump..." and starting with the dump's magic. The
// command line is outside input, so anything else stays where it is. True when deleted.
bool DeleteOwnCrashDump(const wxString& path);
