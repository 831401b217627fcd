// The context menu of the selected control points.
#include "TorxControlPointPopupMenu.h"

#include "TbqMenuUtilities.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TorxProjectStats.h"
#include "TvkTranslation.h"

#include <wx/window.h>

#include <algorithm>

namespace
{
// The project's stitcher code of Weftmaker and the morph mode under which the points' own
// flags count.
constexpr int kWeftmakerStitcher = 2;
constexpr int kOwnMorphFlags = 0;

// What the selected points have in common.
struct SelectionTraits
{
    bool anyInactive = false;
    bool anyMorph = false;
    // -1 when the types differ.
    int commonType = -1;
    bool anyLine = false;
    bool anyInOneImage = false;
};

// Gathers all traits in one pass under the read lock. Indices outside the project's list are
// skipped, so a selection that outlived some points does no harm; if none is valid, the defaults
// remain, with no common type.
SelectionTraits ReadSelection(TorxProject& project, const std::set<int>& selected)
{
    SelectionTraits traits;
    TbqReadLocker lock(&project);
    // Needed because -1 means both "nothing read yet" and "types differ". Types 0, 0, 3, 3 give 0,
    // 0, -1, -1: once mixed, the result stays mixed.
    bool first = true;
    for (int index : selected)
    {
        if (index < 0 || static_cast<size_t>(index) >= project.controlPoints.size())
            continue;
        const TorxControlPoint& point = *project.controlPoints[static_cast<size_t>(index)];
        traits.anyInactive |= !point.active;
        traits.anyMorph |= point.morph;
        traits.anyLine |= point.type != 0;
        traits.anyInOneImage |= point.image1 == point.image2;
        if (first)
            traits.commonType = point.type;
        else if (traits.commonType != point.type)
            traits.commonType = -1;
        first = false;
    }
    return traits;
}

wxString Translated(const char* text)
{
    return TranslateText(wxString::FromUTF8(text));
}
}

// One handler takes every id, because the ids of the type items depend on the types found when the
// menu is filled.
wxBEGIN_EVENT_TABLE(TorxControlPointPopupMenu, wxMenu)
    EVT_MENU(wxID_ANY, TorxControlPointPopupMenu::OnCommand)
wxEND_EVENT_TABLE()

void TorxControlPointPopupMenu::Popup(wxWindow* window, bool showTypes)
{
    if (m_DataUnit.GetControlPointSelection().selectedControlPoints.empty())
        return;
    Fill(showTypes);
    window->PopupMenu(this);
}

void TorxControlPointPopupMenu::Fill(bool showTypes)
{
    ClearMenu(this);
    // Emptied even when no submenu follows, so that OnCommand accepts no type left from an earlier
    // filling.
    m_Types.clear();
    TorxProject& project = m_DataUnit.GetProject();
    const SelectionTraits traits = ReadSelection(project, m_DataUnit.GetControlPointSelection().selectedControlPoints);
    bool weftmakerMorph = false;
    {
        TbqReadLocker lock(&project);
        weftmakerMorph = project.morphMode == kOwnMorphFlags && project.stitcher == kWeftmakerStitcher;
    }
    Append(kControlPointMenuDelete, Translated("删除"));
    if (showTypes || traits.anyLine)
    {
        // Read outside the project's lock: the statistics take it themselves.
        m_DataUnit.GetStats().GetControlPointTypes(m_Types);
        auto* types = new wxMenu;
        bool separated = false;
        // One separator goes before the first type above 2: types 0, 1, 2, 3, 4 get it between 2
        // and 3.
        for (int type : m_Types)
        {
            if (type > 2 && !separated)
            {
                types->AppendSeparator();
                separated = true;
            }
            // The type is coded in the id, so type 3 becomes 10007; OnCommand subtracts the same
            // base.
            wxMenuItem* item = types->AppendCheckItem(kControlPointMenuFirstType + type,
                                                      m_DataUnit.GetControlPointTypeName(type));
            // With mixed types commonType is -1, which leaves the listed types unchecked.
            item->Check(type == traits.commonType);
        }
        // A point within one image cannot be a normal point.
        if (traits.anyInOneImage && std::find(m_Types.begin(), m_Types.end(), 0) != m_Types.end())
            types->Enable(kControlPointMenuFirstType, false);
        Append(kControlPointMenuType, Translated("类型"), types);
    }
    const bool showOptimize = showTypes || traits.anyInactive;
    if (showOptimize || weftmakerMorph)
        AppendSeparator();
    // Checked only when all selected points are active. With two active and one inactive it starts
    // unchecked, and choosing it sends true for the whole selection.
    if (showOptimize)
        AppendCheckItem(kControlPointMenuOptimize, Translated("优化"))->Check(!traits.anyInactive);
    if (weftmakerMorph)
    {
        // Unlike the optimise item, one point with the flag is enough for the check mark, so
        // choosing it then clears the flag for all selected points.
        AppendCheckItem(kControlPointMenuMorph, Translated("变体"))->Check(traits.anyMorph);
        Enable(kControlPointMenuMorph, !traits.anyInOneImage);
    }
}

void TorxControlPointPopupMenu::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The toolkit toggles a check item before it sends the event, so this is the new state to
    // apply, not the one shown before.
    const bool checked = event.IsChecked();
    if (id == kControlPointMenuDelete)
        m_DataUnit.DeleteSelectedControlPoints();
    else if (id == kControlPointMenuOptimize)
        m_DataUnit.SetSelectedControlPointsProperty(-1, true, checked, false, false);
    else if (id == kControlPointMenuMorph)
        m_DataUnit.SetSelectedControlPointsProperty(-1, false, false, true, checked);
    else if (id > kControlPointMenuMorph)
    {
        // Undoes the coding in Fill: 10004 gives type 0 and 10007 gives type 3.
        const int type = id - kControlPointMenuFirstType;
        // Only types offered at the last filling are applied; any other id above the morph item's
        // is ignored.
        if (std::find(m_Types.begin(), m_Types.end(), type) != m_Types.end())
            m_DataUnit.SetSelectedControlPointsProperty(type, false, false, false, false);
    }
}
