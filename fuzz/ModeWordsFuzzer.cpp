// Drives the readers of the project file's value words with arbitrary input.
#include "TorxModeWords.h"
#include "TvkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// Separates readers that may refuse a text from those that must take any text. The mode words and
// the optional number are called directly, so an exception from them ends the run as a failure;
// the integer and pixel format readers go through Guarded, which swallows a TvkException.
template <class Parse>
void Guarded(Parse parse)
{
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

    FormatExposureMode(ParseExposureMode(text));
    FormatVignettingMode(ParseVignettingMode(text));
    FormatWhiteBalanceMode(ParseWhiteBalanceMode(text));
    FormatCameraCurveMode(ParseCameraCurveMode(text));
    for (const TorxModeWordTable* table : {&kHdrLinkModeWords, &kProjectFileNameModeWords, &kProjectFolderModeWords,
                                           &kPanoramaFileNameModeWords, &kPanoramaFolderModeWords})
        FormatModeWord(ParseModeWord(text, *table), *table);

    double value = 0;
    bool isSet = false;
    ParseOptionalDouble(text, value, isSet);
    // Once written, a value reads back to the same text ("%.16g" may round the first time).
    const wxString written = FormatOptionalDouble(value, isSet);
    // The second parse starts from fresh variables, so nothing left by the first can hide a
    // difference.
    double back = 0;
    bool backSet = false;
    ParseOptionalDouble(written, back, backSet);
    if (backSet != isSet || FormatOptionalDouble(back, backSet) != written)
        std::abort();

    Guarded([&] { ParseRoundedInt(text); });
    Guarded([&] { ParseTruncatedInt(text, true); });
    Guarded([&] {
        TvkPixelFormat format(3, vkpf8BitInt);
        ParseMetadataPixelFormat(text, format);
        // Any accepted text must leave 1 to 4 channels. The abort is no exception, so Guarded
        // cannot swallow it.
        if (format.NumChannels() < 1 || format.NumChannels() > 4)
            std::abort();
        FormatMetadataPixelFormat(format);
    });

    wxString stripped = text;
    StripPrefixAndTrim(stripped, "#-");
    return 0;
}
