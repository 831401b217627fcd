// A shown frame as the application's top window while it lives: the parent that windows of
// the application get when the caller names none.
#pragma once

#include "EventPump.h"

#include <wx/app.h>
#include <wx/frame.h>

class ScopedTopFrame
{
public:
    ScopedTopFrame() : m_Frame(new wxFrame(nullptr, wxID_ANY, "Orvex", wxDefaultPosition, wxSize(500, 400)))
    {
        m_Frame->Show();
        wxTheApp->SetTopWindow(m_Frame);
    }
    ~ScopedTopFrame()
    {
        wxTheApp->SetTopWindow(nullptr);
        m_Frame->Destroy();
        PumpPending();
    }
    ScopedTopFrame(const ScopedTopFrame&) = delete;
    ScopedTopFrame& operator=(const ScopedTopFrame&) = delete;

    wxFrame* Get() const { return m_Frame; }

private:
    wxFrame* m_Frame;
};
