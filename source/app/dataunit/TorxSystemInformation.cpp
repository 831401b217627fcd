// What the program works out from the computer it runs on: the diagnostic text for support
// requests, the memory figures, and the automatic defaults of the performance options.
#include "TorxSystemInformation.h"

#include "TbqConfig.h"
#include "TbqSimdSwitch.h"
#include "TorxDataUnit.h"
#include "TorxProjectFiles.h"
#include "TvkRounding.h"
#include "TvkThreadPool.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstring>

namespace
{
// What the rest of the system keeps when physical memory is plentiful.
constexpr double kLeftToTheSystem = 2684354560.0; // 2.5 GiB
constexpr double kSmallestShare = 0.35;
constexpr double kAddressSpaceShare = 0.7;

#if defined(__x86_64__)
constexpr const char* kBuildMachine = "x86_64";
#else
#error "The processor identification is read the x86-64 way"
#endif

constexpr unsigned kFirstExtendedLeaf = 0x80000000u;
// A processor reporting this many leaves or more in a range reports nonsense; only the
// range's first leaf is listed then, so that the text stays short and the loop ends.
constexpr unsigned kUntrustedLeafCount = 0x80;

double Megabytes(std::uint64_t bytes)
{
    return static_cast<double>(bytes) / 1048576.0;
}

std::uint64_t WholeMegabytes(std::uint64_t bytes)
{
    return bytes >> 20;
}

std::uint64_t Difference(std::uint64_t larger, std::uint64_t smaller)
{
    return larger > smaller ? larger - smaller : 0;
}

// The twelve vendor characters of leaf 0: EBX, EDX, ECX, each low byte first.
wxString VendorText(const platform::CpuidLeaf& leaf0)
{
    char bytes[13] = {};
    std::memcpy(bytes, &leaf0.ebx, 4);
    std::memcpy(bytes + 4, &leaf0.edx, 4);
    std::memcpy(bytes + 8, &leaf0.ecx, 4);
    return wxString(bytes, wxConvISO8859_1);
}

// One line per leaf of a range, from its first to the highest its first leaf reports.
void AppendLeaves(wxString& text, unsigned first, const TorxMachineReaders& readers)
{
    const platform::CpuidLeaf head = readers.cpuid(first);
    if (head.eax < first)
        return;
    const unsigned highest = head.eax - first >= kUntrustedLeafCount ? first : head.eax;
    for (unsigned leaf = first;; ++leaf)
    {
        const platform::CpuidLeaf r = leaf == first ? head : readers.cpuid(leaf);
        text += wxString::Format("0x%08x: 0x%08x 0x%08x 0x%08x 0x%08x\n", leaf, r.eax, r.ebx, r.ecx, r.edx);
        if (leaf == highest)
            return;
    }
}

wxString ProcessorText(const TorxMachineReaders& readers)
{
    wxString text = "CPU: " + VendorText(readers.cpuid(0)) + "\n\nCPUInfo:\n";
    AppendLeaves(text, 0, readers);
    // The extended leaves are listed only for processors with bit 0 of leaf 1's ECX.
    if ((readers.cpuid(1).ecx & 1) != 0)
        AppendLeaves(text, kFirstExtendedLeaf, readers);
    return text;
}

void AppendStore(wxString& text, TbqConfig& store)
{
    TbqConfigValues values;
    store.GetAllValues(values);
    for (const auto& [key, value] : values)
        text += wxString::Format("%s: %s\n", key, value.ToString());
}
}

std::string GetKernelMachineName()
{
    utsname names{};
    if (uname(&names) != 0)
        return std::string();
    return std::string(names.machine, strnlen(names.machine, sizeof names.machine));
}

wxString GetSystemInfoText(TorxDataUnit& unit, const TorxMachineReaders& readers)
{
    wxString text = ProcessorText(readers);
    text += UseSSE2() ? "\nSSE2: Yes\n" : "\nSSE2: No\n";
    text += wxString::Format("Platform: %s/%s\n", GetPlatformName(false, readers), GetPlatformName(true, readers));
    text += wxString::Format("Number of CPUs: %d\n", GetNumberOfProcessors());
    text += wxString::Format("Physical memory: %llu MB\nVirtual memory: %llu MB\n",
                             static_cast<unsigned long long>(WholeMegabytes(readers.totalPhysicalMemory())),
                             static_cast<unsigned long long>(WholeMegabytes(readers.totalVirtualMemory())));
    text += "MemoryStatus:\n" + GetMemoryStatusText(readers);
    text += DefaultProjectSettingsExist() ? "Has default project: Yes\n" : "Has default project: No\n";
    text += "\nConfig:\n";
    AppendStore(text, unit.GetConfig());
    text += "\nGlobal Config:\n";
    AppendStore(text, unit.GetAllUsersConfig());
    return text;
}

wxString GetMemoryStatusText(const TorxMachineReaders& readers)
{
    const platform::SystemMemory system = readers.systemMemory();
    const platform::ProcessMemory process = readers.processMemory();
    const std::uint64_t totalVirtual = readers.totalVirtualMemory();
    // A figure read wrong must not show a load below 0 %.
    const double load = system.memTotal == 0
                            ? 0.0
                            : 100.0 * (1.0 - static_cast<double>(std::min(system.memAvailable, system.memTotal)) /
                                                 static_cast<double>(system.memTotal));
    const std::uint64_t availablePhysical = std::min(system.memAvailable, system.cgroupRoom.value_or(UINT64_MAX));
    wxString text = wxString::Format(
        "MemoryLoad: %g\nTotalPhys: %g MB\nAvailPhys: %g MB\nTotalPageFile: %g MB\nAvailPageFile: %g MB\n"
        "TotalVirtual: %g MB\nAvailVirtual: %g MB\n",
        load, Megabytes(readers.totalPhysicalMemory()), Megabytes(availablePhysical),
        Megabytes(platform::SaturatingSum(system.memTotal, system.swapTotal)),
        Megabytes(platform::SaturatingSum(system.memAvailable, system.swapFree)),
        Megabytes(totalVirtual), Megabytes(Difference(totalVirtual, process.vmSize)));
    // Linux keeps no pool quotas per process: those two lines stay 0.
    text += wxString::Format(
        "PageFaultCount: %llu\nWorkingSetSize: %g MB (peak %g MB)\nQuotaPagedPoolUsage: %g MB (peak %g MB)\n"
        "QuotaNonPagedPoolUsage: %g MB (peak %g MB)\nPagefileUsage: %g MB (peak %g MB)\nPrivateUsage: %g MB\n",
        static_cast<unsigned long long>(platform::SaturatingSum(process.minorFaults, process.majorFaults)),
        Megabytes(process.vmRSS),
        Megabytes(process.vmHWM), 0.0, 0.0, 0.0, 0.0, Megabytes(process.vmSize), Megabytes(process.vmPeak),
        Megabytes(platform::SaturatingSum(process.rssAnon, process.vmSwap)));
    return text;
}

wxString GetPlatformName(bool ofTheSystem, const TorxMachineReaders& readers)
{
    if (!ofTheSystem)
        return kBuildMachine;
    const std::string machine = readers.kernelMachine();
    return machine.empty() ? wxString(kBuildMachine) : wxString::FromUTF8(machine);
}

bool IsWow64()
{
    return false;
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

int GetDefaultMaxDiskConcurrency()
{
    return std::clamp(GetNumberOfProcessors(), 1, 2);
}
