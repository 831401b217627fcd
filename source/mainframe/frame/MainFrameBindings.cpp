// MainFrame's second stage of construction: the pages' controls tied to the project through
// links, grid tables, viewers and tab bars, and the registrations that keep them current; the
// destructor lets go of them again.
#include "MainFrame.h"

#include "TbqodChoiceLink.h"
#include "TorxControlPointList.h"
#include "TorxControlPointListModel.h"
#include "TorxCropPageViewer.h"
#include "TorxDataUnit.h"
#include "TorxFrameControls.h"
#include "TorxHandLinks.h"
#include "TorxHelpDebugItems.h"
#include "TorxImageCountControls.h"
#include "TorxImagePanes.h"
#include "TorxInterpolatorFilters.h"
#include "TorxPageGridTables.h"
#include "TorxProject.h"
#include "TorxProjectLinkTable.h"
#include "TorxProjectStats.h"
#include "TorxSourceThumbnailList.h"
#include "TorxZoomChoices.h"
#include "TbqConfig.h"
#include "TvkTranslation.h"
#include "TvkBitmapScrollBox.h"
#include "TvkGraph.h"
#include "TvkwxTabBar.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <initializer_list>

namespace
{
// These ids are plain numbers matched against the windows at run time. 10112, 10113, 10117 and
// 10045 are also spelled out in MainFrameConnections.cpp for the delete keys and the thumbnail
// mouse events, so a changed id has to be changed in both places.
constexpr int kLeftPointsViewerId = 10113;
constexpr int kRightPointsViewerId = 10117;
constexpr int kControlPointListId = 10112;
constexpr int kVignettingGraphId = 10209;
constexpr int kResponseGraphId = 10598;
constexpr int kThumbnailStripId = 10045;
constexpr int kOptimizeCheckId = 10104;
constexpr int kFirstPageId = 10005;
constexpr int kInterpolatorChoiceId = 10155;
constexpr int kCompressionXTextId = 10725;
constexpr int kCompressionYTextId = 10726;
// PrepareViewers, ApplyDisplayCurves and DisconnectBindingSources all walk this one list. A viewer
// added here therefore gets its observer and curves, and also has the observer taken away again at
// the end.
constexpr std::initializer_list<int> kViewerIds{kCropViewerId, kLeftPointsViewerId, kRightPointsViewerId};
constexpr std::initializer_list<int> kPageToolBarIds{10067, 10120, 10404, 10197, 10703, 10702, 10695};
constexpr std::initializer_list<int> kTabBarIds{10148, 10099, 10068};
// The main action buttons, bold from the start.
constexpr std::initializer_list<int> kBoldButtonIds{10582, 10324, 10061, 10053, 10153, 10145, 10177};
// The tab bars whose labels carry control-point counts.
constexpr std::initializer_list<int> kCountingTabBarIds{10099, 10068};

// Gives null both when no window has the id and when the window is of another class, because
// dynamic_cast passes a null pointer through. Callers test the result, so a page built without one
// of these controls is simply passed over.
template <class Window>
Window* FindIn(wxWindow& frame, int id)
{
    return dynamic_cast<Window*>(frame.FindWindow(id));
}
} // namespace

// The order matters: links come first because later steps look them up, then the sources with the
// control-point model, then the viewers and lists that use that model. ApplyInterpolatorNames
// comes near the end and relies on the choice's link being in m_Links.
void MainFrame::BindControls()
{
    TorxProject& project = m_DataUnit->GetProject();
    const std::vector<TbqodControlTableEntry> table = ProjectLinkTable(project);
    CreateControlLinks(m_Links, table.data(), int(table.size()), this, &project, &m_DataUnit->GetUndoHandler());
    CreateHandLinks(m_Links, *this, *m_DataUnit, m_Shown.cropImage);
    // Runs once both the table's links and the hand-made ones are in m_Links, so that it sees the
    // whole set.
    FinishLinkSettings(m_Links);
    m_Updater->SetControlLinks(&m_Links);
    AttachPageGridTables(*this, *m_DataUnit);
    // Must precede PrepareViewers: it creates m_ControlPointModel, which PrepareViewers hands to
    // the control-point list. The other way round, the list would be given a null model.
    ConnectBindingSources();
    PrepareViewers();
    for (int id : kPageToolBarIds)
    {
        if (auto* toolBar = FindIn<wxToolBar>(*this, id))
            m_Updater->AddToolBar(toolBar);
    }
    // Called by hand after the toolbars are added, since OnUndoState brings the same refresh only
    // when the undo state next reports a change.
    m_Updater->RefreshUndoRedo();
    ColourPageBackgrounds();
    PrepareGraphsAndTabBars();
    if (auto* strip = FindIn<TorxSourceThumbnailList>(*this, kThumbnailStripId))
        strip->SetBitmapCollection(&m_DataUnit->GetBitmaps());
    if (auto* optimize = FindIn<wxCheckBox>(*this, kOptimizeCheckId))
        optimize->SetValue(true);
    ApplyInterpolatorNames();
    if (m_Menus.help)
        AppendDebugItems(*m_Menus.help, m_DataUnit->GetConfig().GetValue("__DEBUG").AsBool());
}

// Gives the viewers, the control-point list and the zoom choices their starting state. It needs
// the model from ConnectBindingSources and leaves each absent control out.
void MainFrame::PrepareViewers()
{
    for (int id : kViewerIds)
    {
        if (auto* viewer = FindIn<TvkBitmapScrollBox>(*this, id))
            viewer->SetObserver(this);
    }
    ApplyDisplayCurves();
    if (auto* list = FindIn<TorxControlPointList>(*this, kControlPointListId))
    {
        list->SetFilter(0);
        list->SetProject(m_ControlPointModel.get(), &m_DataUnit->GetControlPointSelection());
        list->Sort(3, 0);
    }
    for (int id : {kCropZoomChoiceId, kPointsZoomChoiceId})
    {
        if (auto* choice = FindIn<wxChoice>(*this, id))
            FillZoomChoice(choice);
        // Stands outside the test for the choice, so the zoom code is set to 0 even when the
        // choice control is missing.
        SetZoomCode(id, 0);
    }
    if (auto* crop = FindIn<TvkBitmapScrollBox>(*this, kCropViewerId))
        crop->SetLoupeEnabled(false);
}

// Hands the project's two camera curves to each viewer. It runs once from PrepareViewers and again
// from OnProjectField when cameraCurveParams is the changed field.
void MainFrame::ApplyDisplayCurves()
{
    TorxProject& project = m_DataUnit->GetProject();
    TorxCurvePtr inverse;
    TorxCurvePtr response;
    {
        // One lock covers both reads, so the two curves belong to the same state of the project.
        // The block ends before the viewers are touched, which keeps the lock from being held
        // during their work.
        TbqReadLocker lock(&project);
        inverse = project.GetInverseResponseCurve();
        response = project.GetResponseCurve();
    }
    for (int id : kViewerIds)
    {
        if (auto* viewer = FindIn<TvkBitmapScrollBox>(*this, id))
            viewer->SetDisplayCurves(response, inverse);
    }
}

// Paints the pages of the main notebook in one colour. Without a valid theme colour and without
// the first page to borrow from, nothing is painted.
void MainFrame::ColourPageBackgrounds()
{
    auto* notebook = FindIn<wxNotebook>(*this, kMainNotebookId);
    if (!notebook)
        return;
    // GTK's notebooks have no theme colour of their own: the first page's colour stands in.
    wxColour colour = notebook->GetThemeBackgroundColour();
    if (!colour.IsOk())
    {
        wxWindow* first = notebook->FindWindow(kFirstPageId);
        if (!first)
            return;
        colour = first->GetBackgroundColour();
    }
    for (size_t page = 0; page < notebook->GetPageCount(); ++page)
        SetPageBackgrounds(*notebook->GetPage(page), colour);
}

void MainFrame::PrepareGraphsAndTabBars()
{
    if (auto* graph = FindIn<TvkGraph>(*this, kVignettingGraphId))
    {
        graph->SetAxisLabels(false, true);
        graph->SetRange(0, 1, 1.2, 0);
    }
    if (auto* graph = FindIn<TvkGraph>(*this, kResponseGraphId))
        graph->SetAxisLabels(false, true);
    for (int id : kTabBarIds)
    {
        if (auto* bar = FindIn<TvkwxTabBar>(*this, id))
        {
            bar->SetMaxRows(2);
            // The sample text gives each tab the width of a five-digit number.
            bar->SetTabSizeFromText("99999");
            bar->SetObserver(this);
        }
    }
}

// Needs the choice control and also its link, which must be a TbqodChoiceLink. If either is
// missing the choice keeps the names it has, so this has to run after the links are created.
void MainFrame::ApplyInterpolatorNames()
{
    auto* choice = FindIn<wxChoice>(*this, kInterpolatorChoiceId);
    auto* link = choice ? dynamic_cast<TbqodChoiceLink*>(FindControlLink(m_Links, choice)) : nullptr;
    if (link)
        ApplyInterpolatorFilters(*choice, *link, ReadInterpolatorFilters(*m_DataUnit));
}

void MainFrame::FinishPages()
{
    if (wxWindow* slider = FindWindow(kPreviewExposureSliderId))
        slider->Bind(wxEVT_RIGHT_DOWN, &MainFrame::OnPreviewExposureRightDown, this, kPreviewExposureSliderId);
    for (int id : kBoldButtonIds)
        SetBoldFont(*this, id);
}

void MainFrame::OnPreviewExposureRightDown(wxMouseEvent&)
{
    // Not skipped: the slider must not start a drag from the click that reset it.
    TorxProject& project = m_DataUnit->GetProject();
    // The address passed here is the one OnProjectField compares its key with, so a change
    // reported under it refreshes the display multipliers and the images.
    project.SetDouble(&project.hdrSettings.displayExposure, 0);
}

// Points the two compression links at the fields that the output settings currently name and shows
// only the rows that have a field. OnProjectField calls it when the projection changes, because
// the links would otherwise go on editing the fields chosen before.
void MainFrame::BindCompressionFields()
{
    TorxProject& project = m_DataUnit->GetProject();
    double* x = nullptr;
    double* y = nullptr;
    {
        TbqReadLocker lock(&project);
        x = project.outputSettings.GetCompressionXPtr();
        y = project.outputSettings.GetCompressionYPtr();
    }
    // Two equal pointers mean one shared value, which needs only one row. With x and y both at the
    // same double, y becomes null: row 10725 stays visible and row 10726 is hidden. With both
    // null, both rows are hidden.
    if (y == x)
        y = nullptr;
    bool changed = false;
    for (auto [id, field] : {std::pair{kCompressionXTextId, x}, std::pair{kCompressionYTextId, y}})
    {
        if (TbqodControlLink* link = FindControlLinkById(m_Links, id))
            link->SetField(field);
        wxWindow* text = FindWindow(id);
        auto* grid = text ? dynamic_cast<wxFlexGridSizer*>(text->GetContainingSizer()) : nullptr;
        // Falls back to the panorama page's grid when the text does not sit directly in a flex
        // grid sizer.
        if (!grid)
            grid = m_PageSizers.panoramaGrid;
        // The |= evaluates the call for each row; a short-circuiting || would leave the second row
        // untouched once the first had changed. The layout is requested once, after both rows.
        if (text && grid)
            changed |= ShowFlexGridSizerRow(this, grid, field != nullptr, id);
    }
    if (changed)
        RequestUpdate(UpdateKindLayoutCurrentPage);
}

// Passes the count on to the free function of the same name together with the frame's own state.
// The leading :: is required, since the bare name would find this member, which takes only a
// count.
void MainFrame::SetImageCount(int count)
{
    ::SetImageCount(*this, count, m_LastImageCount, m_BusyCounter, &m_Links);
}

// Registers the frame with the project, the model, the selection, the statistics, the data unit
// and the bitmaps. Each registration needs its counterpart in DisconnectBindingSources, or a
// source that outlives the frame would call into a destroyed window.
void MainFrame::ConnectBindingSources()
{
    TorxProject& project = m_DataUnit->GetProject();
    project.AddStructureListener(this, &MainFrame::OnProjectStructure);
    project.AddListener(nullptr, &MainFrame::OnProjectField, this);
    m_ControlPointModel = std::make_unique<TorxControlPointListModel>(&project);
    m_ControlPointModel->AddListener(this, &MainFrame::OnControlPointModel);
    m_DataUnit->GetControlPointSelection().selectionCallbacks.Add(&MainFrame::OnControlPointSelection, this);
    TorxProjectStats& stats = m_DataUnit->GetStats();
    stats.exposureCallbacks.Add(&MainFrame::OnExposureInformation, this);
    stats.countsCallbacks.Add(&MainFrame::OnControlPointCounts, this);
    stats.typesCallbacks.Add(&MainFrame::OnControlPointTypes, this);
    m_DataUnit->GetRecentFilesCallbacks().Add(&MainFrame::OnRecentFiles, this);
    m_DataUnit->GetUndoStateCallbacks().Add(&MainFrame::OnUndoState, this);
    m_DataUnit->GetBitmaps().AddObserver(this, &MainFrame::OnSourceBitmapsChanged, true);
    // Set last: DisconnectBindingSources uses m_ControlPointModel without a null test, and this
    // flag tells it that the model exists.
    m_BindingsConnected = true;
}

void MainFrame::DisconnectBindingSources()
{
    // Makes the call harmless when nothing was connected and when it is repeated. A second pass
    // would otherwise go through m_ControlPointModel after its reset.
    if (!m_BindingsConnected)
        return;
    m_BindingsConnected = false;
    TorxProject& project = m_DataUnit->GetProject();
    project.RemoveStructureListener(this, &MainFrame::OnProjectStructure);
    // The arguments mirror those of AddListener, including the null first one, so that they name
    // the same registration.
    project.RemoveListener(nullptr, &MainFrame::OnProjectField, this);
    DetachPageGridTables(*this);
    // The list holds a raw pointer to the model, so it has to let go before the model is destroyed
    // further down.
    if (auto* list = FindIn<TorxControlPointList>(*this, kControlPointListId))
        list->SetProject(nullptr, nullptr);
    // The viewers and tab bars outlive the frame's own part of the destruction.
    for (int id : kViewerIds)
    {
        if (auto* viewer = FindIn<TvkBitmapScrollBox>(*this, id))
            viewer->SetObserver(nullptr);
    }
    for (int id : kTabBarIds)
    {
        if (auto* bar = FindIn<TvkwxTabBar>(*this, id))
            bar->SetObserver(nullptr);
    }
    m_ControlPointModel->RemoveListener(this, &MainFrame::OnControlPointModel);
    m_ControlPointModel.reset();
    m_DataUnit->GetControlPointSelection().selectionCallbacks.Remove(&MainFrame::OnControlPointSelection, this);
    TorxProjectStats& stats = m_DataUnit->GetStats();
    stats.exposureCallbacks.Remove(&MainFrame::OnExposureInformation, this);
    stats.countsCallbacks.Remove(&MainFrame::OnControlPointCounts, this);
    stats.typesCallbacks.Remove(&MainFrame::OnControlPointTypes, this);
    m_DataUnit->GetRecentFilesCallbacks().Remove(&MainFrame::OnRecentFiles, this);
    m_DataUnit->GetUndoStateCallbacks().Remove(&MainFrame::OnUndoState, this);
    m_DataUnit->GetBitmaps().RemoveObserver(this, &MainFrame::OnSourceBitmapsChanged);
    // The links go before their controls, which the window's own destruction takes.
    DeleteControlLinks(m_Links);
    // The updater was given the address of m_Links in BindControls and must not use it once the
    // links are deleted.
    m_Updater->SetControlLinks(nullptr);
}

// Receives changes to the image list and to single images; frame is the pointer given at
// registration. Work on controls is passed to the window's thread, while the update requests are
// made directly. Events 0, 1 and 3 count as list changes, and event 4 reports field `field` of
// image `a`.
void MainFrame::OnProjectStructure(void* frame, int event, int a, int field)
{
    auto* self = static_cast<MainFrame*>(frame);
    // The pair mapping lives on the window's thread: invalidated there, after the change, it
    // can never be marked valid again by a Prepare that read the project before the change.
    self->OnUserInterfaceThread([self, event, a, field] {
        self->m_PairMapping.Invalidate();
        self->SetImageCount(self->m_DataUnit->GetProject().GetImageCount());
        self->RemapShownImages(event, a);
        if (event == 0 || event == 1 || event == 3)
            self->OnImageListChanged(event == 0);
        if (event == 4)
            self->OnImageFieldChanged(a, field);
    });
    // The Exposure/HDR status follows the image list and the links between images.
    static const int linkField = [] {
        // The id is worked out from a member's address, so a throwaway image serves to ask for it.
        // Being static, it is computed on the first call only.
        const TorxImage probe(nullptr);
        return probe.GetFieldId(&probe.linkToPrevious);
    }();
    const bool images = event == 0 || event == 1 || event == 3;
    // For event 4, a change of linkToPrevious or of all fields refreshes the Exposure/HDR status,
    // and a change of another field does not. The requests below are made for whatever event
    // arrives.
    if (images || (event == 4 && (field == TorxImage::kAllFields || field == linkField)))
        self->RequestUpdate(UpdateKindExposureStatus);
    self->RequestUpdate(UpdateKindAssistantStatus);
    self->RequestOutputTextUpdates();
    self->RequestUpdate(UpdateKindOptimizerChoices);
    self->RequestUpdate(UpdateKindAll);
}

// The key is the address of the changed field and is only compared, not read through. For the key
// of hdrSettings.enabled, the stitcher choice, output labels and image displays are refreshed,
// followed by requests for the Exposure/HDR status, the output texts and the general update.
void MainFrame::OnProjectField(void* frame, const void* key)
{
    auto* self = static_cast<MainFrame*>(frame);
    const TorxProject& project = self->m_DataUnit->GetProject();
    // A null key stands for every field.
    const bool hdrSwitch = !key || key == &project.hdrSettings.enabled;
    // The lens level choice shows the project-wide switches a to e.
    const bool lensSwitch = !key || key == &project.optimizeA || key == &project.optimizeB ||
                            key == &project.optimizeC || key == &project.optimizeD || key == &project.optimizeE;
    self->OnUserInterfaceThread([self, key, hdrSwitch, lensSwitch, &project] {
        self->m_PairMapping.Invalidate();
        const auto& w = project.wbExposure;
        const bool exposure =
            !key || key == &w[0] || key == &w[1] || key == &w[2] || key == &project.hdrSettings.displayExposure;
        if (exposure)
            self->RefreshDisplayMultipliers(-1);
        if (key == &project.outputSettings.projection)
            self->BindCompressionFields();
        else if (key == &project.cameraCurveParams)
            self->ApplyDisplayCurves();
        if (hdrSwitch)
        {
            self->RefreshStitcherChoice();
            self->RefreshOutputLabels();
        }
        if (exposure || hdrSwitch || key == &project.cameraCurveParams)
            self->RefreshImageDisplays();
        if (lensSwitch)
            self->RefreshOptimizerChoices();
    });
    if (!key || key == &project.autoControlPointsDone || key == &project.hasBeenOptimized)
        self->RequestUpdate(UpdateKindAssistantStatus);
    if (hdrSwitch)
        self->RequestUpdate(UpdateKindExposureStatus);
    self->RequestOutputTextUpdates();
    if (!key || key == &project.vignettingParams)
        self->RequestUpdate(UpdateKindVignettingGraph);
    if (!key || key == &project.cameraCurveParams)
        self->RequestUpdate(UpdateKindResponseCurveGraph);
    self->RequestUpdate(UpdateKindAll);
}

// Events 1 and 2 concern one point on one side: event 1 with a = 7 and b = 1 redraws only point 7
// in the right viewer, and b = 0 picks the left. Other events reload the points of both viewers.
void MainFrame::OnControlPointModel(void* frame, int event, int a, int b)
{
    auto* self = static_cast<MainFrame*>(frame);
    if (event == 1 || event == 2)
    {
        if (auto* viewer = FindIn<TvkBitmapScrollBox>(*self, b > 0 ? kRightPointsViewerId : kLeftPointsViewerId))
            viewer->RefreshPoint(a);
        return;
    }
    for (int id : {kLeftPointsViewerId, kRightPointsViewerId})
    {
        if (auto* viewer = FindIn<TvkBitmapScrollBox>(*self, id))
            viewer->RefreshPoints();
    }
}

void MainFrame::OnControlPointSelection(void* frame, int what)
{
    if (what != 1)
        return;
    auto* self = static_cast<MainFrame*>(frame);
    for (int id : {kLeftPointsViewerId, kRightPointsViewerId})
    {
        if (auto* viewer = FindIn<TvkBitmapScrollBox>(*self, id))
            viewer->UpdatePoints();
    }
}

void MainFrame::OnExposureInformation(void* frame, int)
{
    auto* self = static_cast<MainFrame*>(frame);
    self->RequestUpdate(UpdateKindExposureStatus);
    // The choice is a control, so its refresh is handed to the window's thread instead of running
    // on whichever thread reports the exposure information.
    self->OnUserInterfaceThread([self] { self->RefreshExposureChoice(); });
}

void MainFrame::OnControlPointCounts(void* frame, int)
{
    auto* self = static_cast<MainFrame*>(frame);
    for (int id : kCountingTabBarIds)
    {
        if (auto* bar = FindIn<TvkwxTabBar>(*self, id))
            bar->RefreshTab(-1);
    }
    self->UpdateAll();
    self->RequestUpdate(UpdateKindAssistantStatus);
}

void MainFrame::OnRecentFiles(void* frame, int)
{
    static_cast<MainFrame*>(frame)->RebuildRecentItems();
}

void MainFrame::OnUndoState(void* frame, int)
{
    static_cast<MainFrame*>(frame)->m_Updater->RefreshUndoRedo();
}
