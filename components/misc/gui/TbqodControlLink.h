// Ties one control to one value of a data object in both directions: a member of a
// TbqLockableObservable (int, double, wxString or bool, named by its address) or a pair of
// getter and setter callbacks. The subclasses do it for one control class each.
#pragma once

#include "TbqValueLimits.h"

#include <wx/event.h>

#include <vector>

class TbqLockableObservable;
class TbqUndoHandler;
class wxUpdateUIEvent;
class wxWindow;

// Queued to a link when its control's enabled state changed; the link shows its value again.
wxDECLARE_EVENT(bqodEVT_ENABLED_CHANGED, wxCommandEvent);

enum TbqodFieldKind
{
    bqodInt = 0,
    bqodDouble = 1,
    bqodString = 2,
    bqodBool = 3,
};

// The callbacks get the link's user data and user value first, then the data object. A
// setter that refuses returns false and may fill error.
using TbqodStringGetter = void (*)(void* userData, int userValue, TbqLockableObservable* object, wxString& value);
using TbqodStringSetter = bool (*)(void* userData, int userValue, TbqLockableObservable* object,
                                   const wxString& value, wxString& error);
using TbqodIntGetter = void (*)(void* userData, int userValue, TbqLockableObservable* object, int& value);
using TbqodIntSetter = bool (*)(void* userData, int userValue, TbqLockableObservable* object, int value,
                                wxString& error);
using TbqodDoubleGetter = void (*)(void* userData, int userValue, TbqLockableObservable* object, double& value);
using TbqodDoubleSetter = bool (*)(void* userData, int userValue, TbqLockableObservable* object, double value,
                                   wxString& error);

// A field's value set aside, to be put back: the number of a number field, the text of a text
// field.
struct TbqodHeldValue
{
    double number = 0;
    wxString text;
};

class TbqodControlLink : public wxEvtHandler
{
public:
    ~TbqodControlLink() override;
    TbqodControlLink(const TbqodControlLink&) = delete;
    TbqodControlLink& operator=(const TbqodControlLink&) = delete;

    virtual void UpdateControl() {}

    // Binds to another member of the same data object (null: none; the control shows nothing
    // and ignores input). Drops the watched members.
    void SetField(const void* member);
    void AddWatchedField(const void* member);
    void SetMinimum(double value, bool inclusive);
    void SetMaximum(double value, bool inclusive);
    void SetBlankValue(double value);
    void SetShowWhenDisabled(bool show) { m_ShowWhenDisabled = show; }
    void SetUndoHandler(TbqUndoHandler* handler) { m_UndoHandler = handler; }
    bool GetCompactNumbers() const { return m_CompactNumbers; }
    void SetCompactNumbers(bool compact) { m_CompactNumbers = compact; }

    int GetIntValue();
    double GetDoubleValue();
    wxString FormatValue(bool unfocused);
    bool CheckRange(double value, wxString& error) const { return m_Limits.Check(value, error); }
    bool SetIntValue(int value, bool showMessage);
    bool SetDoubleValue(double value, bool showMessage);
    bool TransferText(const wxString& text, bool showMessage);
    void SyncEnabledState();

    wxWindow* GetControl() const { return m_Control; }
    int GetFieldKind() const { return m_Kind; }
    // The message of the last value refused, for a caller that transferred without showing it.
    const wxString& GetRefusal() const { return m_Refusal; }

protected:
    TbqodControlLink(wxWindow* control, TbqLockableObservable* object, int* member);
    TbqodControlLink(wxWindow* control, TbqLockableObservable* object, double* member);
    TbqodControlLink(wxWindow* control, TbqLockableObservable* object, bool* member);
    TbqodControlLink(wxWindow* control, TbqLockableObservable* object, wxString* member);
    TbqodControlLink(wxWindow* control, TbqLockableObservable* object, TbqodStringGetter getter,
                     TbqodStringSetter setter, void* userData, int userValue);
    TbqodControlLink(wxWindow* control, TbqLockableObservable* object, TbqodIntGetter getter, TbqodIntSetter setter,
                     void* userData, int userValue);
    TbqodControlLink(wxWindow* control, TbqLockableObservable* object, TbqodDoubleGetter getter,
                     TbqodDoubleSetter setter, void* userData, int userValue);

    // Watches the control's enabled state on its update-UI events (native controls get no
    // paint events of their own); every link but the static text's does this.
    void WatchEnabledState();
    // One undo step of this control, when the link has an undo handler.
    void AddUndoStep(bool mergeable);
    // The field's value as it stands, and storing it again (without a message) when the field
    // holds another one by then; PutBack says whether it stored.
    TbqodHeldValue HoldValue();
    bool PutBack(const TbqodHeldValue& held);
    bool IsEnabledField() const { return m_Enabled; }
    void SetEnabledField(bool enabled) { m_Enabled = enabled; }
    bool ShowsWhenDisabled() const { return m_ShowWhenDisabled; }

private:
    TbqodControlLink(wxWindow* control, TbqLockableObservable* object, int kind);
    void BindMember(const void* member);
    template <class Getter, class Setter>
    void BindCallbacks(Getter& getterField, Getter getter, Setter& setterField, Setter setter, void* userData,
                       int userValue);
    void RemoveRegistrations();
    bool IsCallbackBound() const { return m_Offset == kCallbacks; }
    bool IsNullField() const { return m_Offset == kNoField; }
    void* MemberAt(int offset) const;
    int OffsetOf(const void* member) const;
    bool Report(bool ok, const wxString& error, bool showMessage);
    static void OnFieldChanged(void* userData, const void* key);
    void OnEnabledChanged(wxCommandEvent& event);
    void OnControlUpdateUI(wxUpdateUIEvent& event);

    static constexpr int kNoField = -1;
    static constexpr int kCallbacks = -2;

    TbqLockableObservable* m_Object;
    int m_Offset = kNoField;
    int m_Kind;
    std::vector<int> m_Watched;
    TbqodStringGetter m_StringGetter = nullptr;
    TbqodStringSetter m_StringSetter = nullptr;
    TbqodIntGetter m_IntGetter = nullptr;
    TbqodIntSetter m_IntSetter = nullptr;
    TbqodDoubleGetter m_DoubleGetter = nullptr;
    TbqodDoubleSetter m_DoubleSetter = nullptr;
    void* m_UserData = nullptr;
    int m_UserValue = 0;
    TbqValueLimits m_Limits;
    wxWindow* m_Control;
    double m_BlankValue = 0;
    bool m_HasBlankValue = false;
    bool m_ShowWhenDisabled = false;
    TbqUndoHandler* m_UndoHandler = nullptr;
    wxString m_Refusal;
    bool m_CompactNumbers = true;
    bool m_Enabled = true;
    bool m_WatchesEnabledState = false;
    // The undo kind of this control: merging is per control, and a pointer does not fit the
    // handler's int kind.
    int m_UndoKind;
};
