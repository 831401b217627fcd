// The context menu of the selected control points: delete, their type, and the optimise and
// morph flags, filled anew each time it is shown and acting through the data unit.
#pragma once

#include <wx/menu.h>

#include <vector>

class TorxDataUnit;

enum
{
    kControlPointMenuDelete = 10000,
    kControlPointMenuType = 10001,
    kControlPointMenuOptimize = 10002,
    kControlPointMenuMorph = 10003,
    // Plus the type.
    kControlPointMenuFirstType = 10004,
};

class TorxControlPointPopupMenu : public wxMenu
{
public:
    explicit TorxControlPointPopupMenu(TorxDataUnit& dataUnit) : m_DataUnit(dataUnit) {}

    // Nothing without a selection; otherwise fills the menu and shows it at the mouse.
    void Popup(wxWindow* window, bool showTypes);
    // The type submenu appears when showTypes or a line is selected, the optimise item when
    // showTypes or a selected point is inactive, the morph item only under Weftmaker with the
    // points' own morph flags.
    void Fill(bool showTypes);

private:
    void OnCommand(wxCommandEvent& event);

    TorxDataUnit& m_DataUnit;
    // The types the submenu offered when last filled.
    std::vector<int> m_Types;

    wxDECLARE_EVENT_TABLE();
};
