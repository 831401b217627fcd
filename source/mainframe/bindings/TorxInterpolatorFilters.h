// The interpolators the Panorama Tools library offers, for the choice of its stitching routes.
#pragma once

#include <wx/string.h>

#include <vector>

class TbqodChoiceLink;
class TorxDataUnit;
class wxChoice;

struct TorxInterpolatorFilter
{
    // The library's number of the filter.
    int index = 0;
    wxString name;
};

// The library's named filters in its order; empty when the library cannot be used. The library
// is unloaded again before this returns.
std::vector<TorxInterpolatorFilter> ReadInterpolatorFilters(TorxDataUnit& dataUnit);
// When the names differ from the choice's items, the choice gets them; the link gets the
// indexes as item values. No filters leave both as they are.
void ApplyInterpolatorFilters(wxChoice& choice, TbqodChoiceLink& link, const std::vector<TorxInterpolatorFilter>& filters);
