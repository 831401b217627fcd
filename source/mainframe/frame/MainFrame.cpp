// MainFrame's construction, in the order its steps must run, and its destruction, which lets go
// of every source before the members go.
#include "MainFrame.h"

#include "ProfilerFrame.h"
#include "TbqBalloon.h"
#include "TbqBorder.h"
#include "TbqConfig.h"
#include "TbqContentFit.h"
#include "TbqEmbeddedPictures.h"
#include "TbqFileDropTarget.h"
#include "TbqGridUtilities.h"
#include "TorxDataUnit.h"
#include "TorxControlPointListModel.h"
#include "TorxCropPageViewer.h"
#include "TorxFrameControls.h"
#include "TorxLastPages.h"
#include "TorxMiddlePages.h"
#include "TorxPageBuilding.h"
#include "TorxPreviewSizes.h"
#include "TorxPopupMenus.h"
#include "TorxRecentMenu.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxProjectFiles.h"
#include "TorxZoomChoices.h"
#include "TvkExtNotebook.h"
#include "TvkTranslation.h"
#include "TvkwxImprovedGrid.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/icon.h>

#include <array>

namespace
{
// Tool windows' ids and styles: the control-point window stays off the task bar, the memory
// window does not.
constexpr int kControlPointsFrameId = 10271;
constexpr int kMemoryStatsFrameId = 10625;
constexpr long kControlPointsFrameStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR;
constexpr long kMemoryStatsFrameStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER;
constexpr int kSmoothMoveTimerId = 6100;
// The window fits a screen of 800 x 600; pages taller or wider than the room left scroll.
constexpr int kSmallestFrameWidth = 800;
constexpr int kSmallestFrameHeight = 600;
// The recent projects' items start at 9900, so ids counted up from here have 100 values, 9800 to
// 9899, before the two ranges meet.
constexpr int kFirstTemplateId = 9800;
constexpr int kOtherTemplateId = 10689;
constexpr int kTemplateSubmenuId = 10314;
constexpr int kDefaultSettingsItemId = 10364;
constexpr int kProjectionChoiceId = 10124;
constexpr std::array kDegreeLabels{10074, 10094, 10722, 10138, 10139};
// Grid 10191 gets a border and flat labels but has no row in kGridLabelFits, so its label sizes
// are left alone.
constexpr std::array kBorderedGrids{10191, 10190, 10119, 10136, 10146, 10147, 10080};

// The grids' label sizes: id, then rows, row labels and width fitted, in the order they are
// applied (grid 10190 twice).
struct GridLabelFit
{
    // The id picks the grid, and the three flags go unchanged, in this order, to FitGridLabels as
    // its last arguments. The row {10136, true, true, false} becomes FitGridLabels(grid, "Image
    // 999", 18, true, true, false).
    int id;
    bool rows;
    bool rowLabels;
    bool width;
};
constexpr std::array kGridLabelFits{
    GridLabelFit{10190, false, false, false}, GridLabelFit{10190, true, true, true},
    GridLabelFit{10119, false, false, false}, GridLabelFit{10136, true, true, false},
    GridLabelFit{10146, true, true, true},    GridLabelFit{10147, true, true, true},
    GridLabelFit{10080, true, true, true},
};
} // namespace

// The wxFrame base is default-constructed, so no native window exists until Create makes one. The
// data unit is stored first because Create reads its configuration, bitmaps and project.
MainFrame::MainFrame(TorxDataUnit& dataUnit, wxWindow* parent, wxWindowID id, const wxString& title,
                     const wxPoint& position, const wxSize& size, long style)
    : m_DataUnit(&dataUnit), m_TemplateThrottle(std::make_unique<TorxTemplateMenuThrottle>())
{
    Init();
    Create(parent, id, title, position, size, style);
}

// Runs before Create, so that a handler called while the window is being built finds these flags
// and the shown images at their starting values.
void MainFrame::Init()
{
    m_BalloonShown = false;
    m_FullyCreated = false;
    m_Iconized = false;
    m_Shown = TorxShownImages{};
    m_PendingPoint = PendingPoint{};
}

// Builds the frame in dependent steps: controls first, then size and position, then links, sources
// and tool windows, and last the refreshes that fill them. Moving a step up can make it look for a
// control, routine or window that does not exist yet.
bool MainFrame::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                       const wxSize& size, long style)
{
    m_Menus = TorxMainFrameMenus{};
    if (!wxFrame::Create(parent, id, title, position, size, style, "frame"))
        return false;
    // Must precede CreateControls, which hands this object to the updater and registers the
    // routines in it.
    m_Updates = std::make_unique<TorxDeferredUpdates>(*this);
    CreateControls();
    // The assistant's text has to be in place before the fit below, which measures it with the
    // rest of the pages' content.
    RunKindNow(UpdateKindAssistantStatus);
    // 666 x 488 holds no page: the pages' content decides, the assistant's text included. A
    // smaller screen, or a user who makes the window smaller, gets pages that scroll.
    FitWindowToContent(*this);
    LetPagesScroll(*FindWindow(kMainNotebookId));
    LetWindowShrinkTo(*this, wxSize(kSmallestFrameWidth, kSmallestFrameHeight));
    Centre(wxBOTH);
    m_ImageListPopupMenu = CreateImageListPopupMenu();
    m_ImageListPopupMenu->SetEventHandler(this);
    // Possible only now, because CreateControls made the updater. The menu belongs to no menu bar,
    // so the frame keeps it as a plain pointer and deletes it in the destructor.
    m_Updater->AddPopupMenu(m_ImageListPopupMenu);
    SetExtraStyle(0);
    m_FullyCreated = true;
    // Attached after the fit and Centre, so that a stored position restored next replaces the
    // computed one, not the other way round.
    m_FormPos.Attach(this, &m_DataUnit->GetConfig(), "MainWindow", true, true);
    m_FormPos.Restore();
    for (int label : kDegreeLabels)
        AppendDegreeSign(*this, label);
    BindControls();
    SetImageCount(0);
    TorxProjectBitmapCollection& bitmaps = m_DataUnit->GetBitmaps();
    bitmaps.SetPreviewOptions(true, true, true);
    // Collection 0 is the panorama editor's whole panorama, blended; collection 1 warps each
    // image alone for the main window's preview cells.
    bitmaps.SetPanoCollectionCount(2);
    // The count of two has to be set first, since this call and the next address one of those
    // collections.
    bitmaps.SetPanoCollectionUncropped(TPanoramaEditor::kPreviewCollection, true);
    bitmaps.SetPanoCollectionState(TPanoramaEditor::kPreviewCollection, 1, -1);
    ConnectSources();
    CreateToolWindows();
    ConnectFrameHandlers();
    m_Timer.SetOwner(this, kSmoothMoveTimerId);
    RebuildRecentItems();
    RunKindNow(UpdateKindOutputFileTexts);
    RunKindNow(UpdateKindFileFormatTexts);
    // Switched on only after the options and both collections are set up and the sources are
    // connected.
    bitmaps.SetPreviewEnabled(true);
    ConnectPageHandlers();
    PrepareGrids();
    BuildAcceleratorTable();
    LoadSaveSettings();
    UpdatePreviewSizes(*this, *m_DataUnit);
    UpdateTitle();
    RunKindNow(UpdateKindExposureStatus);
    UpdateAll();
    // Sets the enabled state alone: the item is usable exactly when default settings exist. The
    // false for setCheck leaves its check mark untouched.
    SetCommandState(kDefaultSettingsItemId, true, DefaultProjectSettingsExist(), false, false);
    // Only requested here, unlike the RunKindNow calls: RunStartupTasks is left to the deferred
    // updates instead of running in the middle of construction.
    RequestUpdate(UpdateKindStartupTasks);
    MatchButtonSizes();
    SetFrameIcon();
    if (auto* projections = dynamic_cast<wxChoice*>(FindWindow(kProjectionChoiceId)))
    {
        FillProjectionChoice(projections, true);
        // Its link showed the projection among the pages' first items only: it shows it again in the full list.
        if (TbqodControlLink* link = FindControlLink(m_Links, projections))
            link->UpdateControl();
    }
    RefreshCropPage(*this, m_DataUnit->GetProject(), m_Shown.cropImage, &m_Links);
    RebuildTemplateMenu();
    BindCompressionFields();
    return true;
}

// The notebook comes before its pages, and the pages before the updater. The updater is built with
// a reference to m_Updates and is declared after it in the class, so it is also destroyed first.
void MainFrame::CreateControls()
{
    m_OutputSizePopupMenu.reset(CreateOutputSizePopupMenu());
    m_Menus = CreateMainFrameBars(*this);
    TvkExtNotebook* notebook = CreatePageNotebook(this);
    m_PageSizers = CreateFirstPages(*notebook);
    CreateMiddlePages(*notebook);
    m_LastPageSizers = CreateLastPages(*notebook);
    FinishPages();
    m_Updater = std::make_unique<TorxMainFrameUpdater>(*this, *m_DataUnit, *m_Updates, m_Shown);
    m_Updater->AddPopupMenu(m_OutputSizePopupMenu.get());
    SetRoutines();
}

// Builds the event a deferred update would carry and dispatches it directly, so immediate and
// queued updates share one table of routines. The routine has finished when this returns.
void MainFrame::RunKindNow(int kind)
{
    wxCommandEvent event(orxEVT_MAINFRAME_UPDATE);
    event.SetInt(kind);
    event.SetEventObject(this);
    m_Updates->Dispatch(event);
}

// The lambdas capture the bare frame pointer, which holds because the frame owns m_Updates. The
// selection-label routine also needs m_Updater to exist by the time it runs.
void MainFrame::SetRoutines()
{
    m_Updates->SetRoutine(UpdateKindAll, [this] { UpdateAll(); });
    m_Updates->SetRoutine(UpdateKindStartupTasks, [this] { RunStartupTasks(); });
    m_Updates->SetRoutine(UpdateKindTitle, [this] { UpdateTitle(); });
    m_Updates->SetRoutine(UpdateKindLayoutCurrentPage, [this] { LayoutCurrentPage(); });
    m_Updates->SetRoutine(UpdateKindSelectionMenuLabels, [this] { m_Updater->RefreshSelectionMenuLabels(); });
    m_Updates->SetRoutine(UpdateKindExposureStatus, [this] { RefreshExposureStatus(); });
    m_Updates->SetRoutine(UpdateKindAssistantStatus, [this] { RefreshAssistantStatus(); });
}

// Each window is a child of this frame and is kept as a plain pointer for the destructor to
// destroy. Observers and activation handlers are attached before the windows are hidden.
void MainFrame::CreateToolWindows()
{
    m_PanoramaEditor = new TPanoramaEditor(this, m_DataUnit, 0);
    m_PanoramaEditor->SetObserver(this);
    m_ControlPointsFrame = new ControlPointsFrame(m_DataUnit, this, kControlPointsFrameId,
                                                  TranslateText(wxString::FromUTF8("控制点")), wxDefaultPosition,
                                                  wxSize(400, 300), kControlPointsFrameStyle);
    m_NumericalTransformFrame = new NumericalTransformFrame(this, m_DataUnit);
    m_MemoryStatsFrame = new memorystatsframe(this, kMemoryStatsFrameId, TranslateText(wxString::FromUTF8("内存状态")),
                                              wxDefaultPosition, wxSize(400, 300), kMemoryStatsFrameStyle);
    m_ControlPointsFrame->SetObserver(this);
    m_PanoramaEditor->Bind(wxEVT_ACTIVATE, &MainFrame::OnToolWindowActivate, this);
    m_ControlPointsFrame->Bind(wxEVT_ACTIVATE, &MainFrame::OnToolWindowActivate, this);
    m_PanoramaEditor->Hide();
    m_ControlPointsFrame->Hide();
    m_NumericalTransformFrame->Hide();
    m_Balloon = new TbqBalloon(this, wxID_ANY, TranslateText(wxString::FromUTF8("点击这里返回到方案助手")), 300,
                               bqBalloonBottom, bqBalloonLeft);
    m_Balloon->SetAnchorPoint(wxPoint(30, 0));
    // The frame holds these windows until it goes itself: the window manager's close hides them.
    for (wxTopLevelWindow* window : std::initializer_list<wxTopLevelWindow*>{
             m_PanoramaEditor, m_ControlPointsFrame, m_NumericalTransformFrame, m_MemoryStatsFrame, m_Balloon})
        HideOnClose(window);
}

void MainFrame::PrepareGrids()
{
    for (int id : kBorderedGrids)
    {
        // A missing control or one of another class gives null and is skipped. The cast is to the
        // derived grid because SetFlatLabels is called on it, whereas the label loop below accepts
        // any wxGrid.
        if (auto* grid = dynamic_cast<TvkwxImprovedGrid*>(FindWindow(id)))
        {
            WrapInBorder(grid, wxNullColour, -1);
            grid->SetFlatLabels(true);
        }
    }
    for (const GridLabelFit& fit : kGridLabelFits)
    {
        if (auto* grid = dynamic_cast<wxGrid*>(FindWindow(fit.id)))
            FitGridLabels(grid, "Image 999", 18, fit.rows, fit.rowLabels, fit.width);
    }
}

// Takes the model button's current size, so it has to follow the layout of the pages. It sets a
// minimum only: a sizer may still make the two other buttons larger.
void MainFrame::MatchButtonSizes()
{
    wxWindow* model = FindWindow(10053);
    if (!model)
        return;
    for (int id : {10324, 10061})
    {
        if (wxWindow* button = FindWindow(id))
            button->SetMinSize(model->GetSize());
    }
}

void MainFrame::SetFrameIcon()
{
    wxBitmap picture;
    // When the picture cannot be loaded, the frame keeps the icon it already has.
    if (!LoadEmbeddedPNG("icon64.png", picture))
        return;
    wxIcon icon;
    icon.CopyFromBitmap(picture);
    SetIcon(icon);
}

void MainFrame::RebuildRecentItems()
{
    // The items 9900 and on name the recent projects, most recent first.
    wxArrayString recent;
    for (const wxString& path : m_DataUnit->GetRecentFiles())
        recent.Add(path);
    if (wxMenuBar* bar = GetMenuBar())
        RebuildRecentMenu(*bar, recent);
}

// Does nothing without a menu bar, without the item, or when the item has no submenu.
void MainFrame::RebuildTemplateMenu()
{
    wxMenuBar* bar = GetMenuBar();
    wxMenuItem* item = bar ? bar->FindItem(kTemplateSubmenuId) : nullptr;
    if (wxMenu* templates = item ? item->GetSubMenu() : nullptr)
        m_DataUnit->BuildTemplateMenu(templates, kFirstTemplateId, kOtherTemplateId);
}

MainFrame::~MainFrame()
{
    // Sources first, so that nothing they tell reaches a frame whose members are going.
    DisconnectBindingSources();
    // This body runs before the members and the wxFrame base are destroyed, so disconnecting here
    // still finds the whole frame intact.
    DisconnectSources();
    for (wxWindow* window : std::initializer_list<wxWindow*>{m_PanoramaEditor, m_ControlPointsFrame,
                                                             m_NumericalTransformFrame, m_MemoryStatsFrame, m_Balloon})
    {
        // The pointers are null if Create returned before CreateToolWindows. Destroy is used
        // instead of delete because wxWidgets may postpone the deletion of a top-level window
        // until its pending events are handled.
        if (window)
            window->Destroy();
    }
    // Cleared so that the getters answer null, not a window that is already going, during the rest
    // of the destruction.
    m_PanoramaEditor = nullptr;
    m_ControlPointsFrame = nullptr;
    m_NumericalTransformFrame = nullptr;
    m_MemoryStatsFrame = nullptr;
    m_Balloon = nullptr;
    DestroyProfiler();
    delete m_ImageListPopupMenu;
    m_ImageListPopupMenu = nullptr;
}
