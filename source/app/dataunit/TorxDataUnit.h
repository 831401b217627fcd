// The one owner of the open project and the executor of every command: its option stores,
// the user's folders, the notifications of the windows, the undo history and the project
// file commands.
#pragma once

#include "TbqUndoHandler.h"
#include "TorxCallbackList.h"
#include "TorxImageInfo.h"
#include "TorxProjectBitmapCollection.h"

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class TbqConfig;
class TbqPano12Library;
class TorxAutoPanoRunner;
struct TorxCameraValues;
class TorxProject;
class TorxProjectStats;
struct TbqPanoramaToolsBridge;
struct TbqStitcherSettings;
struct TbqViewerApps;
class TvkMultiLevelProgress;
class TvkPositionOptimizer;
class TvkPhotometricOptimizer;
struct TvkPhotometricSample;

using TorxSampleCollector = std::function<void(TvkPhotometricOptimizer& estimator, TvkMultiLevelProgress* progress,
                                               std::vector<TvkPhotometricSample>& samples)>;
class TvkVirtualMemoryManagerV2;
class wxMenu;
class wxWindow;

// What the data unit asks of the machine. Every member is set by System(); a test
// replaces those it controls.
struct TorxDataUnitServices
{
    // Receives the memory budget and the swap folders.
    TvkVirtualMemoryManagerV2* memoryManager = nullptr;
    std::function<std::uint64_t()> totalPhysicalMemory;
    std::function<std::uint64_t()> totalVirtualMemory;
    // Bit i stands for processor i; all bits set give every processor back.
    std::function<void(std::uint64_t mask)> restrictProcessAffinity;
    // The Panorama Tools library probed at start-up.
    wxString pano12Library;
    // The pause between two passes of the statistics' worker; empty: the program's own.
    std::function<void(TvkMultiLevelProgress*)> statisticsPause;

    // Runs the optimise command's position optimiser (the incremental run with initialize);
    // empty: the optimiser's own runs.
    std::function<void(TvkPositionOptimizer& optimizer, bool initialize)> runPositionOptimizer;

    // Lets the Correct command's library take its correction settings from the user; empty:
    // the library's own interactive correction of a 2 x 2 bitmap.
    std::function<void(TbqPano12Library& library)> askCorrectionSettings;

    static TorxDataUnitServices System();
};

// The control points selected in the control-point editor, shared by every window.
struct TorxControlPointSelection
{
    // Told 0 just before and 1 just after the selection changes.
    TorxCallbackList selectionCallbacks;
    std::set<int> selectedControlPoints;
};

class TorxDataUnit : public wxEvtHandler, public MbqUndoHandlerObserver
{
public:
    // batchMode: started as batch stitcher or as console stitcher without windows. Reads
    // the options, registers their defaults, sets up the user's folders, starts with the
    // default project settings and applies the options; a failure on the way passes on to
    // start-up. In batch mode nothing shows the project, whose collection is attached but
    // neither started nor watching files: the jobs load their images through collections of
    // their own.
    explicit TorxDataUnit(bool batchMode, TorxDataUnitServices services = TorxDataUnitServices::System());
    ~TorxDataUnit() override;
    TorxDataUnit(const TorxDataUnit&) = delete;
    TorxDataUnit& operator=(const TorxDataUnit&) = delete;

    // State and notifications.
    bool IsBatchMode() const { return m_BatchMode; }
    // The user's options, "配置.xml" in the user data folder.
    TbqConfig& GetConfig() { return *m_Config; }
    // The same file in the all-users configuration folder; read, never created.
    TbqConfig& GetAllUsersConfig() { return *m_AllUsersConfig; }
    TorxProjectBitmapCollection& GetBitmaps() { return m_Bitmaps; }
    // The project's statistics, made at start and kept until the data unit goes.
    TorxProjectStats& GetStats() { return *m_Stats; }
    // The one project: never replaced, new and opened projects are copied into it.
    TorxProject& GetProject() { return *m_Project; }
    // Full path of the project file; empty for a project never saved.
    const wxString& GetProjectFileName() const { return m_ProjectFileName; }
    // The project has changes that are not saved.
    bool IsModified() const { return m_Modified; }
    // Tells ProjectStateCallbacks 0 when the value changes.
    void SetModified(bool modified);
    TbqUndoHandler& GetUndoHandler() { return m_UndoHandler; }
    TorxControlPointSelection& GetControlPointSelection() { return m_ControlPointSelection; }
    // Told 0 when the modified flag changes and 1 when the project file name changes.
    TorxCallbackList& GetProjectStateCallbacks() { return m_ProjectStateCallbacks; }
    // Told 0 after the recent list was loaded or changed.
    TorxCallbackList& GetRecentFilesCallbacks() { return m_RecentFilesCallbacks; }
    // Told 0 after every change of the undo history.
    TorxCallbackList& GetUndoStateCallbacks() { return m_UndoStateCallbacks; }
    // Project paths, most recent first.
    const std::vector<wxString>& GetRecentFiles() const { return m_RecentFiles; }
    // The templates ListTemplateFiles found, sorted.
    const std::vector<wxString>& GetTemplateFiles() const { return m_TemplateFiles; }
    bool IsPano12Available() const { return m_Pano12Available; }
    // The file the Panorama Tools library is loaded from.
    const wxString& GetPano12LibraryFile() const { return m_Services.pano12Library; }
    // The widest fisheye the Panorama Tools library handles; -1 without the library.
    double GetPano12MaxFisheyeFov() const { return m_Pano12MaxFisheyeFov; }
    int GetImageCount();
    // The file name of the project with its extension, or "未命名" for one never saved.
    wxString GetTitleText();
    // The panorama's absolute file name, resolved against the project file.
    wxString GetOutputFilePath();
    // Boxes of the previews: the panorama editor's, the main window's and the thumbnails.
    void SetEditorPreviewSize(int width, int height);
    void SetMainPreviewSize(int width, int height);
    void SetThumbnailSize(int width, int height);

    // The name of a control-point type for the windows: "普通", "垂直线(  |  t1)",
    // "水平线( --- t2)", "线 %d" for a line group in use, any other "新建线(t%d)" (translated).
    wxString GetControlPointTypeName(int type);

    // Control-point selection. Empties it between the two selection notifications.
    void ClearControlPointSelectionQuiet();
    // Empties the selection, then removes the points; no undo step of its own.
    void DeleteControlPoints(const std::set<int>& indices);

    // Listeners. Any change of the project makes it modified, except the exposure values
    // the statistics write in the background.
    static void OnProjectValueChanged(void* dataUnit, const void* key);
    static void OnProjectChanged(void* dataUnit, int event, int a, int b);
    // Source bitmaps that arrived with another size than the project records rescale the
    // control points of their images.
    static void OnBitmapCollectionChanged(void* dataUnit, int bitmapType, int firstImage, int endImage,
                                          int collectionIndex);
    // Asks sources for the source bitmaps of images [first, end) and resizes each image
    // whose bitmap has another size than its record, under the project's write lock; the
    // check before runs under the read lock. Whether any image was resized.
    static bool SyncImageSizes(TorxProject& project, TorxSourceBitmapQuery& sources, int first, int end);

    // Undo snapshots: full copies of the project without listeners of their own.
    TbqUndoSnapshot CreateSnapshot(TbqUndoHandler* handler) override;
    void RestoreSnapshot(TbqUndoHandler* handler, TbqUndoSnapshot snapshot) override;
    void DeleteSnapshot(TbqUndoHandler* handler, TbqUndoSnapshot snapshot) noexcept override;
    void UndoStateChanged(TbqUndoHandler* handler) noexcept override;

    // Project file commands. Each leaves the project as it was when it fails or is
    // cancelled (TvkAbort).
    // An empty project, with the stored default settings when asked.
    void NewProject(bool useDefaults, bool askSave);
    void OpenProject(const wxString& path, bool askSave);
    // Under the current name; a project never saved goes through SaveProjectAs.
    void SaveProject();
    // After the save question, the project chosen in the open dialog.
    void OpenProjectDialog();
    // Under the name chosen by ChooseSaveProjectFile; Cancel throws TvkAbort.
    void SaveProjectAs();
    // The project's settings into the template file chosen by ChooseSaveProjectFile; the
    // project's name, modified flag, the recent list and the undo history stay as they were.
    void SaveAsTemplate();
    // The save dialog for a project (proposing the current or the default project file name,
    // its folder kept) or a template (proposing template.orp in the template folder). A name
    // without the extension ".orp" asks whether to change it: No keeps it, Cancel throws
    // TvkAbort, as the dialog's Cancel does.
    void ChooseSaveProjectFile(wxString& path, bool forTemplate);
    void SaveProjectToFile(const wxString& path);
    // The open dialog for projects or templates, several files when asked; the chosen paths
    // are appended to list and the dialog's folder kept. Cancel throws TvkAbort.
    void ChooseProjectFiles(std::vector<wxString>& list, bool forTemplate, bool multiple);
    void ChooseProjectFile(wxString& path, bool forTemplate);
    // Returns when the user saved or discarded the changes; Cancel throws TvkAbort.
    void AskSaveChanges();
    // One undo step.
    void ApplyTemplateFile(const wxString& path);
    void ListTemplateFiles();
    // Empties menu and refills it from ListTemplateFiles: the first 50 templates as items firstId + i, each named
    // by its file name without folder and extension; with otherId > 0 then the item that chooses another file,
    // after a separator when any template was listed.
    void BuildTemplateMenu(wxMenu* menu, int firstId, int otherId);
    // Files dropped on the main window or named on its command line: a single project file opens after the save
    // question, images are added with their series. A project file among other files, or a file of another
    // kind, throws TvkException before anything changes.
    void OpenDroppedFiles(const wxArrayString& paths);
    // The project's settings without images and control points become the start of every
    // new project.
    void MakeDefaultProjectSettings();
    // Deletes the stored default settings, after asking when ask is true.
    void ResetDefaultProjectSettings(bool ask);
    void LoadRecentLists();
    void SaveRecentList();
    // Moves or adds the path to the front of the recent list; paths that lead to the same
    // file count as one.
    void AddToRecentList(const wxString& path);

    // Options. Brings a store written by an older version up to date and registers every
    // default; runs once, before anything reads an option.
    void ReadOptions();
    // Copies the previous version's options into the store once.
    void MigrateOldOptions();

    // User folders. TemplateDir as given (relative stays relative), else the default.
    wxString GetTemplateFolder();
    // BatchListDir, a relative one resolved inside the default folder, else the default.
    wxString GetBatchListFolder();
    // The user data folder, and the template and batch-list folders while they are the
    // default ones: a folder the user chose is never created.
    void CreateUserFolders();
    // Moves the default project settings and the lens database out of the previous
    // version's per-user folder.
    void SetupUserFiles();
    // Copies from + name to to + name unless that exists, then renames the old file with
    // a '~' after it, so that each old file is handled once.
    void MigrateUserFile(const wxString& from, const wxString& to, const wxString& name);
    // Hands the existing swap folders of the options to the memory manager.
    void ApplyTempFolderOption();
    // The folders of the five TempDir slots that exist, trimmed and ending with '/', and
    // their TempDirPreferred flags, in slot order.
    void ReadTempFolderOptions(std::vector<wxString>& folders, std::vector<bool>& preferred);

    // Options of components that do not read the store themselves: the bitmap collection,
    // the memory budget and the processors the process runs on.
    void ApplyPerformanceOptions();
    // Fills the option fields of the stitcher's settings; the others stay as they are.
    void ConfigureStitcher(TbqStitcherSettings& settings);
    // The viewer programs of the options, before a panorama is opened in one.
    void GetViewerApps(TbqViewerApps& viewers);

    // The stitch command. The window is the parent of what the stitchers show; the checks do
    // not use it.
    // Refuses a project that cannot be stitched (TvkException), asks every warning that is not
    // silenced and, unless for a preview or a batch hand-over that does not stitch, whether
    // existing output files may be replaced; a refusal throws TvkAbort.
    void CheckBeforeStitch(wxWindow* window, bool preview, bool forBatch);
    // Checks the output limits again and runs the stitch job in the progress window (one line,
    // no question before Cancel); throws what the job throws.
    void CreatePanorama(wxWindow* window, bool preview, bool showScript);
    // Stitches through Weftmaker or the own renderer. A preview is opened in its viewer and
    // deleted when the program ends.
    void StitchJob(TvkMultiLevelProgress* progress, wxWindow* window, bool preview, bool showScript);
    // The estimate of the temporary space as an information message.
    void ShowTempSpaceEstimate(bool preview);
    // The question with OK and Cancel; Cancel throws TvkAbort. With a key it carries the box
    // that silences it (false stored under the key), and a key holding false answers at once.
    void AskWithDontAskAgain(const wxString& message, const wxString& key);
    // Fills the programs and blend options of the Panorama Tools route from the options.
    void ConfigurePanoToolsStitcher(TbqPanoramaToolsBridge& bridge);

    // Hand-over to the batch stitcher: to a running one, else to a new instance in batch
    // mode. The batch stitcher deletes the file after the job when deleteWhenDone; an empty
    // file name only brings up the batch stitcher.
    void HandToBatchStitcher(const wxString& projectFile, bool deleteWhenDone);
    // Saves the project when it has no file or unsaved changes and hands its file over. A
    // project the batch stitcher aligns is closed here first (a new one takes its place), so
    // that only the batch stitcher writes its file. Cancel throws TvkAbort, nothing sent.
    void SendToBatchStitcherCommand(wxWindow* window);
    // Hands over a copy written into the best swap folder, its output file made absolute; the
    // copy belongs to the batch stitcher, which deletes it after the job. Nothing is left
    // behind when the copy cannot be written or handed over.
    void SendTempCopyToBatchStitcher();

    // Side files and file dialogs. Every chooser asks the presenter for one file dialog and
    // throws TvkAbort, storing nothing, unless it ends with OK. A folder key names the option
    // that remembers the dialog's folder; an empty key remembers none.
    // The chosen path gets ".extension" appended unless it ends with it (in any case).
    void ChooseFileToSave(wxString& path, const wxString& folderKey, const wxString& extension,
                          const wxString& description, const wxString& title, bool overwritePrompt);
    void ChooseFileToOpen(wxString& path, const wxString& folderKey, const wxString& extension,
                          const wxString& description, const wxString& title);
    void SaveCameraResponseCurve(wxString& path);
    void LoadCameraResponseCurve(wxString& path);
    void SaveVignettingCurve(wxString& path);
    void LoadVignettingCurve(wxString& path);
    void SaveHDRSettings(wxString& path);
    void LoadHDRSettings(wxString& path);
    // An empty path starts in the batch-list folder.
    void OpenBatchList(wxString& path);
    void SaveBatchList(wxString& path);
    void ChooseQTVROutputFile(wxString& path, const wxString& extension, bool overwritePrompt);
    // The chosen panorama file, with a valid extension, becomes the project's output file.
    void ChooseOutputFile();
    // Writes the stitcher script or, for the second filter, the optimiser script.
    void ExportProject();
    void ChooseExportFile(wxString& path, int& filterIndex);
    // kind: 0 stitcher script, 1 optimiser script. Replaces the file atomically.
    void WriteExport(const wxString& path, int kind);
    // Appends the chosen panoramas.
    void ChooseStitchedPanoramas(std::vector<wxString>& list, bool multiple);
    void ChooseStitchedPanorama(wxString& path);
    // parent null: the top window. The list is replaced by the chosen paths; with replace the
    // dialog proposes the list's first path when no folder is given.
    void ChooseSourceImages(wxWindow* parent, std::vector<wxString>& list, bool replace, const wxString& folder);
    wxString ChooseImageFile(wxWindow* parent, bool replace);

    // Image list commands: one undo step each, none when there is nothing to do.
    void AddImages(wxWindow* parent);
    // Adds the files, and on request the other files of a single file's series, sorted by
    // their text; yaw and pitch in degrees for every new image. One path the project could
    // not save (CheckStorableImagePath) is refused by name, and nothing is added; a file no
    // reader can read is named in a warning and left out, the others are added.
    void AutoAddRelatedImages(const std::vector<wxString>& paths, double yaw, double pitch);
    // One image at the end of the list with what its probe found; the caller holds the
    // project's write lock.
    void AddImage(const wxString& path, const TorxImageFileFacts& facts, double yaw, double pitch);
    // indices in any order, repeats counted once; an index outside the list removes nothing.
    void RemoveImages(const std::vector<int>& indices);
    void ReplaceImage(int index, const wxString& path);
    void ReplaceImages(const std::vector<int>& indices, const wxString& folder);
    // Each listed image takes the file of its own name in folder; warns once when any aspect
    // ratio changed. Records no undo step.
    static void ReplaceImagesFromFolder(TorxProject& project, const std::vector<int>& indices,
                                        const wxString& folder);
    void MoveImageUp(int index);
    void MoveImageDown(int index);
    void SortImages();
    void ReverseImages();
    void UnlinkAllImages();
    // Sets the project's lens from the camera values; whether a lens was set.
    bool SetLensFromExif(wxWindow* window, bool acceptExif, const TorxCameraValues& values);
    // The same from the camera values of the first image's file; false without images.
    bool LoadLensFromExif(wxWindow* window, bool acceptExif);
    // Copies the lens chosen in the lens database into the entries: image indices, -1 for the
    // shared lens. An image takes only the values it owns. Nothing changes when the database
    // is cancelled.
    void ChooseLensFromDatabase(wxWindow* window, const std::vector<int>& entries);
    void ShowLensDatabase(wxWindow* window, int entry);
    // Shows the page of the help book in this user's help viewer (ShowHelpPage).
    void ShowHelpPage(const wxString& page);

    // The context menus of the selected control points and of one image's parameters: the
    // windowed start makes them after the project and hands them over; console modes have
    // none. They go first when the data unit goes.
    void SetPopupMenus(std::unique_ptr<wxMenu> controlPointMenu, std::unique_ptr<wxMenu> imageParamsMenu);
    wxMenu* GetControlPointPopupMenu() { return m_ControlPointPopupMenu.get(); }
    wxMenu* GetImageParamsPopupMenu() { return m_ImageParamsPopupMenu.get(); }

    // Source images as a whole. Links the images of each bracketed set to one another, after
    // asking when ask; without repeating exposures the TvkException that explains them.
    void LinkBracketedExposures(bool ask);
    // Asks once per project how its bracketed sets are treated and stores the answer;
    // Cancel throws TvkAbort.
    void AskBracketedExposureHandling(wxWindow* window);
    // Lets the user point to the folders where missing source files of a project just read
    // now are, until all are found or the user gives up; with failWhenMissing a missing file
    // throws the TvkException naming it instead. Whether any image now names another file.
    bool LocateSourceImages(TorxProject& project, bool failWhenMissing);

    // Control-point pruning: finds the worst control points in the progress window, asks,
    // deletes them (one undo step) and optimises; Cancel throws TvkAbort with nothing deleted.
    void RemoveWorstControlPoints(wxWindow* window);
    // Every selected control point takes the type (newType >= 0, distance unknown again),
    // else the optimise flag (setActive), else the morph flag (setMorph); one undo step when
    // anything changed.
    void SetSelectedControlPointsProperty(int newType, bool setActive, bool active, bool setMorph, bool morph);
    // The selected control point when exactly one is selected, else -1.
    int GetSingleSelectedControlPoint();

    // Project edits. Each records one undo step unless it says otherwise.
    // -1: the largest size without loss of detail; larger counts are capped at that size.
    void SetOptimumSize(double pixelCount);
    // Turns the panorama by angle degrees about the view axis and steps every image's
    // quarter-turn code with it; 0 changes nothing.
    void RotatePanorama(int angle);
    void SetAdvancedMode(bool advanced);
    // Levels the panorama by its image positions. Without a plausible level: the message when
    // showError, else false with nothing changed.
    bool StraightenPanorama(bool showError);
    void RestoreDefaultLensSettings();
    // The output settings a new project starts with; records no undo step.
    void RestoreDefaultStitchSettings();
    void ResetExposure();
    void DeleteAllControlPoints();
    // Records its step also for an empty selection.
    void DeleteSelectedControlPoints();
    // Keeps, in order, the first listed image of every linked chain.
    void FillYaw(std::vector<int>& indices);
    // Asks before images that carry control points change; Cancel throws TvkAbort.
    void WarnImagesHaveControlPoints(const std::vector<int>& indices);

    // The optimise command: checks, questions, the optimisation of a copy (from scratch with
    // initialize), levelling with line control points, the results for acceptance and one
    // undo step. Cancel or a failure leaves the project as it was.
    void RunOptimizer(wxWindow* window, bool initialize);
    // Throws the TvkException of the first reason why nothing can be optimised.
    void CheckOptimizerPossible(TorxProject& project, bool usePanoTools);
    // The questions about settings that spoil levelling or shear; Cancel throws TvkAbort.
    void CheckLevelingSettings();
    void CheckShearSettings();
    // Runs the optimiser as a job from the window; its final error.
    double RunOptimizerJob(wxWindow* window, TvkPositionOptimizer& optimizer, bool initialize);
    // One optimisation with the optimiser the project chooses; the project counts as
    // optimised afterwards.
    static void OptimizeProject(TvkMultiLevelProgress* progress, TorxProject& project);
    // Whether the result was good enough to be written back. progress may be null.
    static bool RunOwnOptimizer(TvkMultiLevelProgress* progress, TorxProject& project, bool initialize);
    static void RunPanoToolsOptimizer(TorxProject& project, bool showScript, wxWindow* window);
    // Levels the panorama by its horizontal and vertical line control points, the anchor
    // (when not negative) keeping its yaw; with an undo handler one step is recorded there.
    static void LevelWithLineControlPoints(TorxProject& project, int anchor, bool allowPitch, bool allowRoll,
                                           TbqUndoHandler* undoHandler);

    // Control-point generation between the listed images (all for an empty list) from the
    // collection's sources, loaded first; preAlign also aligns them, and preAligned tells
    // whether the generator kept that alignment. The project's flags record the run; a failure
    // leaves them as they were. progress may be null.
    static void GenerateControlPoints(TvkMultiLevelProgress* progress, TorxProject& project,
                                      TorxProjectBitmapCollection& bitmaps, bool preAlign,
                                      const std::vector<int>& images, bool& preAligned, int numPerPair,
                                      int numPerProject, int numThreads);
    // The same on the data unit's project and collection with the generator's options.
    void GenerateControlPointsWithSettings(TvkMultiLevelProgress* progress, bool preAlign,
                                           const std::vector<int>& images, bool& preAligned);

    // Fits exposure, white balance, flare, vignetting and the camera curve as the project's
    // photometric modes ask, from samples of the collection's sources (loaded first), and
    // writes the results into the project. The caller holds no lock of the project. collect
    // replaces the sampling (800 base samples, 10 per image) when given.
    static void OptimizeExposure(TorxProject& project, TorxProjectBitmapCollection& bitmaps,
                                 TvkMultiLevelProgress* progress, const TorxSampleCollector& collect = {});

    // Image commands handing work to outside code. Corrects the listed images through the
    // Panorama Tools library, each result shown for approval and saved as a numbered copy that
    // the image then uses, or over its source file; no undo step. Cancel throws TvkAbort with
    // the images done so far kept.
    void CorrectImages(wxWindow* window, const std::vector<int>& imageIndices);
    // Runs AutoPano on the listed images of a copy of the project and takes the copy, with one
    // undo step, when it found new control points; a failure or Cancel changes nothing.
    void RunAutopano(wxWindow* window, const std::vector<int>& imageIndices);
    // The runner of the AutoPano command while its job runs, else null.
    TorxAutoPanoRunner* GetAutoPanoRunner() { return m_AutoPanoRunner.get(); }

    // The align command. Asks whether to go on when the source images do not look alike: one
    // warning at most, Cancel throws TvkAbort.
    void CheckSourceImageSizes();
    // AlignProject on the project with the generator's options, then one undo step; Cancel or
    // a failure leaves the project and the history as they were.
    void AlignImages(wxWindow* window);

private:
    // The stitch job in the progress window's form: the data unit and its arguments.
    static void RunStitchJob(void* context, TvkMultiLevelProgress* progress, void* argument);
    void ProbePano12Library();
    void MarkModified();
    void AttachBitmapCollection();
    // Copies the content into the project and makes it the saved state named path.
    void ReplaceProject(TorxProject& content, const wxString& path, bool addToRecentList);
    void SetProjectFileName(const wxString& path);
    wxString GetRecentListKey() const;
    // Undo step of an image list command.
    void AddUndoStep(const char* label);
    // Offers the other files of the single path's series and appends those accepted.
    void OfferRelatedImages(std::vector<wxString>& paths);
    // The first image of a new project holds float linear data: true HDR.
    void EnableHdrForFloatImage();

    bool m_BatchMode;
    TorxDataUnitServices m_Services;
    std::unique_ptr<TorxProject> m_Project;
    TorxControlPointSelection m_ControlPointSelection;
    TorxCallbackList m_ProjectStateCallbacks;
    TorxCallbackList m_RecentFilesCallbacks;
    std::unique_ptr<TbqConfig> m_Config;
    std::unique_ptr<TbqConfig> m_AllUsersConfig;
    wxString m_ProjectFileName;
    bool m_Modified = false;
    std::vector<wxString> m_RecentFiles;
    std::vector<wxString> m_TemplateFiles;
    TorxCallbackList m_UndoStateCallbacks;
    TbqUndoHandler m_UndoHandler;
    double m_Pano12MaxFisheyeFov = -1;
    bool m_Pano12Available = false;
    TorxProjectBitmapCollection m_Bitmaps;
    std::unique_ptr<TorxAutoPanoRunner> m_AutoPanoRunner;
    // Listens to the project and the collection: declared after both, so that it goes first.
    std::unique_ptr<TorxProjectStats> m_Stats;
    std::unique_ptr<wxMenu> m_ControlPointPopupMenu;
    std::unique_ptr<wxMenu> m_ImageParamsPopupMenu;
};
