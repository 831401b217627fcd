/*
 * Maps between entry and type purely by position, so both lookups must be given the list that was
 * offered for the same sameImage.
 */
#include "TorxControlPointTypes.h"

#include <algorithm>

std::vector<int> OfferedControlPointTypes(const std::vector<int>& typesInUse, bool sameImage)
{
    // In one image {0, 1, 2, 3} becomes {1, 2, 3}: entry 0 then means type 1.
    if (sameImage && !typesInUse.empty())
        return std::vector<int>(typesInUse.begin() + 1, typesInUse.end());
    return typesInUse;
}

int TypeOfEntry(const std::vector<int>& offered, int entry, bool sameImage)
{
    if (entry < 0 || entry >= int(offered.size()))
        return sameImage ? 1 : 0;
    return offered[entry];
}

int EntryOfType(const std::vector<int>& offered, int type)
{
    const auto found = std::find(offered.begin(), offered.end(), type);
    return found == offered.end() ? 0 : int(found - offered.begin());
}
