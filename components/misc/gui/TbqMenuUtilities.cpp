// Menus, tool bars and accelerators: enabling and checking items across them, building menus
// from templates, help texts and shared accelerator tables (GUI thread only).
#include "TbqMenuUtilities.h"

#include "TbqWindowUtilities.h"
#include "TvkTranslation.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
// The two change flags pick what is touched, so a caller can enable an item and leave its check
// mark as it stands. A null item, the result of a failed FindItem, is accepted.
void UpdateMenuItem(wxMenuItem* item, bool changeEnabled, bool enabled, bool changeCheck, bool checked)
{
    if (item == nullptr)
        return;
    if (changeEnabled && item->IsEnabled() != enabled)
        item->Enable(enabled);
    // Checking an item of a plain kind is an error in wxWidgets, hence the test of the kind first.
    if (changeCheck && item->IsCheckable() && item->IsChecked() != checked)
        item->Check(checked);
}

// The result tells whether window is a Control, not whether its value changed, so that the caller
// knows when to try another type.
template <class Control>
bool UpdateCheck(wxWindow* window, bool checked)
{
    auto* control = dynamic_cast<Control*>(window);
    if (control == nullptr)
        return false;
    if (control->GetValue() != checked)
        control->SetValue(checked);
    return true;
}

void UpdateControl(wxWindow* control, bool changeEnabled, bool enabled, bool changeCheck, bool checked)
{
    if (control == nullptr)
        return;
    if (changeEnabled && control->IsEnabled() != enabled)
        control->Enable(enabled);
    // The toggle button is tried only when the control is no check box; a control of neither type
    // keeps its state.
    if (changeCheck && !UpdateCheck<wxCheckBox>(control, checked))
        UpdateCheck<wxToggleButton>(control, checked);
}

void UpdateTool(wxToolBar* toolBar, int id, bool changeEnabled, bool enabled, bool changeCheck, bool checked)
{
    const wxToolBarToolBase* tool = toolBar->FindById(id);
    if (tool == nullptr)
        return;
    if (changeEnabled && tool->IsEnabled() != enabled)
        toolBar->EnableTool(id, enabled);
    if (changeCheck && tool->CanBeToggled() && tool->IsToggled() != checked)
        toolBar->ToggleTool(id, checked);
}

// wxMenuItem::SetHelp puts the toolkit's own text back when a standard id's item is given an
// empty one, so an empty help is stored in the field itself.
struct MenuItemHelpField : wxMenuItemBase
{
    // m_help is protected, and a derived class may name it only through itself. The pointer still
    // has the base's type, so it applies to any wxMenuItem, and no object of this struct is ever
    // needed.
    static wxString wxMenuItemBase::*Field() { return &MenuItemHelpField::m_help; }
};
}

void SetMenuItemHelp(wxMenuItem* item, const wxString& help)
{
    // SetHelp has to come first: for an empty help it may fill in the stock text, which the
    // clearing below then removes.
    item->SetHelp(help);
    if (help.empty())
        (item->*MenuItemHelpField::Field()).clear();
}

namespace
{
// Every descendant of window with the id, top-level children left out.
void ForEachWindowWithId(wxWindow* window, int id, const std::function<void(wxWindow*)>& apply)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (child->IsTopLevel())
            continue;
        if (child->GetId() == id)
            apply(child);
        // The search goes on below a child that matched, so every control sharing the id is
        // reached. The window it starts from is not tested itself.
        ForEachWindowWithId(child, id, apply);
    }
}
}

void EnableMenuAndToolItem(int id, bool changeEnabled, bool enabled, bool changeCheck, bool checked, wxWindow* window,
                           wxMenuBar* menuBar, const std::vector<wxToolBar*>& toolBars,
                           const std::vector<wxMenu*>& menus)
{
    if (window != nullptr)
        UpdateControl(FindChildWindowById(id, window), changeEnabled, enabled, changeCheck, checked);
    if (menuBar != nullptr)
        UpdateMenuItem(menuBar->FindItem(id), changeEnabled, enabled, changeCheck, checked);
    for (wxMenu* menu : menus)
        UpdateMenuItem(menu->FindItem(id), changeEnabled, enabled, changeCheck, checked);
    for (wxToolBar* toolBar : toolBars)
        UpdateTool(toolBar, id, changeEnabled, enabled, changeCheck, checked);
}

void EnableMenuAndToolItem(int id, bool changeEnabled, bool enabled, bool changeCheck, bool checked,
                           wxWindow* window)
{
    EnableMenuAndToolItem(id, changeEnabled, enabled, changeCheck, checked, window, nullptr, {}, {});
}

// In a menu label "&" marks the mnemonic and a tab starts the accelerator. "R&D", a tab and "new"
// become "R&&D new", shown as "R&D new".
wxString LiteralMenuLabel(const wxString& text)
{
    wxString label = text;
    label.Replace("&", "&&");
    label.Replace("\t", " ");
    return label;
}

void ClearMenu(wxMenu* menu)
{
    // Deletes from the last item back, so the positions still to come stay valid: three items go
    // as 2, 1, 0. Counting down to 1 and subtracting inside keeps the unsigned count from wrapping
    // on an empty menu.
    for (size_t count = menu->GetMenuItemCount(); count > 0; --count)
        menu->Destroy(menu->FindItemByPosition(count - 1));
}

// The index is a position in this menu, separators counted; items inside submenus are not
// searched.
int FindMenuItemIndex(const wxMenu* menu, int id)
{
    int index = 0;
    for (const wxMenuItem* item : menu->GetMenuItems())
    {
        if (item->GetId() == id)
            return index;
        ++index;
    }
    return -1;
}

// The menu is only named as the item's parent here. The item belongs to the caller until it is
// appended, as AppendMenuItemsFromTemplate does at once.
wxMenuItem* CreateMenuItemFromTemplate(wxMenu* menu, const TbqMenuTemplateRow& row)
{
    return new wxMenuItem(menu, row.id, TranslateText(wxString::FromUTF8(row.text)),
                          TranslateText(wxString::FromUTF8(row.help)), row.kind);
}

void AppendMenuItemsFromTemplate(const std::vector<TbqMenuTemplateRow>& rows, wxMenu* menu)
{
    for (const TbqMenuTemplateRow& row : rows)
        menu->Append(CreateMenuItemFromTemplate(menu, row));
}

// Level 1 gives help to menu items and tools, level 2 adds tooltips on controls. Below its level a
// text is emptied rather than skipped, so calling again with a lower level takes the help away.
void ApplyHelpTexts(wxFrame* window, const std::vector<wxToolBar*>& toolBars, const TbqHelpTextRow* table, int level)
{
    // A later row of an id already applied has no effect: the first match wins.
    std::set<int> applied;
    // A row with id 0 ends the table and must be there, as no count is passed.
    for (const TbqHelpTextRow* row = table; row->id != 0; ++row)
    {
        if (!applied.insert(row->id).second)
            continue;
        const wxString text = TranslateText(wxString::FromUTF8(row->text));
        ForEachWindowWithId(window, row->id, [&](wxWindow* control) {
            control->SetToolTip(level > 1 ? text : wxString());
        });
        if (wxMenuBar* menuBar = window->GetMenuBar())
        {
            if (wxMenuItem* item = menuBar->FindItem(row->id))
                SetMenuItemHelp(item, level > 0 ? text : wxString());
        }
        for (wxToolBar* toolBar : toolBars)
        {
            const wxToolBarToolBase* tool = toolBar->FindById(row->id);
            if (tool == nullptr)
                continue;
            wxString shortHelp, longHelp;
            if (level > 0)
            {
                // A bar that shows its labels needs no label in the tooltip.
                if (!toolBar->HasFlag(wxTB_TEXT))
                    shortHelp = tool->GetLabel();
                // The frame's own bar gets the text as long help, which the frame shows in its
                // status bar. Another bar has it in the tooltip: label "Save" and text "Writes the
                // file" give "Save: Writes the file", or the text alone where labels are shown.
                if (toolBar == window->GetToolBar())
                    longHelp = text;
                else
                    shortHelp = shortHelp.empty() ? text : shortHelp + ": " + text;
            }
            toolBar->SetToolShortHelp(row->id, shortHelp);
            toolBar->SetToolLongHelp(row->id, longHelp);
        }
    }
}

// Appends without clearing, so that the recursion and SetFrameAccelerators can gather several
// menus into one list.
void CollectMenuAccelerators(const wxMenu* menu, std::vector<wxAcceleratorEntry>& entries)
{
    for (const wxMenuItem* item : menu->GetMenuItems())
    {
        if (const wxMenu* submenu = item->GetSubMenu())
            CollectMenuAccelerators(submenu, entries);
        // GetAccel hands over a new object, or null for an item without an accelerator; the
        // unique_ptr frees it.
        const std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
        if (accelerator)
            entries.emplace_back(accelerator->GetFlags(), accelerator->GetKeyCode(), item->GetId());
    }
}

// The menu bar's own accelerators win. With Ctrl+S in a menu and entries for Ctrl+S and F5, only
// F5 enters the table and only its command is added to taken, which keeps what it held before.
void SetFrameAccelerators(wxFrame* window, const std::vector<wxAcceleratorEntry>& entries, std::set<int>& taken)
{
    std::vector<wxAcceleratorEntry> used;
    if (const wxMenuBar* menuBar = window->GetMenuBar())
    {
        for (size_t i = 0; i < menuBar->GetMenuCount(); ++i)
            CollectMenuAccelerators(menuBar->GetMenu(i), used);
    }
    std::vector<wxAcceleratorEntry> table;
    for (const wxAcceleratorEntry& entry : entries)
    {
        // Commands are not compared: an entry with a menu's key is left out even if both run the
        // same command.
        const bool clashes = std::any_of(used.begin(), used.end(), [&entry](const wxAcceleratorEntry& own) {
            return own.GetFlags() == entry.GetFlags() && own.GetKeyCode() == entry.GetKeyCode();
        });
        if (clashes)
            continue;
        table.push_back(entry);
        taken.insert(entry.GetCommand());
    }
    // Replaces the window's former table as a whole, so entries must hold everything wanted, not
    // just additions.
    window->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(table.size()), table.data()));
}

void RefreshMenuCheckStates(wxMenuBar*, const std::vector<int>&)
{
}
