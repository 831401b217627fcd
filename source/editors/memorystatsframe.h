// The memory statistics window: the machine's and the process's memory figures.
#pragma once

#include <wx/frame.h>

class wxTextCtrl;

class memorystatsframe : public wxFrame
{
public:
    // For creation by class name: no window.
    memorystatsframe() = default;
    memorystatsframe(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                     const wxSize& size, long style);

    // Reads the figures again; done each time the window is shown.
    void RefreshFigures();
    wxTextCtrl* GetFiguresText() const { return m_Text; }

private:
    void OnShow(wxShowEvent& event);

    wxTextCtrl* m_Text = nullptr;

    wxDECLARE_DYNAMIC_CLASS(memorystatsframe);
};
