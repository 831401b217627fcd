// The labels of the generate and AutoPano items of the Control points menu, which name what
// they will work on: all images, the two selected ones, or the selection.
#pragma once

#include <wx/string.h>

#include <vector>

struct TorxGenerateLabels
{
    wxString generateAll;       // 10032
    wxString generateSelected;  // 10393
    wxString autopanoAll;       // 10186
    wxString autopanoSelected;  // 10395
};

// Translated; the generate items carry their accelerators.
TorxGenerateLabels MakeGenerateLabels(const std::vector<int>& selectedImages);
