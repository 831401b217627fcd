// The image probe's answer for raw camera files, from the shooting information dcraw reports.
#pragma once

#include <wx/string.h>

struct TorxImageMetadata;

// Fills the outputs that are given (null pointers are allowed) and returns true when dcraw
// reports an output size; false, with nothing stored, when it reports none. dcraw's
// failures throw.
bool ProbeRawImageFile(const wxString& path, int* width, int* height, TorxImageMetadata* metadata);
