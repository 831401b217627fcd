/*
 * Turns a point's type into a shape number and its row into a colour, both by fixed tables.
 */
#include "TorxPointLook.h"

namespace
{
constexpr unsigned long kColourCycle[] = {0x00FFFF, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x808080,
                                          0x008000, 0x00FF00, 0xC0C0C0, 0x800000, 0x000080,
                                          0x808000, 0x800080, 0xFF0000, 0xC0C0C0, 0x008080};
} // namespace

int PointShapeOfType(int type)
{
    switch (type)
    {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 3;
    }
}

wxColour PointColourOfRow(int row)
{
    // The 15 must match the length of the table, and row must not be negative. Row 31 takes entry
    // 1.
    const unsigned long rgb = kColourCycle[row % 15];
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
