// The memory statistics window: the machine's and the process's memory figures.
#include "memorystatsframe.h"

#include "TorxSystemInformation.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(memorystatsframe, wxFrame);

memorystatsframe::memorystatsframe(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                   const wxSize& size, long style)
{
    // The base was default-constructed without a window, so Create must run before the text
    // control can take this frame as its parent.
    Create(parent, id, title, position, size, style, "memorystatsframe");
    m_Text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Text, 1, wxEXPAND);
    SetSizer(sizer);
    // Bound once m_Text exists, because the handler writes into it.
    Bind(wxEVT_SHOW, &memorystatsframe::OnShow, this);
}

void memorystatsframe::RefreshFigures()
{
    // ChangeValue, unlike SetValue, sends no text event.
    m_Text->ChangeValue(GetMemoryStatusText());
}

void memorystatsframe::OnShow(wxShowEvent& event)
{
    // Lets other handlers of the event run too.
    event.Skip();
    // Hiding the window sends this event as well.
    if (event.IsShown())
        RefreshFigures();
}
