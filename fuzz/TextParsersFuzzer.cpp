// Drives every text parser of the number and text conversions with arbitrary input.
#include "TbqNumberText.h"
#include "TbqStringSplitting.h"
#include "TbqWebEncoding.h"
#include "TvkException.h"

#include <cstddef>
#include <cstdint>

namespace
{
template <class Parse>
void IgnoringRejection(Parse parse)
{
    // Each parser gets its own guard, so a rejection by one does not keep the next from running.
    // Any other exception type escapes and ends the run.
    try
    {
        parse();
    }
    catch (const TvkException&)
    {
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);

    IgnoringRejection([&] { StringToInt(text); });
    IgnoringRejection([&] { StringToDouble(text); });
    IgnoringRejection([&] { StringToBool(text); });
    std::set<int> ints;
    IgnoringRejection([&] { StringToIntSet(text, ints); });
    std::vector<double> doubles;
    IgnoringRejection([&] { StringToDoubleList(text, doubles); });

    // The calls from here on have no guard: even a TvkException from them counts as a failure.
    std::vector<wxString> pieces;
    SplitCommaList(text, pieces, true);
    SplitString(text, ';', pieces, false);
    SplitArguments(text, pieces);
    // Works on a copy because text is needed again below. The loop ends only if each call shortens
    // rest, so a call that removes nothing shows up as a hang.
    wxString rest = text;
    while (!rest.empty())
        SplitAtFirst(rest);
    size_t position = 0;
    while (position < text.length())
        ReadLine(text, position);

    std::map<wxString, wxString> query;
    ParseQueryString(text, query);
    UrlDecode(text);
    HtmlEscape(text);
    return 0;
}
