// The one owner of the open project and the executor of every command: so far its option
// stores, the user's folders and the options it hands to long-lived components.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqSystemUtilities.h"
#include "TorxProject.h"
#include "TvkVirtualMemoryManagerV2.h"

TorxDataUnitServices TorxDataUnitServices::System()
{
    TorxDataUnitServices services;
    services.memoryManager = &TvkVirtualMemoryManagerV2::Global();
    services.totalPhysicalMemory = GetTotalPhysicalMemory;
    services.totalVirtualMemory = GetTotalVirtualMemory;
    services.restrictProcessAffinity = RestrictProcessAffinity;
    return services;
}

TorxDataUnit::TorxDataUnit(bool batchMode, TorxDataUnitServices services)
    : m_BatchMode(batchMode), m_Services(std::move(services)),
      m_Config(std::make_unique<TbqConfig>("Orvex", false, true)),
      m_AllUsersConfig(std::make_unique<TbqConfig>("Orvex", true, true))
{
    ApplyTempFolderOption();
    ReadOptions();
    m_Project = std::make_unique<TorxProject>(true);
    CreateUserFolders();
    SetupUserFiles();
    ApplyPerformanceOptions();
}

TorxDataUnit::~TorxDataUnit() = default;
