// The licence agreement that a windowed start shows once per program version.
#pragma once

#include <wx/dialog.h>

class wxHtmlWindow;

enum
{
    kLicenseAcceptId = 5100,
    kLicenseDeclineId = 5101,
};

// The project's licence as HTML with two answers: "我接受" (the default button) and
// "我不接受", which Escape and the close box also give. ShowModal returns the answer's id.
class LicenseAgreementDialog : public wxDialog
{
public:
    LicenseAgreementDialog();

    wxHtmlWindow* GetText() const { return m_Text; }

private:
    void OnAnswer(wxCommandEvent& event);

    wxHtmlWindow* m_Text = nullptr;
};

// Shows the agreement modally without a parent; true when the user accepted it.
bool AskLicenseAgreement();
