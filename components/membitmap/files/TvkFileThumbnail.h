// A small picture of an image file for lists of many files: the preview a raw file carries,
// else the EXIF thumbnail, else the whole image, shrunk to fit a box.
#pragma once

#include <wx/string.h>

class TvkMemBitmap;
class TvkMultiLevelProgress;

// Fills thumbnail with the file's picture fitted into boxWidth x boxHeight (never enlarged,
// in the source's pixel format, by block averaging). A file that cannot be read, or whose
// EXIF thumbnail and image both fail, leaves thumbnail empty; only a cancellation through
// progress (which may be null) passes as TvkAbort.
void MakeFileThumbnail(const wxString& fileName, int boxWidth, int boxHeight, TvkMultiLevelProgress* progress,
                       TvkMemBitmap& thumbnail);
