// The capture time of an image file and the other photographs of the same series.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

// Milliseconds: the EXIF capture date as wall-clock time when useExif is set (-1 when the
// file has none), else the file's modification time (0 when it cannot be read).
std::int64_t GetFileTime(const wxString& path, bool useExif);

// Appends the files of the image's folder with its extension taken in one run with it:
// consecutive capture times at most gapSeconds apart. The later files come first in
// ascending time, then the earlier ones in descending time. A file whose time cannot be read
// (-1 or 0) is left out; when that is the image itself nothing is found. Failures end the
// search quietly, keeping what was appended.
void FindRelatedImages(const wxString& imagePath, std::vector<wxString>& related, int gapSeconds, bool useExif);
