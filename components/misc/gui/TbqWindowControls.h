// Small operations on windows and their controls: choices, owners, layout, control events,
// focus, child windows and sizer rows (GUI thread only).
#pragma once

#include <wx/event.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <vector>

class wxArrayString;
class wxControlWithItems;
class wxFlexGridSizer;
class wxGridBagSizer;
class wxSizer;
class wxTopLevelWindow;

// Selects the entry unless it is selected already (a selection event would follow otherwise).
void SetSelectionIfChanged(wxControlWithItems* choice, int index);

// When the entries differ from texts (in count or any exact text), refills the control and
// reselects the previous index where it still exists; true when it refilled.
bool RefillChoiceIfDifferent(wxControlWithItems* choice, const wxArrayString& texts);

// Makes owner the window manager's owner of window (its transient parent), or with owned
// false leaves window without one.
void SetOwnerWindow(wxTopLevelWindow* window, wxTopLevelWindow* owner, bool owned);

// Restores a minimised window, then raises it.
void RestoreAndRaise(wxTopLevelWindow* window);

// Whether the toolkit has put the shown window on the display (mapped it). Under a window
// manager a process's first frame is mapped some time after Show(), once the manager has told
// the toolkit the size of the frame's borders; the toolkit reports the showing then. True
// where the toolkit cannot tell.
bool IsMappedOnDisplay(const wxWindow* window);

// For a window that its owner makes once and shows again and again: the close that the window
// manager asks for (the title bar's close box, Alt+F4) only hides it, and is refused where it
// may be, so that the owner's pointer never outlives the window. The owner destroys it.
void HideOnClose(wxTopLevelWindow* window);

// Widens a window whose content is narrower than its title: the window manager draws the title
// in bold beside its icon and buttons (about five, each about a line of text wide) and cuts the
// rest.
void KeepTitleReadable(wxTopLevelWindow* window);

// Lets the window lay itself out again by sending it a size event of its current size;
// nothing while no application object exists.
void SendSizeEvent(wxWindow* window);

// Lays out every child window, depth first, then the window itself; windows of their own (a
// frame's tool windows) are not part of the window's layout and are left alone, and so are the
// pages taken out of their book, which have no room on screen to be laid out in. A scrolled
// window with a sizer is fitted to its content again (its view keeps its place), so that a
// content that grew scrolls rather than squeezes.
void LayoutRecursively(wxWindow* window);

// GTK lays out every page of a notebook as the window first shows, at the size each page has
// then, and wxWidgets has sized the shown page alone: lays the window out, then gives every page
// of the books in it the room of its book and lays the page out, so that no page starts at no
// size with its controls squeezed. The book gives its pages their own size next.
void StartBookPagesAtTheirBooksRoom(wxWindow* window);

// Lays the window out and gives its client area the minimum height of sizer (the window's
// own sizer when null), keeping the width.
void FitDialogToContents(wxWindow* window, wxSizer* sizer = nullptr);

// Connects function of sink to handler for every id and every command event by which the
// standard controls report a click or a new value. No user data: wxWidgets deletes the user
// data of each connection, so one object cannot serve them all; the sink holds the context.
void ConnectAllControlEvents(wxEvtHandler* handler, wxObjectEventFunction function, wxEvtHandler* sink);

// When a text control has the focus, lets it handle a kill-focus event at once, so that a
// half-typed value is taken before a command runs.
void SendKillFocusToTextCtrl();

// Windows disabled by DisableChildWindows; each entry turns null when its window is destroyed,
// so that a later window at the same address is never taken for it.
using TbqDisabledWindows = std::vector<wxWeakRef<wxWindow>>;

// Disables every enabled top-level child window of window (owned frames and dialogs), records
// it in disabled, and lets a modal dialog among them stop blocking the other windows.
void DisableChildWindows(wxWindow* window, TbqDisabledWindows& disabled);
// Enables again each recorded window that still exists and is still a child of window; a modal
// dialog among them blocks the other windows again.
void RestoreChildWindows(wxWindow* window, const TbqDisabledWindows& disabled);

// When the control with id controlId in window is shown otherwise than show asks, shows or
// hides the whole sizer row that holds it (windows and nested sizers) and lays the sizer out;
// true when it acted. A flex grid's rows are runs of as many items as it has columns; a grid
// bag's row is every item placed in the control's row.
bool ShowFlexGridSizerRow(wxWindow* window, wxFlexGridSizer* sizer, bool show, int controlId);
bool ShowGridBagSizerRow(wxWindow* window, wxGridBagSizer* sizer, bool show, int controlId);
