// The bracketed exposures question.
#include "BracketedExposuresDialog.h"

#include "TorxDialogButtons.h"
#include "TorxTranslateUtf8.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Asks how bracketed exposures are to be handled and gives the answers as two numbers, the link
// mode and the HDR method. The constructor sets the controls from the start values, and the
// getters read the controls directly, so the dialog object must still exist when they are called.
wxIMPLEMENT_DYNAMIC_CLASS(BracketedExposuresDialog, wxDialog);

BracketedExposuresDialog::BracketedExposuresDialog(wxWindow* parent, const wxString& text, int linkMode,
                                                   int hdrMethod)
    : wxDialog(parent, wxID_ANY, wxTheApp ? wxTheApp->GetAppName() : wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "BracketedExposuresDialog")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_STATIC, text), 0, wxALL, 10);
    m_LinkMode = new wxChoice(this, kBracketedLinkModeId);
    // The position in this list is the link mode that GetLinkMode returns, so the order must not
    // change.
    for (const char* item : {"启用 HDR 模式并链接图像", "启用 HDR 模式但不链接图像", "不启用 HDR 模式"})
        m_LinkMode->Append(TranslateUtf8(item));
    // A mode the list does not hold shows the first item.
    m_LinkMode->SetSelection(linkMode >= 0 && linkMode < 3 ? linkMode : 0);
    top->Add(m_LinkMode, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    // wxRB_GROUP starts the group that the next radio button joins, so choosing one clears the
    // other. This one needs no member: whatever is not fusion is true HDR.
    auto* trueHdr = new wxRadioButton(this, kBracketedTrueHdrId, TranslateUtf8("真正的 HDR"), wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
    m_Fusion = new wxRadioButton(this, kBracketedFusionId, TranslateUtf8("曝光融合"));
    (hdrMethod == 1 ? m_Fusion : trueHdr)->SetValue(true);
    top->Add(trueHdr, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_Fusion, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->AddSpacer(10);
    AddOkCancelRow(this, top);
    // Fitting comes first, so that centring works with the final size.
    SetSizerAndFit(top);
    CentreOnParent();
}

int BracketedExposuresDialog::GetLinkMode() const
{
    return m_LinkMode->GetSelection();
}

int BracketedExposuresDialog::GetHdrMethod() const
{
    return m_Fusion->GetValue() ? 1 : 0;
}
