// What the program works out from the computer it runs on: the diagnostic text for support
// requests, the memory figures, and the automatic defaults of the performance options.
#pragma once

#include "MemoryStatus.h"
#include "ProcessorFeatures.h"
#include "TbqSystemUtilities.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>

class TorxDataUnit;

// The kernel's name for the machine (uname), empty when it cannot be read.
std::string GetKernelMachineName();

// Where the texts below read the computer from. As constructed, the computer itself; tests
// put fixtures in place of any of them.
struct TorxMachineReaders
{
    std::function<platform::CpuidLeaf(unsigned leaf)> cpuid = platform::ReadCpuidLeaf;
    std::function<std::string()> kernelMachine = GetKernelMachineName;
    std::function<platform::SystemMemory()> systemMemory = platform::ReadSystemMemory;
    std::function<platform::ProcessMemory()> processMemory = platform::ReadProcessMemory;
    std::function<std::uint64_t()> totalPhysicalMemory = GetTotalPhysicalMemory;
    std::function<std::uint64_t()> totalVirtualMemory = GetTotalVirtualMemory;
};

// The text a user copies into a support request: processor identification, platform,
// processors, memory, whether default project settings exist, and every stored option of
// the data unit's two stores. Never fails: what cannot be read shows as 0.
wxString GetSystemInfoText(TorxDataUnit& unit, const TorxMachineReaders& readers = {});

// The machine's and the process's memory figures, in two blocks. Never fails.
wxString GetMemoryStatusText(const TorxMachineReaders& readers = {});

// The program's build ("x86_64"), or with ofTheSystem the kernel's machine, which is the
// build's when the kernel does not say.
wxString GetPlatformName(bool ofTheSystem, const TorxMachineReaders& readers = {});

// Whether a 32-bit program runs on a 64-bit system through a translation layer: never here.
bool IsWow64();

// The automatic value of the MaxRamPercentage option, in percent of physical memory
// (0..100): the larger of 35 % of physical memory and physical memory less 2.5 GiB, at
// most 70 % of the address space. No physical memory known gives 0.
int GetDefaultMaxRamPercentage(std::uint64_t physicalBytes, std::uint64_t virtualBytes);
// The same for this process's memory and address space.
int GetDefaultMaxRamPercentage();

// The automatic number of simultaneous disk accesses: the processors, 1 or 2.
int GetDefaultMaxDiskConcurrency();
