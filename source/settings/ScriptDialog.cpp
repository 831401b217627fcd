// The script view.
#include "ScriptDialog.h"

#include "TbqDialogPlacement.h"
#include "TorxDialogButtons.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

// Shows a script in an editable box and hands back the original or the edited text. GetScript
// reads the live text control, so a caller must ask while the dialog still exists, after the modal
// run.
wxIMPLEMENT_DYNAMIC_CLASS(ScriptDialog, wxDialog);

ScriptDialog::ScriptDialog(wxWindow* parent, const wxString& script, const wxString& caption)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "ScriptDialog"),
      m_Original(script)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_Text = new wxTextCtrl(this, wxID_ANY, script, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_DONTWRAP | wxHSCROLL, wxDefaultValidator, "script");
    top->Add(m_Text, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    // The text box holds the only stretch factor, so a resized dialog gives it all the extra
    // height and the button row keeps its own.
    AddOkCancelRow(this, top);
    SetSizer(top);
    SizeAndCentreOnParent(*this, wxSize(600, 450));
}

wxString ScriptDialog::GetScript() const
{
    return m_Text->IsModified() ? m_Text->GetValue() : m_Original;
}
