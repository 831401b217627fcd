// How the optimiser results dialog rates a result: seven levels, each a word and a colour.
#pragma once

#include <wx/string.h>

class TorxProject;

struct TorxOptimizerRating
{
    // 0 best .. 6 worst.
    int level;
    wxString word;
    // HTML colour, "#rrggbb".
    const char* colour;
};

// The level of a measured value: below 0.4 gives 0, below 2 gives 1, below 6 gives 2, below
// 10 gives 3, below 20 gives 4, below 100 gives 5, anything else (NaN included) 6.
TorxOptimizerRating RateOptimizerResult(double value);
// The word as HTML text in a font element of its colour.
wxString FormatOptimizerRating(const TorxOptimizerRating& rating);
// The measured value of an optimised project: the mean distance of its active control points
// whose distance is known, 0 when there is none. The project is read under its read lock.
double MeasureOptimizerResult(TorxProject& project);
