// The bracketed rowA example: every rowA shot taken three times, its stored values halved,
// kept and doubled as a camera's exposure bracket would give them, with the exposure times
// in their EXIF data.
#pragma once

#include "RowAExample.h"

#include <wx/string.h>

#include <vector>

namespace rowa
{
// One exposure of every bracketed set.
struct Bracket
{
    // Appended to the shot's name before its extension.
    const char* suffix;
    // The factor the stored values are multiplied by (clipped at full scale).
    double factor;
    // Seconds, written as the EXIF exposure time.
    double exposureTime;
};

// The three exposures of a set, darkest first: x0.5 at 1/500 s, x1 at 1/250 s, x2 at 1/125 s.
const std::vector<Bracket>& Brackets();

// Writes the shots of truthFolder's truth.txt bracketed into folder (both with their trailing
// slash), width pixels wide (the height at the shots' aspect), as JPEG files with the exposure
// time, the camera and the focal length of rowA's shots in their EXIF data; the shots of a set
// follow each other in the order of Brackets(), the sets in the truth's order. Writes their
// truth, each exposure factor the shot's own times its bracket's, as folder's truth.txt and
// returns it. Throws the reader's, the writer's or ReadTruth's TvkException.
std::vector<Shot> WriteBracketedShots(const wxString& truthFolder, const wxString& folder, int width);
}
