// The bracketed rowA example's shots, written by the own JPEG reader and writer.
#include "RowABrackets.h"

#include "TbqTextFiles.h"
#include "TvkExifWriteInfo.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"

#include <cmath>
#include <cstdio>

namespace rowa
{
const std::vector<Bracket>& Brackets()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. Factor and time must change together: 0.5 to 1 doubles the values, as 1/500 to 1/250
    // s doubles the light.
    static const std::vector<Bracket> brackets{
        {"_x0.5", 0.5, 1.0 / 500}, {"_x1", 1.0, 1.0 / 250}, {"_x2", 2.0, 1.0 / 125}};
    return brackets;
}

namespace
{
// The camera data of rowA's shots (examples/rowA/README.md).
TvkExifWriteInfo CameraData(double exposureTime)
{
    TvkExifWriteInfo exif;
    exif.make = "TestCam";
    exif.model = "TC-1";
    exif.focalLength = 49.5;
    exif.exposureTime = exposureTime;
    return exif;
}

// Splits at the last dot, so "a.jpg" with "_x0.5" becomes "a_x0.5.jpg"; a name without a dot gets
// the suffix at its end.
std::string BracketedName(const std::string& file, const Bracket& bracket)
{
    const size_t dot = file.rfind('.');
    return file.substr(0, dot) + bracket.suffix + (dot == std::string::npos ? "" : file.substr(dot));
}

std::string TruthLine(const Shot& shot)
{
    char line[256];
    // Keys, order and spacing must match the sscanf pattern in ReadTruth, which refuses a shot
    // line that differs.
    std::snprintf(line, sizeof line, "%s yaw=%.16g pitch=%.16g roll=%.16g hfov=%.16g exposure_factor=%.16g\n",
                  shot.file.c_str(), shot.yaw, shot.pitch, shot.roll, shot.hfov, shot.exposure);
    return line;
}
}

std::vector<Shot> WriteBracketedShots(const wxString& truthFolder, const wxString& folder, int width)
{
    std::vector<Shot> bracketed;
    std::string truth;
    // The whole truth is parsed before the loop starts, so a bad line throws before any image is
    // written.
    for (const Shot& shot : ReadTruth(truthFolder + "truth.txt"))
    {
        TvkMemBitmap original;
        original.LoadFromFile(truthFolder + wxString::FromUTF8(shot.file), true);
        TvkMemBitmap resized;
        // The cast keeps the division from truncating: width 300 for a 1200 x 900 shot gives 225.
        const int height = static_cast<int>(std::lround(static_cast<double>(width) * original.GetHeight() /
                                                        original.GetWidth()));
        resized.SetSizeAndFormat(width, height, original.GetPixelFormat(), false);
        // Resampled once per shot, so the three exposures start from the same pixels.
        resized.ResampleFrom(original);
        for (const Bracket& bracket : Brackets())
        {
            // Multiplied in the stored values and clipped, as the camera's longer or shorter
            // exposure gives them under a response that is a power law.
            TvkMemBitmap exposed;
            exposed.SetPixelFormat(resized.GetPixelFormat().NumChannels(), resized.GetPixelFormat().DataType());
            exposed.ApplyCurve(resized, nullptr, static_cast<float>(bracket.factor), false, false);
            Shot copy = shot;
            copy.file = BracketedName(shot.file, bracket);
            // Factors multiply: a shot at 0.8 becomes 1.6 in the x2 bracket.
            copy.exposure = shot.exposure * bracket.factor;
            const TvkExifWriteInfo exif = CameraData(bracket.exposureTime);
            exposed.SaveToFileAs(folder + wxString::FromUTF8(copy.file), vkifJPEG, &exif);
            truth += TruthLine(copy);
            bracketed.push_back(copy);
        }
    }
    // Written last, so an exception in the loop leaves folder's truth.txt untouched.
    WriteTextFile(wxString::FromUTF8(truth), folder + "truth.txt", wxConvUTF8);
    return bracketed;
}
}
