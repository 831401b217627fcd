// The pixel-data record that every handle of one image shares: size, format, tiles, file properties, lock and rows.
#include "TvkMemBitmapData.h"

#include "TvkVMArray.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <atomic>

namespace
{
std::atomic<TvkVirtualMemoryManagerV2*> g_BitmapMemoryManager{nullptr};
}

void SetBitmapMemoryManager(TvkVirtualMemoryManagerV2* manager)
{
    g_BitmapMemoryManager = manager;
}

TvkVirtualMemoryManagerV2& GetBitmapMemoryManager()
{
    TvkVirtualMemoryManagerV2* manager = g_BitmapMemoryManager.load();
    return manager ? *manager : TvkVirtualMemoryManagerV2::Global();
}

TvkMemBitmapData::TvkMemBitmapData() : m_Manager(GetBitmapMemoryManager())
{
    m_Manager.CreateArray(m_VMArray);
}

TvkMemBitmapData::~TvkMemBitmapData()
{
    try
    {
        m_Manager.UnregisterArray(m_VMArray);
    }
    catch (...)
    {
        // A destructor must not throw; the array goes with its last reference anyway.
    }
}
