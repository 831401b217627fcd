// What the program works out from the computer it runs on: the automatic memory allowance.
#pragma once

#include <cstdint>

// The automatic value of the MaxRamPercentage option, in percent of physical memory
// (0..100): the larger of 35 % of physical memory and physical memory less 2.5 GiB, at
// most 70 % of the address space. No physical memory known gives 0.
int GetDefaultMaxRamPercentage(std::uint64_t physicalBytes, std::uint64_t virtualBytes);
// The same for this process's memory and address space.
int GetDefaultMaxRamPercentage();
