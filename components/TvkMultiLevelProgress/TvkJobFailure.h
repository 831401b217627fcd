// How a failed job is described: cancelled, or failed with the text the user sees.
#pragma once

#include <wx/string.h>

#include <exception>

struct TvkJobOutcome
{
    bool aborted = false;
    wxString error;
};

// Describes a failure of a known kind: TvkAbort, TvkException, running out of memory
// (with the caller's text for it) or a standard exception, whose text is read as "local"
// text (UTF-8, else the legacy code page).
// Returns false for any other kind.
bool DescribeKnownFailure(std::exception_ptr failure, const wxString& outOfMemoryText, TvkJobOutcome& outcome);

// A worker's description of any failure: unknown kinds, and failures without a text,
// which would otherwise count as a finished job, get the text "一个未知错误".
TvkJobOutcome DescribeJobFailure(std::exception_ptr failure);
