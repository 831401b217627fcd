// Small operations on windows and their controls: choices, owners, layout, control events,
// focus, child windows and sizer rows (GUI thread only).
#include "TbqWindowControls.h"

#include "TbqWindowUtilities.h"

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/ctrlsub.h>
#include <wx/dialog.h>
#include <wx/gbsizer.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <iterator>

namespace
{
// wxWidgets sets a window's transient parent and modality only as it creates or shows the
// window. GTK itself is loaded by wxWidgets; its headers are not part of the build, so its
// calls are found at run time (null when GTK is not loaded).
template <class Function>
Function FindGtkFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// Lets the user reach the windows behind a modal dialog, or blocks them again, while the
// dialog's own loop keeps running.
void SetDialogBlocking(wxWindow* window, bool blocking)
{
    using SetModal = void (*)(void* window, int modal);
    static const auto setModal = FindGtkFunction<SetModal>("gtk_window_set_modal");
    const auto* dialog = dynamic_cast<wxDialog*>(window);
    if (setModal != nullptr && dialog != nullptr && dialog->IsModal() && dialog->GetHandle() != nullptr)
        setModal(dialog->GetHandle(), blocking ? 1 : 0);
}
}

void SetSelectionIfChanged(wxControlWithItems* choice, int index)
{
    if (choice->GetSelection() != index)
        choice->SetSelection(index);
}

bool RefillChoiceIfDifferent(wxControlWithItems* choice, const wxArrayString& texts)
{
    if (choice->GetStrings() == texts)
        return false;
    const int previous = choice->GetSelection();
    choice->Clear();
    choice->Append(texts);
    if (previous != wxNOT_FOUND && previous < static_cast<int>(texts.size()) && choice->GetSelection() != previous)
        choice->SetSelection(previous);
    return true;
}

void SetOwnerWindow(wxTopLevelWindow* window, wxTopLevelWindow* owner, bool owned)
{
    using SetTransientFor = void (*)(void* window, void* parent);
    static const auto setTransientFor = FindGtkFunction<SetTransientFor>("gtk_window_set_transient_for");
    if (setTransientFor == nullptr || window->GetHandle() == nullptr)
        return;
    setTransientFor(window->GetHandle(), owned && owner ? owner->GetHandle() : nullptr);
}

void RestoreAndRaise(wxTopLevelWindow* window)
{
    if (window->IsIconized())
        window->Iconize(false);
    window->Raise();
}

bool IsMappedOnDisplay(const wxWindow* window)
{
    using IsMapped = int (*)(void* widget);
    static const auto isMapped = FindGtkFunction<IsMapped>("gtk_widget_get_mapped");
    if (isMapped == nullptr || window->GetHandle() == nullptr)
        return true;
    return isMapped(window->GetHandle()) != 0;
}

void HideOnClose(wxTopLevelWindow* window)
{
    window->Bind(wxEVT_CLOSE_WINDOW, [window](wxCloseEvent& event) {
        if (event.CanVeto())
            event.Veto();
        window->Hide();
    });
    // X reports a map later than it happens: the report of the last showing may arrive after the
    // close hid the window again, and the toolkit then takes the hidden window for shown (and
    // tells so), so that the next Show() would do nothing. The toolkit's own widget still says
    // hidden: the window is hidden again.
    using IsVisible = int (*)(void* widget);
    static const auto isVisible = FindGtkFunction<IsVisible>("gtk_widget_get_visible");
    if (isVisible == nullptr)
        return;
    const auto shownByTheToolkitOnly = [window] {
        return window->IsShown() && window->GetHandle() != nullptr && !isVisible(window->GetHandle());
    };
    window->Bind(wxEVT_SHOW, [window, shownByTheToolkitOnly](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown() && shownByTheToolkitOnly())
            window->CallAfter([window, shownByTheToolkitOnly] {
                if (shownByTheToolkitOnly())
                    window->Hide();
            });
    });
}

void KeepTitleReadable(wxTopLevelWindow* window)
{
    const wxFont bold = window->GetFont().Bold();
    int title = 0;
    int line = 0;
    window->GetTextExtent(window->GetTitle(), &title, &line, nullptr, nullptr, &bold);
    // The buttons, the icon and the frame's padding: five lines.
    // Widened by its client area: the toolkit learns the size of the window manager's frame only
    // as the program's first window of a kind shows, and would take that frame off an outer size
    // given before then once more, lowering the content below its smallest size.
    const int wanted = title + 5 * (line + 4) - (window->GetSize().x - window->GetClientSize().x);
    const wxSize minimum = window->GetMinClientSize();
    if (minimum.x >= wanted)
        return;
    window->SetMinClientSize(wxSize(wanted, minimum.y));
    const wxSize client = window->GetClientSize();
    if (client.x < wanted)
        window->SetClientSize(wxSize(wanted, client.y));
}

void SendSizeEvent(wxWindow* window)
{
    if (wxTheApp == nullptr)
        return;
    wxSizeEvent event(window->GetSize(), window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

void LayoutRecursively(wxWindow* window)
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(window);
    for (wxWindow* child : window->GetChildren())
    {
        if (!child->IsTopLevel() && (!book || book->FindPage(child) != wxNOT_FOUND))
            LayoutRecursively(child);
    }
    if (window->GetSizer() && dynamic_cast<wxScrollHelperBase*>(window))
        window->FitInside();
    else
        window->Layout();
}

void StartBookPagesAtTheirBooksRoom(wxWindow* window)
{
    window->Layout();
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(window))
    {
        for (size_t i = 0; i < book->GetPageCount(); ++i)
            book->GetPage(i)->SetSize(book->GetClientSize());
    }
    for (wxWindow* child : window->GetChildren())
    {
        if (!child->IsTopLevel())
            StartBookPagesAtTheirBooksRoom(child);
    }
}

void FitDialogToContents(wxWindow* window, wxSizer* sizer)
{
    window->Layout();
    if (sizer == nullptr)
        sizer = window->GetSizer();
    if (sizer != nullptr)
    {
        const int height = sizer->GetMinSize().y;
        if (window->GetClientSize().y != height)
            window->SetClientSize(window->GetClientSize().x, height);
    }
    window->Refresh();
}

void ConnectAllControlEvents(wxEvtHandler* handler, wxObjectEventFunction function, wxEvtHandler* sink)
{
    static const wxEventType kControlEvents[] = {
        wxEVT_BUTTON,   wxEVT_CHECKBOX,   wxEVT_CHOICE,     wxEVT_COMBOBOX,     wxEVT_LISTBOX,
        wxEVT_LISTBOX_DCLICK, wxEVT_RADIOBOX, wxEVT_RADIOBUTTON, wxEVT_TEXT, wxEVT_TEXT_ENTER,
        wxEVT_SLIDER,   wxEVT_SPINCTRL,   wxEVT_TOGGLEBUTTON,
    };
    static_assert(std::size(kControlEvents) == 13);
    for (const wxEventType type : kControlEvents)
        handler->Connect(wxID_ANY, type, function, nullptr, sink);
}

void SendKillFocusToTextCtrl()
{
    auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    if (text == nullptr)
        return;
    wxFocusEvent event(wxEVT_KILL_FOCUS, text->GetId());
    event.SetEventObject(text);
    text->GetEventHandler()->ProcessEvent(event);
}

void DisableChildWindows(wxWindow* window, TbqDisabledWindows& disabled)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (child->IsTopLevel() && child->IsEnabled())
        {
            child->Disable();
            SetDialogBlocking(child, false);
            disabled.push_back(child);
        }
    }
}

void RestoreChildWindows(wxWindow* window, const TbqDisabledWindows& disabled)
{
    for (const wxWeakRef<wxWindow>& recorded : disabled)
    {
        wxWindow* child = recorded.get();
        if (child != nullptr && child->GetParent() == window)
        {
            child->Enable();
            SetDialogBlocking(child, true);
        }
    }
}

namespace
{
bool HoldsWindow(const wxSizerItem& item, const wxWindow* control)
{
    if (item.GetWindow() == control)
        return true;
    if (const wxSizer* nested = item.GetSizer())
    {
        for (const wxSizerItem* child : nested->GetChildren())
            if (HoldsWindow(*child, control))
                return true;
    }
    return false;
}

// Shows or hides every item of sizer whose row (rowOf of the item and its index) is the row of
// the item that holds the control.
bool ShowSizerRow(wxWindow* window, wxSizer* sizer, bool show, int controlId,
                  const std::function<int(const wxSizerItem&, int)>& rowOf)
{
    const wxWindow* control = FindChildWindowById(controlId, window);
    if (control == nullptr || control->IsShown() == show)
        return false;
    const wxSizerItemList& items = sizer->GetChildren();
    int row = -1;
    int index = 0;
    for (const wxSizerItem* item : items)
    {
        if (HoldsWindow(*item, control))
        {
            row = rowOf(*item, index);
            break;
        }
        ++index;
    }
    if (row < 0)
        return false;
    index = 0;
    for (wxSizerItem* item : items)
    {
        if (rowOf(*item, index++) == row)
            item->Show(show);
    }
    sizer->Layout();
    return true;
}
}

bool ShowFlexGridSizerRow(wxWindow* window, wxFlexGridSizer* sizer, bool show, int controlId)
{
    const int columns = std::max(1, sizer->GetEffectiveColsCount());
    return ShowSizerRow(window, sizer, show, controlId, [columns](const wxSizerItem&, int index) {
        return index / columns;
    });
}

bool ShowGridBagSizerRow(wxWindow* window, wxGridBagSizer* sizer, bool show, int controlId)
{
    return ShowSizerRow(window, sizer, show, controlId, [](const wxSizerItem& item, int) {
        return static_cast<const wxGBSizerItem&>(item).GetPos().GetRow();
    });
}
