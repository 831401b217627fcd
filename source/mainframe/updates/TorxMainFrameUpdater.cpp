// The main window's full refresh applied to its windows, and the selection's menu labels.
#include "TorxMainFrameUpdater.h"

#include "TbqMenuUtilities.h"
#include "TbqWindowControls.h"
#include "TbqWindowUtilities.h"
#include "TorxDataUnit.h"
#include "TorxDeferredUpdates.h"
#include "TorxFrameControls.h"
#include "TorxProject.h"
#include "TvkExtNotebook.h"
#include "TvkTranslation.h"

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <algorithm>

namespace
{
// Reads the project and the current page, has the states decided, then applies them in turn to
// commands, visibility, pages, texts and the selection's menu labels. Controls are looked up by id
// at each use, and the steps here that need one do nothing when it is absent. Menus, tool bars and
// links are kept as plain pointers that are not deleted here, so they must stay valid while
// registered. What was last labelled and the text's first colour are remembered between refreshes.
constexpr int kNotebook = 10004;
constexpr int kSourcesPage = 10006;
constexpr int kCropPage = 10009;
constexpr int kControlPointsPage = 10010;
constexpr int kImagePairPage = 10011;
constexpr int kOutputPage = 10014;
constexpr int kSourcesGrid = 10191;
constexpr int kControlPointImagesGrid = 10119;
constexpr int kHdrOutputCheck = 10420;
constexpr int kOutputFileText = 10174;
constexpr int kBlenderChoice = 10183;
constexpr int kHdrOutputLabel = 10435;
constexpr int kUndo = 10397;
constexpr int kRedo = 10398;

// Labels whose whole row of a flex grid is shown or hidden with them.
constexpr int kGridRowLabels[] = {10065, 10073, 10133, 10435, 10421, 10413, 10132, 10307};

// The script-route state item 0 of the blender choice was last labelled for; one choice
// exists per process, and a rebuilt frame finds it labelled as the remembered state says.
bool g_BlenderLabelledForScriptRoute = false;

bool IsGridRowLabel(int id)
{
    return std::find(std::begin(kGridRowLabels), std::end(kGridRowLabels), id) != std::end(kGridRowLabels);
}

// Shows or hides window in its containing sizer; whether its visibility changed.
bool ShowInSizer(wxWindow* window, bool show)
{
    // IsShown tells the window's own flag, not whether its parents are visible, so a control on a
    // page that is not in front still compares correctly.
    if (window->IsShown() == show)
        return false;
    // Going through the sizer keeps its item and the window in step. No layout happens here; the
    // result tells the caller that one is due.
    if (wxSizer* sizer = window->GetContainingSizer())
        sizer->Show(window, show);
    else
        window->Show(show);
    return true;
}

bool ShowGridRowOf(wxWindow& root, wxWindow* label, bool show)
{
    // The cast gives null both for a label without a sizer and for one in another kind of sizer;
    // either is then shown or hidden on its own.
    auto* grid = dynamic_cast<wxFlexGridSizer*>(label->GetContainingSizer());
    if (grid == nullptr)
        return ShowInSizer(label, show);
    return ShowFlexGridSizerRow(&root, grid, show, label->GetId());
}

std::vector<int> SelectedGridRows(wxWindow* window)
{
    auto* grid = dynamic_cast<wxGrid*>(window);
    // Also covers a null window, since casting null gives null: a page that is not built has no
    // selected rows.
    if (grid == nullptr)
        return {};
    const wxArrayInt rows = grid->GetSelectedRows();
    std::vector<int> selected(rows.begin(), rows.end());
    // Sorted so that the same rows give an equal vector whatever order they were selected in;
    // UpdateAll compares selections to decide on relabelling.
    std::sort(selected.begin(), selected.end());
    return selected;
}

// Each item disabled and enabled back to its state: the toolkit shows it anew.
void ReapplyEnabledStates(wxMenu* menu)
{
    for (wxMenuItem* item : menu->GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        // Items of a submenu are treated before the item that opens it, to any depth.
        if (wxMenu* submenu = item->GetSubMenu())
            ReapplyEnabledStates(submenu);
        const bool enabled = item->IsEnabled();
        // Both calls are needed: setting the value an item already has may be taken as no change,
        // so it is flipped first and then restored.
        item->Enable(!enabled);
        item->Enable(enabled);
    }
}

void SetMenuItemState(wxMenuBar* menuBar, int id, const wxString& label, bool enabled)
{
    wxMenuItem* item = menuBar->FindItem(id);
    if (item == nullptr)
        return;
    // The label is compared with its shortcut included, since callers pass both in one string;
    // comparing the bare text would make every call look like a change.
    if (item->GetItemLabel() != label)
        item->SetItemLabel(label);
    if (item->IsEnabled() != enabled)
        item->Enable(enabled);
}
}

TorxMainFrameUpdater::TorxMainFrameUpdater(wxFrame& frame, TorxDataUnit& dataUnit, TorxDeferredUpdates& updates,
                                           const TorxShownImages& shown)
    : m_Frame(frame), m_DataUnit(dataUnit), m_Updates(updates), m_Shown(shown)
{
}

void TorxMainFrameUpdater::UpdateAll()
{
    const TorxMainFrameSnapshot snapshot = TakeMainFrameSnapshot(m_DataUnit.GetProject(), m_DataUnit.GetStats());
    TorxMainFrameView view = ReadView();
    // Uses the snapshot's count, not a fresh one, so the selection fits the very state the
    // decision is made from. With 3 images a leftover row 3 is dropped.
    view.selection = KeepImageIndexes(view.selection, snapshot.imageCount);
    const TorxMainFrameStates states = EvaluateMainFrameStates(snapshot, view);
    ApplyEnabledStates(states);
    // Layout is only requested, and at most once per refresh, however many controls changed.
    if (ApplyShownStates(states))
        m_Updates.Request(UpdateKindLayoutCurrentPage);
    ApplyPageStates(states);
    SetControlTextIfChanged(m_Frame, kHdrOutputCheck, states.hdrOutputLabel);
    ApplyOutputNameColour(states);
    ApplyBlenderLabel(states);
    // The member starts as {-1}, which a filtered selection can't equal, so the first refresh
    // makes the labels even when nothing is selected. Later ones do so only after a change.
    if (view.selection != m_LabelledSelection)
    {
        if (m_GenerateMenuLabels)
            m_GenerateMenuLabels(view.selection);
        m_LabelledSelection = view.selection;
    }
}

void TorxMainFrameUpdater::SetCommandState(int id, bool setEnabled, bool enabled, bool setCheck, bool checked)
{
    EnableMenuAndToolItem(id, setEnabled, enabled, setCheck, checked, &m_Frame, m_Frame.GetMenuBar(), ToolBars(),
                          m_PopupMenus);
    // Comes after the states are set so that the link sees the new one. A call that changes only
    // the check mark leaves the links alone.
    if (!setEnabled || m_Links == nullptr)
        return;
    if (TbqodControlLink* link = FindControlLink(*m_Links, FindControl(id)))
        link->SyncEnabledState();
}

void TorxMainFrameUpdater::AddPopupMenu(wxMenu* menu)
{
    m_PopupMenus.push_back(menu);
}

void TorxMainFrameUpdater::AddToolBar(wxToolBar* toolBar)
{
    m_ToolBars.push_back(toolBar);
}

void TorxMainFrameUpdater::SetControlLinks(const TbqodControlLinkList* links)
{
    m_Links = links;
}

std::vector<int> TorxMainFrameUpdater::GetSelectedImages() const
{
    // Filters by the data unit's present image count, as no snapshot is at hand; the shown images
    // may be -1 and grid rows may outnumber the images.
    return KeepImageIndexes(ReadView().selection, m_DataUnit.GetImageCount());
}

void TorxMainFrameUpdater::RefreshSelectionMenuLabels()
{
    if (wxMenuBar* menuBar = m_Frame.GetMenuBar())
    {
        for (size_t i = 0; i < menuBar->GetMenuCount(); ++i)
            ReapplyEnabledStates(menuBar->GetMenu(i));
    }
    // Runs without comparing against the last labelled selection, so the labels are made anew even
    // when the same images are still selected.
    if (m_GenerateMenuLabels)
        m_GenerateMenuLabels(GetSelectedImages());
    RefreshUndoRedo();
}

void TorxMainFrameUpdater::RefreshUndoRedo()
{
    wxMenuBar* menuBar = m_Frame.GetMenuBar();
    if (menuBar == nullptr)
        return;
    wxString undoText;
    wxString redoText;
    bool undoEnabled = false;
    bool redoEnabled = false;
    m_DataUnit.GetUndoHandler().GetMenuTexts(undoText, undoEnabled, redoText, redoEnabled);
    // In a toolkit menu label the tab separates the text from the shortcut.
    SetMenuItemState(menuBar, kUndo, undoText + "\tCtrl+Z", undoEnabled);
    SetMenuItemState(menuBar, kRedo, redoText + "\tCtrl+Shift+Z", redoEnabled);
}

void TorxMainFrameUpdater::SetGenerateMenuLabelsRoutine(std::function<void(const std::vector<int>&)> routine)
{
    m_GenerateMenuLabels = std::move(routine);
}

TorxMainFrameView TorxMainFrameUpdater::ReadView() const
{
    TorxMainFrameView view;
    view.cropImage = m_Shown.cropImage;
    // Without a notebook the page stays -1, which matches no case below and leaves the selection
    // empty.
    if (auto* notebook = dynamic_cast<TvkExtNotebook*>(FindControl(kNotebook)))
        view.currentPage = notebook->GetSelectedPageId();
    switch (view.currentPage)
    {
    case kSourcesPage:
        view.selection = SelectedGridRows(FindControl(kSourcesGrid));
        break;
    case kControlPointsPage:
        view.selection = SelectedGridRows(FindControl(kControlPointImagesGrid));
        break;
    case kImagePairPage:
        // The left image comes first and an identical right one is left out: 2 and 2 give {2}, not
        // a double selection. An unset pair gives {-1}, which callers filter away.
        view.selection = {m_Shown.leftImage};
        if (m_Shown.rightImage != m_Shown.leftImage)
            view.selection.push_back(m_Shown.rightImage);
        break;
    case kCropPage:
        view.selection = {m_Shown.cropImage};
        break;
    default:
        break;
    }
    return view;
}

std::vector<wxToolBar*> TorxMainFrameUpdater::ToolBars() const
{
    // A copy, so putting the frame's own bar in front does not alter the registered list. The
    // search avoids listing that bar twice if it was also added.
    std::vector<wxToolBar*> toolBars = m_ToolBars;
    wxToolBar* own = m_Frame.GetToolBar();
    if (own != nullptr && std::find(toolBars.begin(), toolBars.end(), own) == toolBars.end())
        toolBars.insert(toolBars.begin(), own);
    return toolBars;
}

void TorxMainFrameUpdater::ApplyEnabledStates(const TorxMainFrameStates& states)
{
    // Check marks are left as they are; only the enabled state is passed on.
    for (const TorxWantedState& state : states.enabled)
        SetCommandState(state.id, true, state.value, false, false);
}

bool TorxMainFrameUpdater::ApplyShownStates(const TorxMainFrameStates& states)
{
    bool changed = false;
    for (const TorxWantedState& state : states.shown)
    {
        wxWindow* control = FindControl(state.id);
        if (control == nullptr)
            continue;
        // Ids in the row table take their whole grid row with them, others only themselves.
        const bool acted =
            IsGridRowLabel(state.id) ? ShowGridRowOf(m_Frame, control, state.value) : ShowInSizer(control, state.value);
        if (acted && state.id == kHdrOutputLabel)
        {
            if (wxWindow* page = FindControl(kOutputPage))
                page->Refresh();
        }
        // The change was made before this line, so an earlier true cannot cut short the work for
        // later controls.
        changed = changed || acted;
    }
    return changed;
}

void TorxMainFrameUpdater::ApplyPageStates(const TorxMainFrameStates& states)
{
    auto* notebook = dynamic_cast<TvkExtNotebook*>(FindControl(kNotebook));
    if (notebook == nullptr)
        return;
    for (const TorxWantedState& state : states.pages)
        notebook->ShowPage(state.id, state.value);
}

void TorxMainFrameUpdater::ApplyOutputNameColour(const TorxMainFrameStates& states)
{
    wxWindow* text = FindControl(kOutputFileText);
    if (text == nullptr)
        return;
    // Must come before any greying: the first colour seen is kept as the normal one, and reading
    // it later could pick up the grey instead.
    if (!m_OutputTextColour.IsOk())
        m_OutputTextColour = text->GetForegroundColour();
    const wxColour wanted = states.outputNameBlank ? wxColour(128, 128, 128) : m_OutputTextColour;
    if (text->GetForegroundColour() == wanted)
        return;
    text->SetForegroundColour(wanted);
    text->Refresh();
}

void TorxMainFrameUpdater::ApplyBlenderLabel(const TorxMainFrameStates& states)
{
    auto* choice = dynamic_cast<wxControlWithItems*>(FindControl(kBlenderChoice));
    // Leaves the remembered state untouched when the choice is missing or empty, so a later
    // refresh still does the relabelling.
    if (choice == nullptr || choice->IsEmpty() || states.scriptRoute == g_BlenderLabelledForScriptRoute)
        return;
    // Read before item 0 is replaced, because replacing an item's text may disturb the selection;
    // it is put back only if it changed.
    const int selection = choice->GetSelection();
    choice->SetString(0, TranslateText(wxString::FromUTF8(states.scriptRoute ? "全景图工具" : "Orvex")));
    if (choice->GetSelection() != selection)
        choice->SetSelection(selection);
    g_BlenderLabelledForScriptRoute = states.scriptRoute;
}

wxWindow* TorxMainFrameUpdater::FindControl(int id) const
{
    return FindChildWindowById(id, &m_Frame);
}
