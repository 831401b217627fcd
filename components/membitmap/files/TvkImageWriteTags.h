// The directory entries that the TIFF and JPEG writers both take from the bitmap's file properties.
#pragma once

#include <wx/string.h>

#include <cstdint>

class TvkEXIFIFD;
class TvkMemBitmap;

// Whole dots per inch of at least 1 and at most 2^32 - 1; anything not finite gives 1.
std::uint32_t ResolutionValue(double dpi);
// The tag as a RATIONAL of ResolutionValue (dpi) over 1.
void AddResolutionEntry(TvkEXIFIFD& directory, int tag, double dpi);
// The bitmap's Software text, else the process-wide creator name, else "Larkmoor".
wxString SoftwareText(const TvkMemBitmap& bitmap);
