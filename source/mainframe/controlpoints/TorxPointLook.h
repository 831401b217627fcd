// How the control-point views draw the points of the shown pair: the shape tells the type, the
// colour cycles with the row so that neighbouring points differ.
#pragma once

#include <wx/colour.h>

// 0 normal -> 0, 1 vertical line -> 2, 2 horizontal line -> 1, line groups -> 3.
int PointShapeOfType(int type);
// Entry row mod 15 of the colour cycle.
wxColour PointColourOfRow(int row);
// The shape of the pending point: a mark without a label.
inline constexpr int kPendingPointShape = 4;
