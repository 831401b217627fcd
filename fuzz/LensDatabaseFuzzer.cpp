// Drives the lens database's text reader with arbitrary input.
#include "TorxLensDatabase.h"
#include "TvkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    TorxLensDatabase database;
    database.Append().name = "kept";
    try
    {
        ParseLensDatabaseText(text, database);
    }
    catch (const TvkException&)
    {
        // All or nothing: a failed text adds no entry.
        if (database.GetCount() != 1)
            std::abort();
        return 0;
    }
    // What was read is written so that it reads back to the same text.
    const wxString written = FormatLensDatabaseText(database);
    TorxLensDatabase again;
    ParseLensDatabaseText(written, again);
    if (FormatLensDatabaseText(again) != written)
        std::abort();
    return 0;
}
