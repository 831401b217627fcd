// The script view: a script shown for reading and editing before it is sent, the caption as the
// window's title.
#pragma once

#include <wx/dialog.h>

class wxTextCtrl;

class ScriptDialog : public wxDialog
{
public:
    // For creation by class name: no window, no controls.
    ScriptDialog() = default;
    // The editable text is named "script".
    ScriptDialog(wxWindow* parent, const wxString& script, const wxString& caption);

    // The script as passed unless the user edited it: the text box may store line ends its own way.
    wxString GetScript() const;

private:
    wxTextCtrl* m_Text = nullptr;
    wxString m_Original;

    wxDECLARE_DYNAMIC_CLASS(ScriptDialog);
};
