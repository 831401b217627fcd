// The licence agreement that a windowed start shows once per program version.
#include "LicenseAgreementDialog.h"

#include "OrvexTestReport.h"
#include "TorxLicenseTexts.h"
#include "TvkLineBreakingHtmlParser.h"
#include "TvkTranslation.h"

#include <wx/button.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

LicenseAgreementDialog::LicenseAgreementDialog()
    : wxDialog(nullptr, wxID_ANY, TranslateText(wxString::FromUTF8("许可协议")), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    m_Text = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(560, 380)));
    UseLineBreakingParser(*m_Text);
    m_Text->SetPage(GetLicenseHtml("LICENSE"));
    // The licence's lines keep their breaks: the text is as wide as its widest line beside a
    // vertical scroll bar, so that none is cut at the right edge in whatever font is used.
    m_Text->SetInitialSize(wxSize(m_Text->GetInternalRepresentation()->GetWidth() +
                                      wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_Text),
                                  FromDIP(380)));
    sizer->Add(m_Text, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    auto* accept = new wxButton(this, kLicenseAcceptId, TranslateText(wxString::FromUTF8("我接受")));
    auto* decline = new wxButton(this, kLicenseDeclineId, TranslateText(wxString::FromUTF8("我不接受")));
    buttons->Add(accept, 0, wxALL, 5);
    buttons->Add(decline, 0, wxALL, 5);
    accept->SetDefault();
    // Return answers at once: the focus starts on the default button, not in the text.
    accept->SetFocus();
    SetAffirmativeId(kLicenseAcceptId);
    // Escape and the close box press this button.
    SetEscapeId(kLicenseDeclineId);
    // The dialog's own handler would end with wxID_CANCEL for the escape button.
    Bind(wxEVT_BUTTON, &LicenseAgreementDialog::OnAnswer, this, kLicenseAcceptId, kLicenseDeclineId);
    sizer->Fit(this);
    Centre();
}

void LicenseAgreementDialog::OnAnswer(wxCommandEvent& event)
{
    EndModal(event.GetId());
}

bool AskLicenseAgreement()
{
    LicenseAgreementDialog dialog;
    ReportTestEvent("licence");
    return dialog.ShowModal() == kLicenseAcceptId;
}
