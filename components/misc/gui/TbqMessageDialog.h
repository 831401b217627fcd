// The program's message box: an icon, the message as HTML, the caller's buttons and an
// optional do-not-ask-again box that can disable some buttons while it is ticked.
#pragma once

#include "TbqMessageBoxes.h"

#include <wx/dialog.h>

#include <vector>

class TvkwxStaticHtml;
class wxBoxSizer;
class wxCheckBox;
class wxStaticBitmap;

enum
{
    kMessageDialogIconId = 10384,
    kMessageDialogTextId = 10386,
    kMessageDialogCheckBoxId = 10388,
};

class TbqMessageDialog : public wxDialog
{
public:
    TbqMessageDialog() = default;
    // Plain text is escaped so that it shows literally, line breaks included. Icon styles:
    // wxICON_EXCLAMATION, wxICON_QUESTION, wxICON_INFORMATION; any other shows the error icon.
    TbqMessageDialog(wxWindow* parent, const wxString& message, bool plainText, long iconStyle);

    // Before Execute.
    void AddButton(const TbqMessageButton& button);
    void AddButton(const wxString& label, int id) { AddButton(TbqMessageButton{id, label, false}); }
    // Shows the box, unticked; an empty label keeps "不再询问".
    void EnableDontAskAgain(const wxString& label = wxString());
    // Modal; the pressed button's id, wxID_CANCEL for Escape and the close box. ticked receives
    // whether the box was shown and ticked when a button answered.
    int Execute(bool* ticked = nullptr);

    // The message and icon style as given, for whoever records what a box showed.
    const wxString& GetMessage() const { return m_Message; }
    long GetIconStyle() const { return m_IconStyle; }

    // The art id of an icon style.
    static wxString ArtIdForIconStyle(long iconStyle);

    // Execute's steps before the dialog goes modal, for ShowModal's callers.
    void PrepareToShow();

private:
    void CreateControls();
    void SetMessage(const wxString& message, bool plainText, long iconStyle);
    void CreateButtons();
    void UpdateButtons();
    void FitToMessage();
    // The client width the title needs in the frame's title bar.
    int GetTitleWidth() const;
    void OnSize(wxSizeEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);

    wxString m_Message;
    long m_IconStyle = 0;
    bool m_DontAskAgain = false;
    bool m_AnsweredByButton = false;
    wxBoxSizer* m_ButtonRow = nullptr;
    std::vector<TbqMessageButton> m_Buttons;
    wxBoxSizer* m_MainSizer = nullptr;
    wxStaticBitmap* m_Icon = nullptr;
    TvkwxStaticHtml* m_Text = nullptr;
    wxCheckBox* m_CheckBox = nullptr;

    wxDECLARE_DYNAMIC_CLASS(TbqMessageDialog);
};

// The buttons in the order they are shown: OK, Yes, Save, No, Cancel, Apply, Help and
// context help first (each the first not yet placed with that id), then the rest as added.
std::vector<TbqMessageButton> OrderMessageButtons(const std::vector<TbqMessageButton>& buttons);
// The first OK or Save button as added, or none (-1).
int FindDefaultMessageButton(const std::vector<TbqMessageButton>& buttons);
