// The interpolators of the Panorama Tools library, asked by its feature queries.
#include "TorxInterpolatorFilters.h"

#include "TbqPano12Library.h"
#include "TbqodChoiceLink.h"
#include "TorxDataUnit.h"
#include "TvkException.h"

#include <wx/choice.h>

#include <algorithm>
#include <optional>

namespace
{
const wxString kFilterNamePrefix = wxT("FilterName");

// The numbers below count of the filter names the library lists, ascending. Its own list
// bounds the questions, however large a count it gives.
std::vector<int> ListedFilterNumbers(TbqPano12Library& library, int count)
{
    std::vector<wxString> features;
    std::vector<int> numbers;
    if (!library.GetFeatureList(features))
        return numbers;
    for (const wxString& feature : features)
    {
        wxString digits;
        long number = -1;
        // Only the names asked as "FilterName" and the number in decimal, no leading zeros.
        if (feature.StartsWith(kFilterNamePrefix, &digits) && digits.ToLong(&number) && number >= 0 &&
            number < count && wxString::Format("%ld", number) == digits)
            numbers.push_back(static_cast<int>(number));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}
} // namespace

std::vector<TorxInterpolatorFilter> ReadInterpolatorFilters(TorxDataUnit& dataUnit)
{
    std::vector<TorxInterpolatorFilter> filters;
    if (!dataUnit.IsPano12Available())
        return filters;
    // The library object unloads it when it goes, whatever passes. A library that loaded at
    // start-up but no longer does leaves the choice its own items.
    std::optional<TbqPano12Library> library;
    try
    {
        library.emplace(dataUnit.GetPano12LibraryFile());
    }
    catch (const TvkException&)
    {
        return filters;
    }
    int count = 0;
    if (!library->QueryFeatureInt("NumFilter", count) || count <= 0)
        return filters;
    for (const int i : ListedFilterNumbers(*library, count))
    {
        const wxString name = library->QueryFeatureString(kFilterNamePrefix + wxString::Format("%d", i));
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
