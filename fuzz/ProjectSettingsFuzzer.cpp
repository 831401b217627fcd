// Drives every text parser of the project's settings records and word tables with arbitrary input.
#include "TorxFileFormatParams.h"
#include "TorxFuseSettings.h"
#include "TorxOutputFileTypes.h"
#include "TorxProjectionTable.h"
#include "TorxToneMapSettings.h"
#include "TvkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// A parse ends in success or TvkException; a failed parse of a record that commits only on
// success must leave it unchanged.
template <class Record>
void ParseRecord(const wxString& text)
{
    Record record;
    const Record before = record;
    try
    {
        record.Parse(text);
        record.Format();
        if constexpr (requires { record.Describe(); })
            record.Describe();
    }
    catch (const TvkException&)
    {
        if (!(record == before))
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);

    ParseRecord<TorxJpegParams>(text);
    ParseRecord<TorxTiffParams>(text);
    ParseRecord<TorxPsdParams>(text);
    ParseRecord<TorxQtvrParams>(text);
    ParseRecord<TorxExrParams>(text);
    ParseRecord<TorxToneMapSettings>(text);
    ParseRecord<TorxFuseSettings>(text);

    FormatPanoramaToolsFileType(ParsePanoramaToolsFileType(text));
    int type = 0, layerMode = 0;
    ParseOutputFileType(text, type, layerMode);
    FormatOutputFileType(type, layerMode);
    FormatProjectionName(ParseProjectionName(text));
    return 0;
}
