// Menus, tool bars and accelerators: enabling and checking items across them, building menus
// from templates, help texts and shared accelerator tables (GUI thread only).
#pragma once

#include <wx/accel.h>
#include <wx/defs.h>
#include <wx/string.h>

#include <set>
#include <vector>

class wxFrame;
class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxToolBar;
class wxWindow;

// One row of a menu template.
struct TbqMenuTemplateRow
{
    int id;
    const char* text;
    const char* help;
    wxItemKind kind;
};

// One row of a help-text table; a table ends with the row of id 0.
struct TbqHelpTextRow
{
    int id;
    const char* text;
};

// For the control with the id in window, the item in menuBar and in each of menus, and the
// tool in each of toolBars: sets the enabled state when changeEnabled, and the check state of
// check boxes, toggle buttons, check items and toggle tools when changeCheck, each only where
// it differs. Any of window and menuBar may be null.
void EnableMenuAndToolItem(int id, bool changeEnabled, bool enabled, bool changeCheck, bool checked, wxWindow* window,
                           wxMenuBar* menuBar, const std::vector<wxToolBar*>& toolBars,
                           const std::vector<wxMenu*>& menus);
void EnableMenuAndToolItem(int id, bool changeEnabled, bool enabled, bool changeCheck, bool checked,
                           wxWindow* window);

// Sets the item's help text. An empty text stays empty, also on an item of a standard id, where
// wxMenuItem::SetHelp would put the toolkit's own text back.
void SetMenuItemHelp(wxMenuItem* item, const wxString& help);
// A menu label showing text as it is: '&' stays a character rather than a mnemonic, and a tab,
// which would start an accelerator taken from the text, shows as a space.
wxString LiteralMenuLabel(const wxString& text);
// Deletes every item, the last first.
void ClearMenu(wxMenu* menu);
// The position of the item with the id, -1 when the menu has none.
int FindMenuItemIndex(const wxMenu* menu, int id);
// A new item of menu made from the row, its texts translated.
wxMenuItem* CreateMenuItemFromTemplate(wxMenu* menu, const TbqMenuTemplateRow& row);
// Appends a new item for every row.
void AppendMenuItemsFromTemplate(const std::vector<TbqMenuTemplateRow>& rows, wxMenu* menu);

// Applies the texts of table at the level of the option "ToolTipMode", the first row of an id
// winning: above 1 the controls of window with a row's id get its text as tooltip, above 0 the
// menu bar's items get it as help string and the tools of toolBars as help texts; whatever a
// level leaves out is emptied. The short help starts as the tool's label (empty when the bar
// shows labels). On the window's own tool bar the long help is the text; elsewhere the text is
// appended to the short help, after ": " when that is not empty, and the long help is empty.
void ApplyHelpTexts(wxFrame* window, const std::vector<wxToolBar*>& toolBars, const TbqHelpTextRow* table, int level);

// Appends the accelerator of every item that has one, submenus included, commanding the item.
void CollectMenuAccelerators(const wxMenu* menu, std::vector<wxAcceleratorEntry>& entries);
// Gives window an accelerator table of the entries whose keys its own menu bar does not use,
// and records the commands of the entries taken in taken.
void SetFrameAccelerators(wxFrame* window, const std::vector<wxAcceleratorEntry>& entries, std::set<int>& taken);

// Nothing: the menus' check marks are drawn right as they are set.
void RefreshMenuCheckStates(wxMenuBar* menuBar, const std::vector<int>& ids);
