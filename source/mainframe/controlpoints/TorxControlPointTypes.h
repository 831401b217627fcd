// The control-point type choice of the page: which types it offers and which entry stands for
// which type. Between two ends in one image a normal point makes no sense, so the choice then
// leaves type 0 out.
#pragma once

#include <vector>

// The statistics' types in use (0, 1, 2, the line groups in use, the next new line group),
// without its first entry when both views show one image.
std::vector<int> OfferedControlPointTypes(const std::vector<int>& typesInUse, bool sameImage);
// The type of an entry of the offered list; for no valid entry 0, or 1 in one image.
int TypeOfEntry(const std::vector<int>& offered, int entry, bool sameImage);
// The entry that stands for the type; 0 for a type not offered.
int EntryOfType(const std::vector<int>& offered, int type);
