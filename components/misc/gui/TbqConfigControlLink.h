// Binds one control of a settings dialog to one key of the options store: shows the stored
// value, checks limits when the user leaves the control for another one of its window (not for
// the buttons that end a dialog), taking a valid entry and putting the value from before the
// entry back with a message otherwise, and stores when the dialog is accepted.
#pragma once

#include "TbqValueLimits.h"

#include <wx/event.h>

class TbqConfigLinkSet;
class wxFocusEvent;
class wxWindow;

enum TbqConfigLinkKind
{
    bqclByControl = 0, // by the control's class; 0 stays when no kind applies
    bqclInteger = 1,
    bqclNumber = 2,
    bqclText = 3,
    bqclCheckBox = 4,
};

class TbqConfigControlLink : public wxEvtHandler
{
public:
    TbqConfigControlLink(wxWindow* control, const wxString& key, TbqConfigLinkSet* set, int kind);
    ~TbqConfigControlLink() override;
    TbqConfigControlLink(const TbqConfigControlLink&) = delete;
    TbqConfigControlLink& operator=(const TbqConfigControlLink&) = delete;

    void SetLimits(const TbqValueLimits& limits) { m_Limits = limits; }
    int GetKind() const { return m_Kind; }
    wxWindow* GetControl() const { return m_Control; }
    // Whether the control's content is a value of the link's kind within its limits, else
    // the message; nothing recorded, nothing shown.
    bool IsValid(wxString& error) const;

    void UpdateControl();
    void TransferFromControl(bool showMessage, bool store, bool showAgain);

    void SetIntValue(int value);
    void SetDoubleValue(double value);
    void SetTextValue(const wxString& text);
    int GetIntValue(bool showMessage);
    double GetDoubleValue(bool showMessage);
    wxString GetTextValue(bool showMessage);

private:
    bool IsStaticText() const;
    // The control's value by its class, checked against the limits; false with the message.
    bool ReadInt(int& value, wxString& error) const;
    bool ReadDouble(double& value, wxString& error) const;
    // The accepted value, or the previous one with the message shown when asked.
    bool Accept(bool ok, const wxString& error, bool showMessage);
    void OnKillFocus(wxFocusEvent& event);
    // The validating update, once the focus has arrived where the user moved it.
    void CheckLeftControl();
    bool MovedToAnotherControl(wxWindow* focus) const;

    wxWindow* m_Control;
    wxString m_Key;
    TbqConfigLinkSet* m_Set;
    int m_Kind;
    TbqValueLimits m_Limits;
    int m_IntValue = 0;
    double m_DoubleValue = 0;
    wxString m_TextValue;
    // The text a number was last shown as and the exact number behind it: the text has fewer
    // digits, and reading it back must not round a value the user never touched.
    wxString m_ShownNumberText;
    double m_ShownNumber = 0;
};
