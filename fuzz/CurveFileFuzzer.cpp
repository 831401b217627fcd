// Drives the camera-response and vignetting curve-file readers, and the crop text, with
// arbitrary input.
#include "TorxCropRect.h"
#include "TorxCurveFiles.h"
#include "TvkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// A read ends in success or TvkException; a failed read leaves both outputs as they were.
template <class Parse>
void ReadCurve(const wxString& text, Parse parse)
{
    const std::vector<double> before{1.5, -2.5};
    std::vector<double> parameters = before;
    int version = -99;
    try
    {
        parse(text, parameters, version);
    }
    catch (const TvkException&)
    {
        if (parameters != before || version != -99)
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    ReadCurve(text, [](const wxString& t, std::vector<double>& p, int& v) { ParseCameraCurveFile(t, p, v); });
    ReadCurve(text, [](const wxString& t, std::vector<double>& p, int& v) { ParseVignettingCurveFile(t, p, v); });
    ReadCurve(text, [](const wxString& t, std::vector<double>& p, int& v) { ParseCurveFile(t, p, v, 0, "x"); });
    TorxCropRect crop;
    try
    {
        crop.Parse(text);
        crop.GetPixelRect(true, 3000, 2000);
        crop.GetPixelRect(false, 2000, 3000);
    }
    catch (const TvkException&)
    {
        if (!(crop == TorxCropRect()))
            std::abort();
    }
    return 0;
}
