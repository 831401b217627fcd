// The main window's options applied to its windows.
#include "TorxOptionWindows.h"

#include "TbqMenuUtilities.h"
#include "TbqWindowControls.h"
#include "TorxTranslateUtf8.h"
#include "TvkBitmapScrollBox.h"
#include "TvkwxTabBar.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <initializer_list>
#include <vector>

namespace
{
constexpr std::initializer_list<int> kLoupeViewerIds{10113, 10117};
constexpr std::initializer_list<int> kImageTabBarIds{10148, 10099, 10068};
constexpr int kAutoPanoAllId = 10186;
constexpr int kAutoPanoSelectedId = 10395;
constexpr int kDeleteAllPointsId = 10033;

// The texts and rules at the top of the pages: four of their own, then nine texts on odd ids
// each followed by its rule.
std::vector<int> HelpBarIds()
{
    std::vector<int> ids{10638, 10639, 10083, 10114};
    for (int text = 10365; text <= 10381; text += 2)
    {
        ids.push_back(text);
        ids.push_back(text + 1);
    }
    return ids;
}
} // namespace

void ApplyLoupeOptions(wxWindow& frame, const TorxLoupeOptions& loupe)
{
    for (int id : kLoupeViewerIds)
    {
        auto* viewer = dynamic_cast<TvkBitmapScrollBox*>(frame.FindWindow(id));
        if (!viewer)
            continue;
        viewer->SetLoupeZoom(loupe.zoom);
        viewer->SetLoupeSize(loupe.size);
        viewer->SetLoupeAutoContrast(loupe.autoContrast);
        viewer->SetLoupeShowLabels(loupe.showLabels);
    }
}

bool ShowHelpBarControls(wxWindow& frame, bool show)
{
    bool changed = false;
    for (int id : HelpBarIds())
    {
        wxWindow* control = frame.FindWindow(id);
        if (!control || control->IsShown() == show)
            continue;
        // Hidden in its sizer, so that the page gives the space to the controls below.
        if (wxSizer* sizer = control->GetContainingSizer())
            sizer->Show(control, show);
        else
            control->Show(show);
        changed = true;
    }
    return changed;
}

bool ShowFrameToolBar(wxFrame& frame, bool show)
{
    wxToolBar* toolBar = frame.GetToolBar();
    if (!toolBar || toolBar->IsShown() == show)
        return false;
    toolBar->Show(show);
    SendSizeEvent(&frame);
    return true;
}

bool ShowAutoPanoItems(wxMenu& controlPoints, bool show)
{
    if ((controlPoints.FindChildItem(kAutoPanoAllId) != nullptr) == show)
        return false;
    if (show)
    {
        const int found = FindMenuItemIndex(&controlPoints, kDeleteAllPointsId);
        const size_t at = found < 0 ? controlPoints.GetMenuItemCount() : size_t(found);
        // Each goes in at the same place, so the second lands in front of the first.
        for (int id : {kAutoPanoSelectedId, kAutoPanoAllId})
            SetMenuItemHelp(controlPoints.Insert(at, id, TranslateUtf8("Autopano")), wxString());
    }
    else
    {
        for (int id : {kAutoPanoAllId, kAutoPanoSelectedId})
        {
            if (wxMenuItem* item = controlPoints.FindChildItem(id))
                controlPoints.Destroy(item);
        }
    }
    return true;
}

void SetImageTabRows(wxWindow& frame, int rows)
{
    for (int id : kImageTabBarIds)
    {
        if (auto* bar = dynamic_cast<TvkwxTabBar*>(frame.FindWindow(id)))
            bar->SetMaxRows(rows);
    }
}
