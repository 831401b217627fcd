#include "TbqMessageDialog.h"

#include "TbqWebEncoding.h"
#include "TvkTranslation.h"
#include "TvkwxStaticHtml.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statbmp.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(TbqMessageDialog, wxDialog);

namespace
{
constexpr int kMeasureWidth = 500;
const wxSize kTextMaximum(750, 500);

// The order in which well-known buttons are shown, before any other.
constexpr int kButtonPriority[] = {wxID_OK,     wxID_YES,   wxID_SAVE, wxID_NO,
                                   wxID_CANCEL, wxID_APPLY, wxID_HELP, wxID_CONTEXT_HELP};
}

std::vector<TbqMessageButton> OrderMessageButtons(const std::vector<TbqMessageButton>& buttons)
{
    std::vector<TbqMessageButton> ordered;
    std::vector<bool> placed(buttons.size(), false);
    for (int id : kButtonPriority)
    {
        for (std::size_t i = 0; i < buttons.size(); ++i)
        {
            if (!placed[i] && buttons[i].id == id)
            {
                placed[i] = true;
                ordered.push_back(buttons[i]);
                break;
            }
        }
    }
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (!placed[i])
            ordered.push_back(buttons[i]);
    return ordered;
}

int FindDefaultMessageButton(const std::vector<TbqMessageButton>& buttons)
{
    for (const TbqMessageButton& button : buttons)
        if (button.id == wxID_OK || button.id == wxID_SAVE)
            return button.id;
    return -1;
}

wxString TbqMessageDialog::ArtIdForIconStyle(long iconStyle)
{
    switch (iconStyle)
    {
    case wxICON_EXCLAMATION:
        return wxART_WARNING;
    case wxICON_QUESTION:
        return wxART_QUESTION;
    case wxICON_INFORMATION:
        return wxART_INFORMATION;
    default:
        return wxART_ERROR;
    }
}

TbqMessageDialog::TbqMessageDialog(wxWindow* parent, const wxString& message, bool plainText, long iconStyle)
{
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS | wxWS_EX_TRANSIENT);
    wxDialog::Create(parent, 0, wxTheApp->GetAppName(), wxDefaultPosition, wxDefaultSize,
                     wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog");
    CreateControls();
    SetMessage(message, plainText, iconStyle);
}

void TbqMessageDialog::CreateControls()
{
    m_MainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_MainSizer);
    auto* topRow = new wxBoxSizer(wxHORIZONTAL);
    m_MainSizer->Add(topRow, 0, wxEXPAND | wxALL, 5);
    m_Icon = new wxStaticBitmap(this, kMessageDialogIconId, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0,
                                "staticBitmap");
    topRow->Add(m_Icon, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* textColumn = new wxBoxSizer(wxVERTICAL);
    topRow->Add(textColumn, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_Text = new TvkwxStaticHtml(this, kMessageDialogTextId, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                 "StaticHtml");
    m_Text->SetMaxSize(kTextMaximum);
    // The text wraps at its width and scrolls only downwards: a sideways bar would take the
    // height of a line.
    m_Text->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
    textColumn->Add(m_Text, 0, wxEXPAND | wxALL, 5);
    m_CheckBox = new wxCheckBox(this, kMessageDialogCheckBoxId, TranslateText(wxString::FromUTF8("不再询问")),
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    m_CheckBox->Hide();
    textColumn->Add(m_CheckBox, 0, wxALL, 5);
    m_ButtonRow = new wxBoxSizer(wxHORIZONTAL);
    m_MainSizer->Add(m_ButtonRow, 0, wxEXPAND | wxALL, 5);

    Bind(wxEVT_SIZE, &TbqMessageDialog::OnSize, this);
    Bind(wxEVT_CHECKBOX, &TbqMessageDialog::OnCheckBox, this, kMessageDialogCheckBoxId);
    Bind(wxEVT_CLOSE_WINDOW, &TbqMessageDialog::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &TbqMessageDialog::OnCharHook, this);
}

void TbqMessageDialog::SetMessage(const wxString& message, bool plainText, long iconStyle)
{
    m_Message = message;
    m_IconStyle = iconStyle;
    m_Text->SetPage(plainText ? HtmlEscape(message) : message);
    const wxIcon icon = wxArtProvider::GetIcon(ArtIdForIconStyle(iconStyle), wxART_MESSAGE_BOX);
    wxBitmap bitmap;
    bitmap.CopyFromIcon(icon);
    m_Icon->SetBitmap(bitmap);
}

void TbqMessageDialog::AddButton(const TbqMessageButton& button)
{
    m_Buttons.push_back(button);
}

void TbqMessageDialog::EnableDontAskAgain(const wxString& label)
{
    m_DontAskAgain = true;
    if (!label.empty())
        m_CheckBox->SetLabel(label);
}

void TbqMessageDialog::CreateButtons()
{
    const int defaultId = FindDefaultMessageButton(m_Buttons);
    m_ButtonRow->Add(0, 0, 1, wxEXPAND);
    for (const TbqMessageButton& record : OrderMessageButtons(m_Buttons))
    {
        auto* button = new wxButton(this, record.id, record.label);
        m_ButtonRow->Add(button, 0, wxLEFT, 5);
        button->Bind(wxEVT_BUTTON, &TbqMessageDialog::OnButton, this);
        if (record.id == defaultId)
            button->SetDefault();
    }
}

void TbqMessageDialog::UpdateButtons()
{
    if (m_CheckBox->IsShown() != m_DontAskAgain)
    {
        m_CheckBox->Show(m_DontAskAgain);
        m_CheckBox->GetContainingSizer()->Layout();
    }
    const bool ticked = m_DontAskAgain && m_CheckBox->IsChecked();
    for (const TbqMessageButton& record : m_Buttons)
        if (wxWindow* button = FindWindow(record.id))
            button->Enable(!(record.disabledWhileChecked && ticked));
}

void TbqMessageDialog::FitToMessage()
{
    const wxSize measured = m_Text->CalcLayoutSize(kMeasureWidth, true);
    // A word wider than the box is cut rather than widening the box beyond it. A text taller
    // than the box lets it grow scrolls: it takes the whole width, and its lines are laid out
    // at what the scroll bar leaves of it, not at the width measured without the bar.
    int width = std::min(measured.x, kTextMaximum.x);
    if (measured.y > kTextMaximum.y)
    {
        width = kTextMaximum.x;
        m_Text->SetLayoutWidth(width - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    }
    const wxSize remembered = m_Text->GetMinSize();
    m_Text->SetMinSize(wxSize(std::max(remembered.x, width), remembered.y));
    // The text's best height is that of its page laid out at its own width, so it gets the
    // width first.
    m_Text->SetSize(m_Text->GetMinSize().x, m_Text->GetSize().y);
    // Not wxSizer::Fit: the toolkit fits a box that is not shown yet once more when it shows,
    // after the text's minimum width is given back, and the box would open as narrow as its
    // button row. A client size set outright is kept.
    wxSize client = m_MainSizer->ComputeFittingClientSize(this);
    client.x = std::max(client.x, GetTitleWidth());
    SetClientSize(client);
    Layout();
    m_Text->SetMinSize(remembered);
}

int TbqMessageDialog::GetTitleWidth() const
{
    // Window managers draw titles in a bold face, beside the frame's icon and up to three
    // buttons, each about a line high.
    wxFont bold = GetFont().Bold();
    int width = 0;
    GetTextExtent(GetTitle(), &width, nullptr, nullptr, nullptr, &bold);
    return width + 4 * GetCharHeight();
}

void TbqMessageDialog::PrepareToShow()
{
    CreateButtons();
    UpdateButtons();
    FitToMessage();
    // At the size it opens with: centred before, it would keep the corner of a box of another size.
    Centre(wxBOTH);
}

int TbqMessageDialog::Execute(bool* ticked)
{
    PrepareToShow();
    m_AnsweredByButton = false;
    const int result = ShowModal();
    // Escape and the close box answer Cancel even where the ticked box disables the Cancel
    // button, so only a button's answer may be remembered.
    if (ticked)
        *ticked = m_AnsweredByButton && m_DontAskAgain && m_CheckBox->IsChecked();
    return result;
}

void TbqMessageDialog::OnSize(wxSizeEvent& event)
{
    Layout();
    const wxSize minimum = m_MainSizer->GetMinSize();
    const wxSize client = GetClientSize();
    if (client.y != minimum.y)
        SetClientSize(client.x, minimum.y);
    Refresh();
    event.Skip();
}

void TbqMessageDialog::OnButton(wxCommandEvent& event)
{
    m_AnsweredByButton = true;
    EndModal(event.GetId());
}

void TbqMessageDialog::OnCheckBox(wxCommandEvent&)
{
    UpdateButtons();
}

// Closing by the close box or Escape is Cancel whatever the buttons are: the toolkit would
// otherwise press OK when there is no Cancel button.
void TbqMessageDialog::OnClose(wxCloseEvent&)
{
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

void TbqMessageDialog::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && IsModal())
        EndModal(wxID_CANCEL);
    else
        event.Skip();
}
