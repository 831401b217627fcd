// A text box bound to a value: numbers compact while it has no focus, what the user types
// stored while typing when valid, and checked with a message when the box is left, Enter is
// pressed or a button of its window is worked from the keyboard; an entry taken is one undo
// step, and a refused one leaves the value it found.
#pragma once

#include "TbqodControlLink.h"

#include <optional>

class wxFocusEvent;
class wxKeyEvent;
class wxTextCtrl;

class TbqodTextCtrlLink : public TbqodControlLink
{
public:
    TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, int* member);
    TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, double* member);
    TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, wxString* member);
    TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, TbqodStringGetter getter,
                      TbqodStringSetter setter, void* userData, int userValue);
    TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, TbqodIntGetter getter,
                      TbqodIntSetter setter, void* userData, int userValue);
    TbqodTextCtrlLink(wxTextCtrl* control, TbqLockableObservable* object, TbqodDoubleGetter getter,
                      TbqodDoubleSetter setter, void* userData, int userValue);
    ~TbqodTextCtrlLink() override;

    void UpdateControl() override;
    bool TransferFromControl(bool showMessage);
    // For a command that runs while the box keeps the focus: stores what was typed and not yet
    // taken, as leaving the box would. A refused text gets its message, as Enter gives it, and
    // false: the box shows the value from before the entry again, selected and focused, for the
    // user to mend.
    bool CommitTypedText();
    void SetTransferWhileTyping(bool transfer) { m_TransferWhileTyping = transfer; }
    bool IsModified() const { return m_Modified; }

private:
    void Connect();
    wxTextCtrl* Text() const;
    // The entry ends: what the box holds is stored, or refused (with the message when told to)
    // after the value from before the entry is back in the field and in the box. Whether it
    // was stored.
    bool FinishEntry(bool tellRefusal);
    // A refused entry whose box lost the focus to a window not known yet: what was typed, over
    // the value before.
    struct UnsettledRefusal
    {
        TbqodHeldValue before;
        wxString typed;
        wxString refusal;
    };
    // The box was left for focus with a refused entry: the refusal is told unless the user is
    // ending the dialog without its entries. Whether it was told.
    bool TellRefusalOnLeavingFor(wxWindow* focus, const wxString& refusal);
    // Settles the refusal once the focus has, or before a button's command of the box's window
    // if that comes first.
    void AwaitFocus(const UnsettledRefusal& refusal);
    void DropUnsettledRefusal();
    // While the box has the focus or a refusal waits to be settled, the buttons of its window
    // are heard before their commands.
    void HearButtonsOfWindow(bool hear);
    void OnButtonOfWindow(wxCommandEvent& event);
    // The refusal is told as above, or the entry goes on when the focus is back in the box.
    // Whether it was told.
    bool SettleRefusal();
    void OnTextChanged(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);

    bool m_Updating = false;
    bool m_Modified = false;
    bool m_Focused = false;
    bool m_TransferWhileTyping = true;
    // The field's value when the user began the entry: typing stores each valid start of what
    // is typed ("77" of "777"), and a refused entry must leave the field as it found it.
    std::optional<TbqodHeldValue> m_ValueBeforeEntry;
    std::optional<UnsettledRefusal> m_Unsettled;
    wxWindow* m_HeardWindow = nullptr;
};
