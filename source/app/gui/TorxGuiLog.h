// The log target of the windowed modes and the application traits that install it.
#pragma once

#include <wx/apptrait.h>
#include <wx/log.h>

// Error and fatal records become failures: thrown as TvkException where a catch that shows
// them is on the stack (TorxErrorLogScope), else shown in an error box from the event loop,
// since a throw from a toolkit callback would cross C frames. Other levels are wxLogGui's.
class TorxGuiLog : public wxLogGui
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;
};

// The windowed modes' traits: wxWidgets' GUI traits whose log target is TorxGuiLog.
class OrvexAppTraits : public wxGUIAppTraits
{
public:
    // Also gives the worker threads a target that throws error records into their pool.
    wxLog* CreateLogTarget() override;
};

// For SetWindowedTraitsFactory.
wxAppTraits* CreateOrvexAppTraits();
