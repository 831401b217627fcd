// Dotted version texts a.b.c.d and their 64-bit value of 16 bits per part: one parser for the
// whole program, kept with the file version records.
#pragma once

#include "TbqFileVersionInfo.h"
