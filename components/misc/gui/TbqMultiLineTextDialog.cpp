// The program's dialog that shows a long text for reading and copying.
#include "TbqMultiLineTextDialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

void ShowMultiLineTextDialog(wxWindow* parent, const wxString& title, const wxString& label, const wxString& text)
{
    wxDialog dialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(500, 400),
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, label), 0, wxALL, 5);
    // Read-only rather than disabled: the user copies the text into a support request.
    auto* box = new wxTextCtrl(&dialog, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    sizer->Add(box, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(new wxButton(&dialog, wxID_OK), 0, wxALIGN_RIGHT | wxALL, 5);
    dialog.SetSizer(sizer);
    dialog.SetSize(wxSize(500, 400));
    dialog.CentreOnParent();
    dialog.ShowModal();
}
