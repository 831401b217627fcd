// The log target that turns library errors into exceptions.
#pragma once

#include <wx/log.h>

// Messages of the fatal-error and error levels are thrown as TvkException with their text,
// so that a library call that logs a failure fails in its caller; every other level goes
// on to the next target. Code that expects library errors switches logging off around them.
class TvkLogException : public wxLog
{
public:
    // next receives the other levels; it is not owned and may be null.
    explicit TvkLogException(wxLog* next);

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;

private:
    wxLog* m_Next;
};
