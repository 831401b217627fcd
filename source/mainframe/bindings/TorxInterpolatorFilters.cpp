// The interpolators of the Panorama Tools library, asked by its feature queries.
#include "TorxInterpolatorFilters.h"

#include "TbqPano12Library.h"
#include "TbqodChoiceLink.h"
#include "TorxDataUnit.h"

#include <wx/choice.h>

std::vector<TorxInterpolatorFilter> ReadInterpolatorFilters(TorxDataUnit& dataUnit)
{
    std::vector<TorxInterpolatorFilter> filters;
    if (!dataUnit.IsPano12Available())
        return filters;
    // The library object unloads it when it goes, whatever passes.
    TbqPano12Library library(dataUnit.GetPano12LibraryFile());
    int count = 0;
    if (!library.QueryFeatureInt("NumFilter", count))
        return filters;
    for (int i = 0; i < count; ++i)
    {
        const wxString name = library.QueryFeatureString(wxString::Format("FilterName%d", i));
        if (!name.empty())
            filters.push_back({i, name});
    }
    return filters;
}

void ApplyInterpolatorFilters(wxChoice& choice, TbqodChoiceLink& link, const std::vector<TorxInterpolatorFilter>& filters)
{
    if (filters.empty())
        return;
    wxArrayString names;
    std::vector<int> values;
    for (const TorxInterpolatorFilter& filter : filters)
    {
        names.push_back(filter.name);
        values.push_back(filter.index);
    }
    if (names != choice.GetStrings())
        choice.Set(names);
    link.SetChoiceValues(values);
}
