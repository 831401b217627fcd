// The one owner of the open project and the executor of every command: how it is built and
// torn down, its notifications, the modified flag and the undo snapshots.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqMessageBoxes.h"
#include "TbqPano12Library.h"
#include "TbqSystemUtilities.h"
#include "TorxAutoPanoRunner.h"
#include "TorxProject.h"
#include "TorxProjectStats.h"
#include "TorxShowHelpPage.h"
#include "TvkException.h"
#include "TvkTranslation.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <wx/filename.h>
#include <wx/menu.h>

#include <optional>

TorxDataUnitServices TorxDataUnitServices::System()
{
    TorxDataUnitServices services;
    services.memoryManager = &TvkVirtualMemoryManagerV2::Global();
    services.totalPhysicalMemory = GetTotalPhysicalMemory;
    services.totalVirtualMemory = GetTotalVirtualMemory;
    services.restrictProcessAffinity = RestrictProcessAffinity;
    services.pano12Library = kPano12LibraryName;
    services.statisticsPause = PauseBetweenStatsPasses;
    return services;
}

TorxDataUnit::TorxDataUnit(bool batchMode, TorxDataUnitServices services)
    : m_BatchMode(batchMode), m_Services(std::move(services)),
      m_Config(std::make_unique<TbqConfig>("Orvex", false, true)),
      m_AllUsersConfig(std::make_unique<TbqConfig>("Orvex", true, true))
{
    m_UndoHandler.SetObserver(this);
    ApplyTempFolderOption();
    ReadOptions();
    // After the defaults are registered: the version check is an option whose default is on.
    ProbePano12Library();
    m_Modified = false;
    m_Project = std::make_unique<TorxProject>(true);
    m_Project->AddStructureListener(this, OnProjectChanged);
    m_Project->AddListener(nullptr, OnProjectValueChanged, this);
    CreateUserFolders();
    SetupUserFiles();
    NewProject(true, false);
    LoadRecentLists();
    ApplyPerformanceOptions();
    AttachBitmapCollection();
    m_Stats = std::make_unique<TorxProjectStats>(*m_Project, m_Bitmaps, m_Services.statisticsPause);
}

TorxDataUnit::~TorxDataUnit()
{
    // The menus act on the project and its statistics, so they go before either.
    m_ControlPointPopupMenu.reset();
    m_ImageParamsPopupMenu.reset();
    m_Bitmaps.Detach();
    if (m_Stats)
        m_Stats->Stop();
    m_Stats.reset();
    m_Bitmaps.RemoveObserver(this, OnBitmapCollectionChanged);
    if (m_Project)
    {
        m_Project->RemoveStructureListener(this, OnProjectChanged);
        m_Project->RemoveListener(nullptr, OnProjectValueChanged, this);
    }
    m_Project.reset();
    m_Config.reset();
    m_AllUsersConfig.reset();
    // The undo history, destroyed after this, still deletes its snapshots through us.
}

void TorxDataUnit::ProbePano12Library()
{
    m_Pano12MaxFisheyeFov = -1;
    // One load answers whether the library is there and what it can do: a check of its own
    // would map the library, and relocate it, a second time.
    std::optional<TbqPano12Library> library;
    try
    {
        library.emplace(m_Services.pano12Library);
    }
    catch (const TvkException&)
    {
        m_Pano12Available = false;
        return;
    }
    m_Pano12Available = true;
    m_Pano12MaxFisheyeFov = library->GetMaxFFOV();
    if (m_Config->GetValue("CheckCompatiblePano12").AsBool())
    {
        try
        {
            library->CheckVersion();
        }
        catch (const TvkAbort&)
        {
            throw;
        }
        catch (const TvkException& error)
        {
            ShowWarningMessage(error.GetMessage());
        }
    }
    library->Unload();
}

void TorxDataUnit::AttachBitmapCollection()
{
    m_Bitmaps.AddObserver(this, OnBitmapCollectionChanged, true);
    m_Bitmaps.SetProject(m_Project.get());
    // Its workers would only wait for requests that never come.
    if (!m_BatchMode)
        m_Bitmaps.Start();
    m_Bitmaps.SetBitmapSize(TorxProjectBitmapCollection::Scaled, -1, 500, 500);
}

void TorxDataUnit::SetModified(bool modified)
{
    if (modified == m_Modified)
        return;
    m_Modified = modified;
    m_ProjectStateCallbacks.Notify(0);
}

void TorxDataUnit::MarkModified()
{
    SetModified(true);
}

int TorxDataUnit::GetImageCount()
{
    TbqReadLocker read(m_Project.get());
    return m_Project->GetImageCount();
}

wxString TorxDataUnit::GetTitleText()
{
    if (m_ProjectFileName.empty())
        return TranslateText(wxString::FromUTF8("未命名"));
    return wxFileName(m_ProjectFileName).GetFullName();
}

wxString TorxDataUnit::GetOutputFilePath()
{
    return m_Project->GetAbsoluteOutputFileName(m_ProjectFileName);
}

void TorxDataUnit::SetEditorPreviewSize(int width, int height)
{
    m_Bitmaps.SetBitmapSize(TorxProjectBitmapCollection::Warped, 0, width, height);
}

void TorxDataUnit::SetMainPreviewSize(int width, int height)
{
    m_Bitmaps.SetBitmapSize(TorxProjectBitmapCollection::Warped, 1, width, height);
}

void TorxDataUnit::SetThumbnailSize(int width, int height)
{
    m_Bitmaps.SetBitmapSize(TorxProjectBitmapCollection::Thumbnail, -1, width, height);
}

void TorxDataUnit::ClearControlPointSelectionQuiet()
{
    m_ControlPointSelection.selectionCallbacks.Notify(0);
    m_ControlPointSelection.selectedControlPoints.clear();
    m_ControlPointSelection.selectionCallbacks.Notify(1);
}

void TorxDataUnit::DeleteControlPoints(const std::set<int>& indices)
{
    ClearControlPointSelectionQuiet();
    m_Project->RemoveControlPoints(indices);
}

void TorxDataUnit::OnProjectValueChanged(void* dataUnit, const void* /*key*/)
{
    static_cast<TorxDataUnit*>(dataUnit)->MarkModified();
}

void TorxDataUnit::OnProjectChanged(void* dataUnit, int event, int /*a*/, int b)
{
    // The statistics write the exposure values they compute in the background; a project
    // is not unsaved because of them.
    if (event == 4)
    {
        const TorxImage probe(nullptr);
        if (b == probe.GetFieldId(&probe.statisticsValue) || b == probe.GetFieldId(&probe.statisticsValueSet))
            return;
    }
    static_cast<TorxDataUnit*>(dataUnit)->MarkModified();
}

TbqUndoSnapshot TorxDataUnit::CreateSnapshot(TbqUndoHandler* /*handler*/)
{
    auto snapshot = std::make_unique<TorxProject>(false);
    *snapshot = *m_Project;
    return snapshot.release();
}

void TorxDataUnit::RestoreSnapshot(TbqUndoHandler* /*handler*/, TbqUndoSnapshot snapshot)
{
    ClearControlPointSelectionQuiet();
    *m_Project = *static_cast<TorxProject*>(snapshot);
}

void TorxDataUnit::DeleteSnapshot(TbqUndoHandler* /*handler*/, TbqUndoSnapshot snapshot) noexcept
{
    delete static_cast<TorxProject*>(snapshot);
}

void TorxDataUnit::UndoStateChanged(TbqUndoHandler* /*handler*/) noexcept
{
    m_UndoStateCallbacks.Notify(0);
}

void TorxDataUnit::ShowHelpPage(const wxString& page)
{
    ::ShowHelpPage(page);
}

void TorxDataUnit::SetPopupMenus(std::unique_ptr<wxMenu> controlPointMenu, std::unique_ptr<wxMenu> imageParamsMenu)
{
    m_ControlPointPopupMenu = std::move(controlPointMenu);
    m_ImageParamsPopupMenu = std::move(imageParamsMenu);
}
