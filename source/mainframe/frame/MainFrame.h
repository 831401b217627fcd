// MainFrame: the program's one main window. It holds the menus, the toolbar, the status bar and
// the notebook, owns the four tool windows beside it and the assistant balloon, keeps its pages
// current through deferred updates and hands every command to the application's data unit.
#pragma once

#include "ControlPointsFrame.h"
#include "MControlPointsFrameObserver.h"
#include "MPanoramaEditorObserver.h"
#include "MvkBitmapScrollBoxObserver.h"
#include "MvkwxTabBarObserver.h"
#include "NumericalTransformFrame.h"
#include "TPanoramaEditor.h"
#include "TbqBackgroundHTTPClient.h"
#include "TbqFormPos.h"
#include "TbqWindowControls.h"
#include "TbqodControlLinkList.h"
#include "TorxDeferredUpdates.h"
#include "TorxFirstPages.h"
#include "TorxLastPages.h"
#include "TorxMainFrameMenus.h"
#include "TorxMainFrameUpdater.h"
#include "TorxPairMapping.h"
#include "TorxPatternMatch.h"
#include "TorxPointerGlide.h"
#include "TorxTemplateMenuThrottle.h"
#include "TorxWindowOptions.h"
#include "memorystatsframe.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TbqBalloon;
class TbqFileDropTarget;
class TorxControlPointListModel;
class TorxDataUnit;
class wxDataObject;
class wxActivateEvent;
class wxBookCtrlEvent;
class wxGridEvent;
class wxGridSizeEvent;
class wxIconizeEvent;
class wxMenuEvent;
class wxThreadEvent;

// Caption, static border, close, system menu, minimise and maximise boxes, resizable border.
inline constexpr long kMainFrameStyle =
    wxCAPTION | wxBORDER_STATIC | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER;
inline constexpr int kMainFrameId = 10000;
inline constexpr int kMainNotebookId = 10004;

class MainFrame : public wxFrame,
                  public MvkBitmapScrollBoxObserver,
                  public MvkwxTabBarObserver,
                  public MControlPointsFrameObserver,
                  public MPanoramaEditorObserver
{
public:
    // The data unit is the application's; it must outlive the frame.
    MainFrame(TorxDataUnit& dataUnit, wxWindow* parent, wxWindowID id, const wxString& title,
              const wxPoint& position, const wxSize& size, long style);
    ~MainFrame() override;
    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;

    // Shows a hidden frame and lets the tool windows read their settings; nothing when shown.
    void EnsureShown();
    void RequestUpdate(int kind);
    void UpdateTitle();
    // After a command that ran modally: the three tool windows that exist are enabled again.
    void EnableToolWindows();
    void UpdateAll();
    void SetCommandState(int id, bool setEnabled, bool enabled, bool setCheck, bool checked);
    static wxBitmap LoadToolBitmap(const wxString& iconName);
    // The frame's accelerators, also handed to the three tool windows that forward them.
    void BuildAcceleratorTable();
    // Files handed to the running program; those queued together open by one deferred update.
    void QueueFilesToOpen(const std::vector<wxString>& files);
    const std::vector<wxString>& GetQueuedFiles() const { return m_QueuedFiles; }
    // The links of the pages' controls, made once by the construction.
    const TbqodControlLinkList& GetControlLinks() const { return m_Links; }
    // Tab bars and image choices get count entries; the busy counter is raised meanwhile.
    void SetImageCount(int count);
    int GetBusyCounter() const { return m_BusyCounter; }

    TPanoramaEditor* GetPanoramaEditor() const { return m_PanoramaEditor; }
    ControlPointsFrame* GetControlPointsFrame() const { return m_ControlPointsFrame; }
    NumericalTransformFrame* GetNumericalTransformFrame() const { return m_NumericalTransformFrame; }
    memorystatsframe* GetMemoryStatsFrame() const { return m_MemoryStatsFrame; }
    TbqBalloon* GetBalloon() const { return m_Balloon; }
    // The clock the template submenu's rebuilds are spaced by (the monotonic one by default).
    void SetTemplateMenuClock(std::function<std::uint64_t()> clock);

    // MvkBitmapScrollBoxObserver
    int GetPointCount(TvkBitmapScrollBox* viewer) override;
    void GetPoint(TvkBitmapScrollBox* viewer, int index, TvkBitmapScrollBoxPoint& point) override;
    void GetSelectedPoints(TvkBitmapScrollBox* viewer, std::set<int>& selected) override;
    void OnClick(TvkBitmapScrollBox* viewer, const wxPoint& pixel, bool flag, int& index) override;
    void OnNotify(TvkBitmapScrollBox* viewer, int code) override;
    void SetPointPosition(TvkBitmapScrollBox* viewer, int index, const wxPoint& pixel) override;
    void SetSelectedPoints(TvkBitmapScrollBox* viewer, const std::set<int>& selected) override;
    void OnRectangleChanged(TvkBitmapScrollBox* viewer) override;
    void OnRectangleDragged(TvkBitmapScrollBox* viewer) override;
    void OnViewChanged(TvkBitmapScrollBox* viewer) override;
    void OnPointClicked(TvkBitmapScrollBox* viewer, int index) override;
    void OnPointDragged(TvkBitmapScrollBox* viewer, int index) override;
    bool OnWheel(TvkBitmapScrollBox* viewer, int kind, int delta, const wxPoint& pixel,
                 const wxPoint& clientPosition) override;
    void OnMouseInsideChanged(TvkBitmapScrollBox* viewer) override;
    void OnPixelInfo(TvkBitmapScrollBox* viewer, int indicator, const wxString& text) override;
    // MvkwxTabBarObserver
    void OnTabSelected(TvkwxTabBar* bar) override;
    wxString GetTabLabel(TvkwxTabBar* bar, int index, bool& highlight) override;
    // MControlPointsFrameObserver
    void OnGoToControlPoint(int index) override;
    void OnShowImagePair(int a, int b, const std::vector<int>& images) override;
    void OnLinkClicked(const wxString& href) override;
    // MPanoramaEditorObserver
    void OnNumericalTransformRequested(TPanoramaEditor* editor) override;
    void OnCommandStateChanged(TPanoramaEditor* editor) override;
    void OnActivated(TPanoramaEditor* editor) override;

    // Window options
    // Applies every option of the configuration store to the frame's controls, menus, bars and
    // tool windows; it only reads the store.
    void LoadSaveSettings();
    // The help texts and rules at the top of the pages.
    void ShowHelpBar(bool show);
    const TorxWindowOptionFlags& GetOptionFlags() const { return m_OptionFlags; }

private:
    // A pending control point: placed on one viewer, its partner not yet on the other.
    struct PendingPoint
    {
        bool exists = false;
        int side = 0;
        int x = -1;
        int y = -1;
    };

    void Init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
                long style);
    void CreateControls();
    void CreateToolWindows();
    void SetRoutines();
    // Runs the routine of a deferred kind at once, as construction does for some of them.
    void RunKindNow(int kind);
    // The project and its statistics may notify from a job's thread; the controls are changed on the
    // window's own.
    void OnUserInterfaceThread(std::function<void()> work);
    // The collection's events and the data unit's notifications; the destructor lets go of them.
    void ConnectSources();
    void DisconnectSources();
    // Handlers of the frame and of page controls, each connected where its control exists.
    void ConnectFrameHandlers();
    void ConnectPageHandlers();
    void PrepareGrids();
    // The pages' links, grid tables, viewers, tab bars and registrations, once the pages exist;
    // the destructor undoes the registrations and deletes the links.
    void BindControls();
    void PrepareViewers();
    void ApplyDisplayCurves();
    void ColourPageBackgrounds();
    void PrepareGraphsAndTabBars();
    void ApplyInterpolatorNames();
    void ConnectBindingSources();
    void DisconnectBindingSources();
    // The last page's closing steps: the exposure slider's right click and the bold buttons.
    void FinishPages();
    // The compression texts show the fields of the current projection; rows without one hide.
    void BindCompressionFields();
    void RebuildRecentItems();
    void OnPreviewExposureRightDown(wxMouseEvent& event);
    static void OnProjectStructure(void* frame, int event, int a, int b);
    static void OnProjectField(void* frame, const void* key);
    static void OnControlPointModel(void* frame, int event, int a, int b);
    static void OnControlPointSelection(void* frame, int what);
    static void OnExposureInformation(void* frame, int what);
    static void OnControlPointCounts(void* frame, int what);
    static void OnRecentFiles(void* frame, int what);
    static void OnUndoState(void* frame, int what);
    void MatchButtonSizes();
    void SetFrameIcon();

    // Deferred routines of kinds 1 and 5.
    void RunStartupTasks();
    void LayoutCurrentPage();
    // Slots that the page routines of later work fill.
    // Presents and clears a finished update check's result while the frame is enabled.
    void ShowUpdateCheckResult();
    void CheckCommandLineFiles();
    // At most once a week, when allowed and a server is set.
    void RunAutomaticUpdateCheck();
    void RestoreControlPointView();

    // Every command that reads or changes the project (all but zoom, the tool windows and
    // help), the close, and the files dropped or handed over first store what is still typed
    // (MainFramePendingEdits.cpp); a refused text stops them.
    bool TryBefore(wxEvent& event) override;
    // The focused box's typed text and a project grid's open cell editor are stored; false when
    // the box or the cell refused it: its message shown, its stored value back and the focus
    // left on it, so that the next call finds nothing pending.
    bool CommitPendingEdits();
    void PrepareClose();
    void OnClose(wxCloseEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMenuHighlight(wxMenuEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnDeferredUpdate(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnRotatePanoramaLeft(wxCommandEvent& event);
    void OnRotatePanoramaRight(wxCommandEvent& event);
    void OnUseExifLensCheck(wxCommandEvent& event);
    void OnRequestFullUpdate(wxCommandEvent& event);

    void OnOutputFileKillFocus(wxFocusEvent& event);
    void OnOutputIconMouseDown(wxMouseEvent& event);
    void OnThumbnailMouse(wxEvent& event);
    void OnFilesDropped(wxCommandEvent& event);
    void OnControlPointKey(wxKeyEvent& event);
    void OnSourceImagesKey(wxKeyEvent& event);
    void OnToolWindowActivate(wxActivateEvent& event);
    void OnPreviewRefresh(wxThreadEvent& event);
    void OnCollectionError(wxThreadEvent& event);
    void ShowPendingErrors();
    void RebuildTemplateMenu();
    void ShowBalloonOnPageChange(int page);

    static void OnProjectState(void* frame, int what);

    // File, template and folder commands.
    void ConnectFileCommands();
    void OpenQueuedFiles();
    // The folder the user picks, starting from current resolved against the project file;
    // Cancel throws TvkAbort.
    wxString ChooseFolder(const wxString& current, const wxString& prompt);
    void OnNewProject(wxCommandEvent& event);
    void OnOpenProject(wxCommandEvent& event);
    void OnSaveProject(wxCommandEvent& event);
    void OnSaveProjectAs(wxCommandEvent& event);
    void OnExportProject(wxCommandEvent& event);
    void OnSaveAsTemplate(wxCommandEvent& event);
    void OnTemplateTool(wxCommandEvent& event);
    void OnOtherTemplate(wxCommandEvent& event);
    // The recent projects and the templates; every other id is passed on.
    void OnMenuCommand(wxCommandEvent& event);
    void OnMakeDefaultSettings(wxCommandEvent& event);
    void OnResetDefaultSettings(wxCommandEvent& event);
    void OnOpenSourceImageFolder(wxCommandEvent& event);
    void OnOpenOutputFolder(wxCommandEvent& event);
    void OnOpenProjectFolder(wxCommandEvent& event);
    void OnOpenTemplateFolder(wxCommandEvent& event);
    void OnOpenBatchListFolder(wxCommandEvent& event);
    void OnChoosePanoramaFolder(wxCommandEvent& event);
    void OnChooseProjectFolder(wxCommandEvent& event);
    // One of the project's default folders becomes custom: the folder, the mode, one undo step.
    void SetCustomFolder(wxString* folder, std::int32_t* mode, int customMode, const wxString& prompt);

    TorxDataUnit* m_DataUnit = nullptr;
    // The sizers whose rows and groups the refresh shows and hides.
    TorxPageSizers m_PageSizers;
    TorxLastPageSizers m_LastPageSizers;
    TbqodControlLinkList m_Links;
    std::unique_ptr<TorxControlPointListModel> m_ControlPointModel;
    bool m_BindingsConnected = false;
    int m_LastImageCount = -1;
    int m_BusyCounter = 0;
    TorxMainFrameMenus m_Menus;
    std::unique_ptr<wxMenu> m_OutputSizePopupMenu;
    wxMenu* m_ImageListPopupMenu = nullptr;
    TPanoramaEditor* m_PanoramaEditor = nullptr;
    ControlPointsFrame* m_ControlPointsFrame = nullptr;
    NumericalTransformFrame* m_NumericalTransformFrame = nullptr;
    memorystatsframe* m_MemoryStatsFrame = nullptr;
    TbqBalloon* m_Balloon = nullptr;
    TbqFileDropTarget* m_DropTarget = nullptr;
    bool m_BalloonShown = false;
    bool m_FullyCreated = false;
    bool m_SourcesConnected = false;
    TbqFormPos m_FormPos;
    wxTimer m_Timer;
    TorxShownImages m_Shown;
    PendingPoint m_PendingPoint;
    std::unique_ptr<TorxDeferredUpdates> m_Updates;
    std::unique_ptr<TorxMainFrameUpdater> m_Updater;
    std::unique_ptr<TorxTemplateMenuThrottle> m_TemplateThrottle;
    std::vector<wxString> m_QueuedFiles;
    // Collection errors not yet shown, and whether a box of them is up.
    std::vector<wxString> m_PendingErrors;
    bool m_ShowingErrors = false;
    bool m_ErrorsScheduled = false;
    bool m_Iconized = false;
    TbqDisabledWindows m_DisabledWhileIconized;

    // Window options
    void ConnectOptionsCommands();
    void OnOptions(wxCommandEvent& event);
    TorxWindowOptionFlags m_OptionFlags;
    // Project assistant: its buttons, status texts and link words, and the commands they run.
    void ConnectAssistantCommands();
    void RefreshAssistantStatus();
    void RefreshExposureStatus();
    void FollowLink(const wxString& href);
    void ShowPanoramaEditor();
    void ShowImageParametersExposure();
    // Selected images only, or all of them.
    void GenerateControlPoints(bool selectedOnly);
    void RunOptimizer(bool initialize);
    void OnLoadImages(wxCommandEvent& event);
    void OnAlignImagesButton(wxCommandEvent& event);
    void OnAlignImages(wxCommandEvent& event);
    void OnGoToCreatePanorama(wxCommandEvent& event);
    void OnSimpleMode(wxCommandEvent& event);
    void OnAdvancedMode(wxCommandEvent& event);
    void OnHtmlLink(wxCommandEvent& event);
    // Output and create-panorama commands.
public:
    // What would hold the caller in a nested loop: showing the output commands' pop-up menus and the
    // output file's drag. Tests replace them; empty functions bring back the windows' own.
    void SetOutputPopupShower(std::function<void(wxMenu& menu)> shower);
    void SetOutputDragRunner(std::function<void(wxDataObject& data)> runner);
    wxMenu& GetViewOutputMenu() { return m_ViewOutputMenu; }

private:
    void ConnectOutputCommands();
    // The output file's and the file formats' texts follow every change of the project.
    void RequestOutputTextUpdates();
    void RefreshOutputFileTexts();
    void RefreshFileFormatTexts();
    void RefreshOutputLabels();
    void RefreshStitcherChoice();
    void RefreshExposureChoice();
    void EditFileFormatSettings(bool hdr);
    void SaveAndSendToBatch();
    void RunViewOutputCommand(int id);
    void ShowOutputPopup(wxMenu& menu);
    void OnPreview(wxCommandEvent& event);
    void OnCreatePanorama(wxCommandEvent& event);
    void OnSaveAndSendToBatch(wxCommandEvent& event);
    void OnSendTempCopyToBatch(wxCommandEvent& event);
    void OnComputeTempSpace(wxCommandEvent& event);
    void OnChooseOutputFile(wxCommandEvent& event);
    void OnViewOutput(wxCommandEvent& event);
    void OnViewOutputMenu(wxCommandEvent& event);
    void OnRestoreStitchDefaults(wxCommandEvent& event);
    void OnSetOptimumSize(wxCommandEvent& event);
    void OnOptimumSizePreset(wxCommandEvent& event);
    void OnFileFormatSettings(wxCommandEvent& event);
    void OnHdrFileFormatSettings(wxCommandEvent& event);
    void OnSelectImagesByExposure(wxCommandEvent& event);
    wxMenu m_ViewOutputMenu;
    std::function<void(wxMenu& menu)> m_OutputPopupShower;
    std::function<void(wxDataObject& data)> m_OutputDragRunner;
    // Images, lens, crop and zoom: the three image panes, the commands on source images and the
    // lens, the crop page and the viewers' zoom.
    // The image shown in a pane (clamped to the last image) with its bitmap, pair and tools.
    void ShowImageInPane(int pane, int image, bool force);
    void LoadPaneBitmap(int pane);
    // The panes showing the image (-1 every pane) get its exposure and display curve settings.
    void RefreshDisplayMultipliers(int image);
    // The thumbnail strip and the two image grids draw their images again, after a change of
    // how images are shown (exposure, balance, response curve, HDR mode).
    void RefreshImageDisplays();
    // The automatic rotation tools and the viewers' turns of the panes showing the image (-1 all).
    void RefreshRotationTools(int image);
    // The panes after a field of an image changed (image or field -1: all).
    void OnImageFieldChanged(int image, int field);
    // The panes' pages after images came or went (wholeProject: anything may have changed).
    void OnImageListChanged(bool wholeProject);
    // The viewers of zoom choice 10098 or 10108 take the code, and the choice shows it.
    void SetZoomCode(int choiceId, int code);
    // The same without changing the choice.
    void ApplyChoiceZoom(int choiceId, int code);
    // One step of the zoom list from the viewers' mean zoom (a fitted or -1 zoom counts as 1).
    void StepZoom(int choiceId, int direction);
    // 10098 while the crop page is selected, else 10108.
    int ActiveZoomChoice();
    static void OnSourceBitmapsChanged(void* frame, int type, int first, int end, int collection);
    void ConnectImageCommands();
    // The one selected image (MainFrame's selection rules), else -1.
    int GetSingleSelectedImage() const;
    // On the source images page: the grid's row becomes its current, only selected row.
    void SelectSourceGridRow(int row);
    // Direction -1 counter-clockwise, 0 automatic, +1 clockwise; no undo step.
    void RotateShownImage(int direction, int pane);
    void OnAddImages(wxCommandEvent& event);
    void OnRemoveImages(wxCommandEvent& event);
    void OnReplaceImages(wxCommandEvent& event);
    void OnOpenContainingFolder(wxCommandEvent& event);
    void OnMoveImageUp(wxCommandEvent& event);
    void OnMoveImageDown(wxCommandEvent& event);
    void OnSortImages(wxCommandEvent& event);
    void OnReverseImages(wxCommandEvent& event);
    void OnCorrectImages(wxCommandEvent& event);
    void OnLinkBrackets(wxCommandEvent& event);
    void OnUnlinkAll(wxCommandEvent& event);
    void OnFillYaw(wxCommandEvent& event);
    void OnImageParamsLensDatabase(wxCommandEvent& event);
    void OnLensDatabase(wxCommandEvent& event);
    void OnLensFromExif(wxCommandEvent& event);
    void OnRestoreLensDefaults(wxCommandEvent& event);
    void OnNoCrop(wxCommandEvent& event);
    void OnRotationTool(wxCommandEvent& event);
    void OnZoomChoice(wxCommandEvent& event);
    void OnZoomToFit(wxCommandEvent& event);
    void OnZoom100(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);
    void OnSourceGridRightClick(wxGridEvent& event);
    void OnImageParamsGridRightClick(wxGridEvent& event);
    void OnGridRowSize(wxGridSizeEvent& event);
    void OnGridColSize(wxGridSizeEvent& event);
    void OnGridSelectionChanged(wxNotifyEvent& event);
    // The control-point page's part of showing a pair.
    void DropPendingPoint();
    void RefreshControlPointTypeChoice();
    void SelectControlPointType(int type);
    // Optimizer, exposure and HDR commands.
    void ConnectOptimizerCommands();
    void SetSimpleOptimizer(bool simple, const char* step);
    bool IsSimpleOptimizer();
    void OptimizeExposureNow();
    void RefreshOptimizerChoices();
    void RefreshVignettingGraph();
    void RefreshResponseCurveGraph();
    void OnSimpleOptimizer(wxCommandEvent& event);
    void OnAdvancedOptimizer(wxCommandEvent& event);
    // In the simple mode only, and only for another anchor or level than the project's.
    void OnAnchorImage(wxCommandEvent& event);
    void OnLensOptimizationLevel(wxCommandEvent& event);
    void OnOptimize(wxCommandEvent& event);
    void OnInitializeAndOptimize(wxCommandEvent& event);
    void OnShowScript(wxCommandEvent& event);
    void OnOptimizeExposureNow(wxCommandEvent& event);
    // After a change in the dialog, and with two images or more, offers a new exposure optimisation.
    void OnExposureSettings(wxCommandEvent& event);
    void OnResetAutoExposure(wxCommandEvent& event);
    void OnResetWhiteBalance(wxCommandEvent& event);
    void OnResetExposure(wxCommandEvent& event);
    void OnToneMappingSettings(wxCommandEvent& event);
    void OnFusionSettings(wxCommandEvent& event);
    void OnLoadCurve(wxCommandEvent& event);
    void OnSaveCurve(wxCommandEvent& event);
    void OnResetProjectDefaults(wxCommandEvent& event);

    // Control points: the two views' points, placing a point with prediction, matching and the
    // pointer glide, the tab bars, the type choice, the list and the Control points menu.
public:
    // Where a pixel of one shown image lies in the other (false without a mapping).
    bool MapPointToOtherImage(const wxRealPoint& point, bool fromRight, wxRealPoint& mapped, bool& reliable);
    // Tests: the glide's monotonic millisecond clock (an empty one brings back the steady clock)
    // and a search in place of the block matching (an empty one brings back the real one).
    void SetPointerGlideClock(std::function<std::int64_t()> clock);
    using TorxPointMatcher = std::function<TorxMatch(int x, int y, int halfSize, int radius)>;
    void SetPointMatcher(TorxPointMatcher matcher);

private:
    void ConnectControlPointCommands();
    void PreparePairMapping();
    TorxMatch FindMatchingPosition(int sourceSide, const TvkMemBitmap& sourceBitmap, const TvkMemBitmap& otherBitmap,
                                   const wxPoint& predicted, int halfSize, int radius);
    void StartPointerMove(const wxRealPoint& target, TvkBitmapScrollBox* view);
    void StepPointerMove();
    TvkBitmapScrollBox* GetPointsViewer(int side);
    int GetPairRowCount();
    // The observer operations of the two control-point views.
    int GetPointsViewerPointCount(TvkBitmapScrollBox* viewer);
    void GetPointsViewerPoint(TvkBitmapScrollBox* viewer, int index, TvkBitmapScrollBoxPoint& point);
    void GetPointsViewerSelection(TvkBitmapScrollBox* viewer, std::set<int>& selected);
    void SetPointsViewerSelection(TvkBitmapScrollBox* viewer, const std::set<int>& selected);
    void MovePointsViewerPoint(TvkBitmapScrollBox* viewer, int index, const wxPoint& pixel);
    void OnPointsViewerClick(TvkBitmapScrollBox* viewer, const wxPoint& pixel, int& index);
    void OnPointsViewerNotify(int code);
    void OnPointsViewerChanged(TvkBitmapScrollBox* viewer);
    void OnPointsViewerDragged(TvkBitmapScrollBox* viewer, int index);
    void ReplaceControlPointSelection(const std::set<int>& points);
    void ShowControlPointMenu();
    // The pending point's view index, answered to the view that drags it.
    int PlacePoint(int side, const wxPoint& pixel);
    void AddControlPoint(const wxPoint& pixel);
    void AutoPlaceMatchingPoint();
    void UpdateMagnifiers();
    void RestrictSelectionToPair();
    void ShowNextPair(int step);
    void SelectControlPointsPage();
    void GoToControlPoint(int index);
    std::vector<int> GetOfferedControlPointTypes();
    int GetChosenControlPointType();
    static void OnControlPointTypes(void* frame, int what);
    void RefreshGenerateMenuLabels(const std::vector<int>& images);
    void SetListHeight(int height);
    // Controls shown or hidden: the control-point page's lower area, whose height the user
    // sets, grows to hold what it now shows, whichever page is in front.
    void FitListAreaToContent();
    // After images were inserted or removed (structure events 0, 1 and 3) the panes show afresh.
    void RemapShownImages(int event, int a);
    TorxPairMapping m_PairMapping;
    TorxPointerGlide m_Glide;
    TvkBitmapScrollBox* m_GlideView = nullptr;
    wxTimer m_PointerMoveTimer;
    std::function<std::int64_t()> m_GlideClock;
    TorxPointMatcher m_PointMatcher;
    bool m_LastPaneRight = false;
    // A point of the pair was moved since the view's last drag ended.
    bool m_ControlPointMoved = false;

    // Update check.
public:
    // 0 nothing to report, 1 running, 2 the program is current, 3 an update exists, 4 failed.
    int GetUpdateCheckState() const;

private:
    void ConnectUpdateCheck();
    void StartUpdateCheck(bool manual, bool automatic);
    // The question whether to download the update; Yes opens the download page and closes.
    void OfferUpdate();
    void OnCheckForUpdates(wxCommandEvent& event);
    void OnUpdateCheckReply(wxThreadEvent& event);
    std::unique_ptr<TbqBackgroundHTTPClient> m_UpdateClient;
    int m_UpdateState = 0;
    bool m_UpdateManual = false;
    bool m_UpdateAutomatic = false;
    wxString m_NewVersionText;
    wxString m_DownloadAddress;
    // Tools and help commands.
    void ConnectToolsCommands();
    // The help page of the selected notebook page.
    void ShowHelpForPage();
    void OnShowPanoramaEditorWindow(wxCommandEvent& event);
    void OnShowControlPointTable(wxCommandEvent& event);
    void OnShowControlPointAssistant(wxCommandEvent& event);
    void OnShowNumericalTransform(wxCommandEvent& event);
    void OnStartBatchStitcher(wxCommandEvent& event);
    void OnShowBatchBuilder(wxCommandEvent& event);
    // PhiloSphere, QuickTime VR and tone mapping: modal, then the tool windows are enabled.
    void OnModalTool(wxCommandEvent& event);
    void OnHelpPage(wxCommandEvent& event);
    void OnHelpForPage(wxCommandEvent& event);
    void OnVisitWebSite(wxCommandEvent& event);
    void OnSystemInfo(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnDebugStreamerTest(wxCommandEvent& event);
    void OnDebugMemoryStatus(wxCommandEvent& event);
    void OnDebugProfiler(wxCommandEvent& event);
    void OnDebugMemoryTest(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
