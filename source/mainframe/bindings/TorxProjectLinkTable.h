// The main window's table of control links: which page control shows which project field, of
// which kind and within which limits.
#pragma once

#include "TbqodControlLinkList.h"

#include <vector>

class TorxProject;

// The 84 rows, in the order the links are made.
std::vector<TbqodControlTableEntry> ProjectLinkTable(TorxProject& project);
