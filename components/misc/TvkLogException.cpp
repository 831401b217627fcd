// The log target that turns library errors into exceptions.
#include "TvkLogException.h"

#include "TvkException.h"

TvkLogException::TvkLogException(wxLog* next) : m_Next(next) {}

void TvkLogException::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info)
{
    if (level <= wxLOG_Error)
        throw TvkException(message);
    if (m_Next)
        m_Next->LogRecord(level, message, info);
}
