// The warnings and errors logged through wxWidgets while a recorder lives, without wx's time and level prefix.
#pragma once

#include <wx/log.h>

#include <string>
#include <vector>

class LogRecorder : public wxLog
{
public:
    LogRecorder() : m_Previous(wxLog::SetActiveTarget(this)) {}
    ~LogRecorder() override { wxLog::SetActiveTarget(m_Previous); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<std::string> records;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            records.push_back(message.utf8_string());
    }

private:
    wxLog* m_Previous;
};
