// The directory entries that the TIFF and JPEG writers both take from the bitmap's file properties.
#include "TvkImageWriteTags.h"

#include "TvkEXIFIFD.h"
#include "TvkEXIFStreamIO.h"
#include "TvkExifWriteInfo.h"
#include "TvkMemBitmap.h"

#include <cmath>

std::uint32_t ResolutionValue(double dpi)
{
    if (!std::isfinite(dpi) || dpi < 1.0)
        return 1;
    return dpi >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(dpi);
}

void AddResolutionEntry(TvkEXIFIFD& directory, int tag, double dpi)
{
    TvkEXIFEntry entry(&directory, tag, kExifRational, 1);
    entry.SetRational(0, static_cast<std::int32_t>(ResolutionValue(dpi)), 1);
    directory.AddEntry(std::move(entry));
}

wxString SoftwareText(const TvkMemBitmap& bitmap)
{
    wxString text = bitmap.GetSoftwareText();
    if (text.empty())
        text = GetSoftwareName();
    return text.empty() ? wxString("Larkmoor") : text;
}
