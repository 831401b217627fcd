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
#include "TorxOutputRefreshSources.h"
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
    void RestoreControlPointView() {}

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
    // Refused without a message while a cell of the image parameters is being edited.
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
    std::unique_ptr<TorxOutputRefreshSources> m_OutputRefreshSources;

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
