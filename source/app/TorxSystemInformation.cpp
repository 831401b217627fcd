// What the program works out from the computer it runs on: the automatic memory allowance.
#include "TorxSystemInformation.h"

#include "TbqSystemUtilities.h"
#include "TvkRounding.h"

#include <algorithm>

namespace
{
// What the rest of the system keeps when physical memory is plentiful.
constexpr double kLeftToTheSystem = 2684354560.0; // 2.5 GiB
constexpr double kSmallestShare = 0.35;
constexpr double kAddressSpaceShare = 0.7;
}

int GetDefaultMaxRamPercentage(std::uint64_t physicalBytes, std::uint64_t virtualBytes)
{
    if (physicalBytes == 0)
        return 0;
    const double physical = static_cast<double>(physicalBytes);
    double allowance = std::max(kSmallestShare * physical, physical - kLeftToTheSystem);
    allowance = std::min(allowance, kAddressSpaceShare * static_cast<double>(virtualBytes));
    return std::clamp(RoundToInt(100.0 * allowance / physical), 0, 100);
}

int GetDefaultMaxRamPercentage()
{
    return GetDefaultMaxRamPercentage(GetTotalPhysicalMemory(), GetTotalVirtualMemory());
}
