// The one owner of the open project and the executor of every command: so far its option
// stores, the user's folders and the options it hands to long-lived components.
#pragma once

#include "TorxProjectBitmapCollection.h"

#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TbqConfig;
class TorxProject;
struct TbqPanoramaToolsBridge;
struct TbqStitcherSettings;
struct TbqViewerApps;
class TvkVirtualMemoryManagerV2;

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

    static TorxDataUnitServices System();
};

class TorxDataUnit : public wxEvtHandler
{
public:
    // batchMode: started as batch stitcher or as console stitcher without windows. Reads
    // the options, registers their defaults, sets up the user's folders and applies the
    // options; a failure on the way passes on to start-up.
    explicit TorxDataUnit(bool batchMode, TorxDataUnitServices services = TorxDataUnitServices::System());
    ~TorxDataUnit() override;
    TorxDataUnit(const TorxDataUnit&) = delete;
    TorxDataUnit& operator=(const TorxDataUnit&) = delete;

    bool IsBatchMode() const { return m_BatchMode; }
    // The user's options, "配置.xml" in the user data folder.
    TbqConfig& GetConfig() { return *m_Config; }
    // The same file in the all-users configuration folder; read, never created.
    TbqConfig& GetAllUsersConfig() { return *m_AllUsersConfig; }
    TorxProjectBitmapCollection& GetBitmaps() { return m_Bitmaps; }
    // The one project: never replaced, new and opened projects are copied into it.
    TorxProject& GetProject() { return *m_Project; }
    // Full path of the project file; empty for a project never saved.
    const wxString& GetProjectFileName() const { return m_ProjectFileName; }
    // The project has changes that are not saved.
    bool IsModified() const { return m_Modified; }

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

    // The stitch command.
    // Fills the programs and blend options of the Panorama Tools route from the options.
    void ConfigurePanoToolsStitcher(TbqPanoramaToolsBridge& bridge);

private:
    bool m_BatchMode;
    TorxDataUnitServices m_Services;
    std::unique_ptr<TbqConfig> m_Config;
    std::unique_ptr<TbqConfig> m_AllUsersConfig;
    std::unique_ptr<TorxProject> m_Project;
    wxString m_ProjectFileName;
    bool m_Modified = false;
    TorxProjectBitmapCollection m_Bitmaps;
};
