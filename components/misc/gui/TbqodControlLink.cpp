/*
 * Moves a value between a control and a data object, by member address or by callbacks. For a
 * member, the object's listener calls OnFieldChanged, which lets the subclass redraw through
 * UpdateControl; input comes back through TransferText, SetIntValue or SetDoubleValue. m_Offset
 * decides the route: zero or more is a member's byte offset, and two negative marks stand for no
 * field and for callbacks. A change of the enabled state takes a detour through a queued event,
 * which ends in UpdateControl as well. The data object and the control must both outlive the link,
 * since its destructor uses them.
 */
#include "TbqodControlLink.h"

#include "TbqLockableObservable.h"
#include "TbqNumberText.h"
#include "TbqUndoHandler.h"

#include <wx/app.h>
#include <wx/window.h>

#include <atomic>

wxDEFINE_EVENT(bqodEVT_ENABLED_CHANGED, wxCommandEvent);

namespace
{
int NextUndoKind()
{
    // Shared by every link in the process; the first one gets 1.
    static std::atomic<int> counter{0};
    return ++counter;
}
}

TbqodControlLink::TbqodControlLink(wxWindow* control, TbqLockableObservable* object, int kind)
    : m_Object(object), m_Kind(kind), m_Control(control), m_UndoKind(NextUndoKind())
{
    // The link is its own event handler here: SyncEnabledState queues the event to this object,
    // not to the control.
    wxEvtHandler::Bind(bqodEVT_ENABLED_CHANGED, &TbqodControlLink::OnEnabledChanged, this);
}

TbqodControlLink::TbqodControlLink(wxWindow* control, TbqLockableObservable* object, int* member)
    : TbqodControlLink(control, object, bqodInt)
{
    // Delegation has finished by now, so m_Object is set, which the offset calculation needs.
    BindMember(member);
}

TbqodControlLink::TbqodControlLink(wxWindow* control, TbqLockableObservable* object, double* member)
    : TbqodControlLink(control, object, bqodDouble)
{
    BindMember(member);
}

TbqodControlLink::TbqodControlLink(wxWindow* control, TbqLockableObservable* object, bool* member)
    : TbqodControlLink(control, object, bqodBool)
{
    BindMember(member);
}

TbqodControlLink::TbqodControlLink(wxWindow* control, TbqLockableObservable* object, wxString* member)
    : TbqodControlLink(control, object, bqodString)
{
    BindMember(member);
}

// The field is reached through the caller's getter and setter, which receive its user data and value.
template <class Getter, class Setter>
void TbqodControlLink::BindCallbacks(Getter& getterField, Getter getter, Setter& setterField, Setter setter,
                                     void* userData, int userValue)
{
    // No listener is registered for callbacks, so a change made elsewhere shows only when a
    // watched field changes or something else calls UpdateControl.
    m_Offset = kCallbacks;
    getterField = getter;
    setterField = setter;
    m_UserData = userData;
    m_UserValue = userValue;
}

TbqodControlLink::TbqodControlLink(wxWindow* control, TbqLockableObservable* object, TbqodStringGetter getter,
                                   TbqodStringSetter setter, void* userData, int userValue)
    : TbqodControlLink(control, object, bqodString)
{
    BindCallbacks(m_StringGetter, getter, m_StringSetter, setter, userData, userValue);
}

TbqodControlLink::TbqodControlLink(wxWindow* control, TbqLockableObservable* object, TbqodIntGetter getter,
                                   TbqodIntSetter setter, void* userData, int userValue)
    : TbqodControlLink(control, object, bqodInt)
{
    BindCallbacks(m_IntGetter, getter, m_IntSetter, setter, userData, userValue);
}

TbqodControlLink::TbqodControlLink(wxWindow* control, TbqLockableObservable* object, TbqodDoubleGetter getter,
                                   TbqodDoubleSetter setter, void* userData, int userValue)
    : TbqodControlLink(control, object, bqodDouble)
{
    BindCallbacks(m_DoubleGetter, getter, m_DoubleSetter, setter, userData, userValue);
}

TbqodControlLink::~TbqodControlLink()
{
    // The listeners were registered with this pointer, so they must go before the link does.
    RemoveRegistrations();
    if (m_WatchesEnabledState)
        m_Control->Unbind(wxEVT_UPDATE_UI, &TbqodControlLink::OnControlUpdateUI, this);
}

void* TbqodControlLink::MemberAt(int offset) const
{
    // Both negative marks give null rather than an address before the object.
    return offset < 0 ? nullptr : reinterpret_cast<char*>(m_Object) + offset;
}

int TbqodControlLink::OffsetOf(const void* member) const
{
    if (!member)
        return kNoField;
    // The distance in bytes from the data object, so member must lie inside that same object: a
    // member 16 bytes in gives 16, and MemberAt(16) gives its address again.
    return static_cast<int>(static_cast<const char*>(member) - reinterpret_cast<const char*>(m_Object));
}

void TbqodControlLink::BindMember(const void* member)
{
    m_Offset = OffsetOf(member);
    if (member)
        m_Object->AddListener(member, &TbqodControlLink::OnFieldChanged, this);
}

void TbqodControlLink::RemoveRegistrations()
{
    // The test leaves out both marks, for which BindMember or BindCallbacks added no listener.
    if (m_Offset >= 0)
        m_Object->RemoveListener(MemberAt(m_Offset), &TbqodControlLink::OnFieldChanged, this);
    for (int offset : m_Watched)
        if (offset >= 0)
            m_Object->RemoveListener(MemberAt(offset), &TbqodControlLink::OnFieldChanged, this);
    m_Watched.clear();
}

void TbqodControlLink::SetField(const void* member)
{
    // A link made with callbacks keeps them. Naming the present member again changes nothing, so
    // the watched fields survive that call.
    if (IsCallbackBound() || OffsetOf(member) == m_Offset)
        return;
    RemoveRegistrations();
    BindMember(member);
    UpdateControl();
}

void TbqodControlLink::AddWatchedField(const void* member)
{
    // A null member is recorded as kNoField, which RemoveRegistrations skips.
    m_Watched.push_back(OffsetOf(member));
    if (member)
        m_Object->AddListener(member, &TbqodControlLink::OnFieldChanged, this);
}

void TbqodControlLink::OnFieldChanged(void* userData, const void*)
{
    static_cast<TbqodControlLink*>(userData)->UpdateControl();
}

// TransferText applies the limits to typed numbers; SetIntValue and SetDoubleValue store without
// checking them.
void TbqodControlLink::SetMinimum(double value, bool inclusive)
{
    m_Limits.minimum = value;
    m_Limits.hasMinimum = true;
    m_Limits.minimumInclusive = inclusive;
}

void TbqodControlLink::SetMaximum(double value, bool inclusive)
{
    m_Limits.maximum = value;
    m_Limits.hasMaximum = true;
    m_Limits.maximumInclusive = inclusive;
}

void TbqodControlLink::SetBlankValue(double value)
{
    m_BlankValue = value;
    m_HasBlankValue = true;
    // The value on display may be the one that now shows as blank, or may have been until now.
    UpdateControl();
}

int TbqodControlLink::GetIntValue()
{
    if (IsCallbackBound())
    {
        int value = 0;
        // Only the int getter is asked here, so a link with a double or string getter yields 0,
        // whereas GetDoubleValue falls back on the int getter.
        if (m_IntGetter)
            m_IntGetter(m_UserData, m_UserValue, m_Object, value);
        return value;
    }
    if (IsNullField())
        return 0;
    // Held until the return, so the member is read under the lock. The callback branch above takes
    // no lock of its own.
    TbqReadLocker lock(m_Object);
    void* member = MemberAt(m_Offset);
    switch (m_Kind)
    {
    case bqodInt:
        return *static_cast<int*>(member);
    case bqodDouble:
        return RoundToLinkInt(*static_cast<double*>(member));
    case bqodBool:
        return *static_cast<bool*>(member) ? 1 : 0;
    default:
        return 0;
    }
}

double TbqodControlLink::GetDoubleValue()
{
    if (IsCallbackBound())
    {
        double value = 0;
        if (m_DoubleGetter)
            m_DoubleGetter(m_UserData, m_UserValue, m_Object, value);
        else if (m_IntGetter)
            value = GetIntValue();
        return value;
    }
    if (IsNullField())
        return 0;
    TbqReadLocker lock(m_Object);
    void* member = MemberAt(m_Offset);
    switch (m_Kind)
    {
    case bqodInt:
        return *static_cast<int*>(member);
    case bqodDouble:
        return *static_cast<double*>(member);
    case bqodBool:
        return *static_cast<bool*>(member) ? 1.0 : 0.0;
    default:
        return 0;
    }
}

wxString TbqodControlLink::FormatValue(bool unfocused)
{
    int kind = m_Kind;
    // With callbacks the getter that is present decides the kind; with none of them, -1 leads to
    // the empty text.
    if (IsCallbackBound())
        kind = m_IntGetter ? bqodInt : m_DoubleGetter ? bqodDouble : m_StringGetter ? bqodString : -1;
    if (IsNullField())
        kind = -1;
    switch (kind)
    {
    case bqodString:
    {
        wxString text;
        if (IsCallbackBound())
            m_StringGetter(m_UserData, m_UserValue, m_Object, text);
        else
        {
            // The block ends the lock as soon as the text is copied. The number kinds lock inside
            // GetIntValue and GetDoubleValue.
            TbqReadLocker lock(m_Object);
            text = *static_cast<wxString*>(MemberAt(m_Offset));
        }
        return text;
    }
    case bqodInt:
    case bqodBool:
    {
        const int value = GetIntValue();
        // Converted by the same function as in TransferText, so a blank that is stored shows as
        // blank again. With a blank value of 0, a field holding 0 gives an empty text.
        if (m_HasBlankValue && value == TruncateToLinkInt(m_BlankValue))
            return wxString();
        return IntToString(value);
    }
    case bqodDouble:
    {
        const double value = GetDoubleValue();
        if (m_HasBlankValue && value == m_BlankValue)
            return wxString();
        // Only a compact link without the focus passes 4; while the control is being edited the
        // text is made with 8.
        return FormatGeneral(value, unfocused && m_CompactNumbers ? 4 : 8);
    }
    default:
        return wxString();
    }
}

bool TbqodControlLink::Report(bool ok, const wxString& error, bool showMessage)
{
    if (ok)
        return true;
    // Kept until the next refusal; a later success does not clear it, so GetRefusal has meaning
    // only after a call that returned false.
    m_Refusal = error;
    if (showMessage)
        ShowLinkError(error);
    return false;
}

bool TbqodControlLink::TransferText(const wxString& text, bool showMessage)
{
    if (IsNullField())
        return true;
    int kind = m_Kind;
    // Without an int or double setter the kind becomes string, and if that setter is null too, the
    // text is dropped and counts as accepted.
    if (IsCallbackBound())
        kind = m_IntSetter ? bqodInt : m_DoubleSetter ? bqodDouble : bqodString;
    if (kind == bqodString)
    {
        wxString error;
        bool ok = true;
        if (IsCallbackBound())
            ok = !m_StringSetter || m_StringSetter(m_UserData, m_UserValue, m_Object, text, error);
        else
        {
            TbqUpdateLocker scope(m_Object);
            m_Object->SetString(static_cast<wxString*>(MemberAt(m_Offset)), text);
        }
        // Reported after the update scope has closed, so a message is not shown while the object
        // is still locked for the update.
        return Report(ok, error, showMessage);
    }

    // Only numbers are trimmed; a string field above receives the text with its blanks. The copy
    // is needed because Trim changes the string it is called on.
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    wxString error;
    bool stored;
    if (kind == bqodInt || kind == bqodBool)
    {
        int value = 0;
        // An empty text skips both parsing and the range check, so a blank value of -1 can be
        // stored even with a minimum of 0.
        if (m_HasBlankValue && trimmed.empty())
            value = TruncateToLinkInt(m_BlankValue);
        else if (!ParseLinkInt(trimmed, value, error) || !CheckRange(value, error))
            return Report(false, error, showMessage);
        stored = SetIntValue(value, showMessage);
    }
    else
    {
        double value = 0;
        if (m_HasBlankValue && trimmed.empty())
            value = m_BlankValue;
        else if (!ParseLinkDouble(trimmed, value, error) || !CheckRange(value, error))
            return Report(false, error, showMessage);
        stored = SetDoubleValue(value, showMessage);
    }
    // With the message shown the setter has reported its own refusal.
    return showMessage ? true : stored;
}

TbqodHeldValue TbqodControlLink::HoldValue()
{
    TbqodHeldValue held;
    if (m_Kind == bqodString)
        held.text = FormatValue(false);
    else
        held.number = GetDoubleValue();
    return held;
}

bool TbqodControlLink::PutBack(const TbqodHeldValue& held)
{
    // The comparison comes first, so an unchanged field is not written. The result is false both
    // when nothing differed and when the store was refused.
    if (m_Kind == bqodString)
        return FormatValue(false) != held.text && TransferText(held.text, false);
    return GetDoubleValue() != held.number && SetDoubleValue(held.number, false);
}

bool TbqodControlLink::SetIntValue(int value, bool showMessage)
{
    // Input to a link without a field is ignored and counts as accepted, so no message appears.
    if (IsNullField())
        return true;
    wxString error;
    bool ok = true;
    if (IsCallbackBound())
        ok = !m_IntSetter || m_IntSetter(m_UserData, m_UserValue, m_Object, value, error);
    else
    {
        // Each member is written as what it is: an int written over a double or a string
        // would corrupt it.
        TbqUpdateLocker scope(m_Object);
        void* member = MemberAt(m_Offset);
        switch (m_Kind)
        {
        case bqodBool:
            m_Object->SetBool(static_cast<bool*>(member), value != 0);
            break;
        case bqodInt:
            m_Object->SetInt(static_cast<int*>(member), value);
            break;
        case bqodDouble:
            m_Object->SetDouble(static_cast<double*>(member), value);
            break;
        default:
            break;
        }
    }
    return Report(ok, error, showMessage);
}

bool TbqodControlLink::SetDoubleValue(double value, bool showMessage)
{
    // Int and bool kinds share the int path, so callbacks of an int link work for a double as
    // well.
    if (m_Kind == bqodInt || m_Kind == bqodBool)
        return SetIntValue(RoundToLinkInt(value), showMessage);
    // A number is never written to a string field; the call is ignored and counts as accepted.
    if (m_Kind == bqodString || IsNullField())
        return true;
    wxString error;
    bool ok = true;
    if (IsCallbackBound())
        ok = !m_DoubleSetter || m_DoubleSetter(m_UserData, m_UserValue, m_Object, value, error);
    else
    {
        TbqUpdateLocker scope(m_Object);
        m_Object->SetDouble(static_cast<double*>(MemberAt(m_Offset)), value);
    }
    return Report(ok, error, showMessage);
}

void TbqodControlLink::SyncEnabledState()
{
    const bool enabled = m_Control->IsEnabled();
    if (enabled == m_Enabled)
        return;
    // Set before the event is queued, so that the UpdateControl it leads to finds no difference in
    // its own SyncEnabledState and the chain ends.
    m_Enabled = enabled;
    // The event is queued rather than handled at once because UpdateControl itself calls this
    // method. Without an application object nothing is queued, but the new state is still
    // remembered.
    if (wxTheApp)
    {
        wxCommandEvent event(bqodEVT_ENABLED_CHANGED, wxID_ANY);
        event.SetEventObject(this);
        AddPendingEvent(event);
    }
}

void TbqodControlLink::OnEnabledChanged(wxCommandEvent&)
{
    UpdateControl();
}

void TbqodControlLink::WatchEnabledState()
{
    // Tells the destructor that there is a binding to undo.
    m_WatchesEnabledState = true;
    // In the mode where wxWidgets sends update events only to windows that ask for them, this
    // style does the asking; the control's other extra styles are kept.
    m_Control->SetExtraStyle(m_Control->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    m_Control->Bind(wxEVT_UPDATE_UI, &TbqodControlLink::OnControlUpdateUI, this);
}

void TbqodControlLink::OnControlUpdateUI(wxUpdateUIEvent& event)
{
    SyncEnabledState();
    // Lets the control's other update handlers see the event too.
    event.Skip();
}

void TbqodControlLink::AddUndoStep(bool mergeable)
{
    // A link without a field stores nothing, so it adds no step either. m_UndoKind keeps the steps
    // of different controls from merging with one another.
    if (m_UndoHandler && !IsNullField())
        m_UndoHandler->Add(wxString(), m_UndoKind, mergeable);
}
