// Image files for the thumbnail tests in a private folder: two rowA shots (one given a solid
// green EXIF thumbnail by exiftool), small and tall pictures by ImageMagick, and a broken JPEG.
#pragma once

#include "FileTestSupport.h"

#include <string>

namespace thumbnailtest
{
// Why the files cannot be made; empty when the tools are there.
inline std::string MissingTools()
{
    if (!ToolExists("convert") || !ToolExists("exiftool"))
        return "ImageMagick or exiftool is missing (scripts/install-deps.sh installs them)";
    return {};
}

// thumb.jpg 80 x 60 green; wide.jpg 1200 x 900 (a rowA shot); thumbnailed.jpg another rowA shot
// carrying thumb.jpg as its EXIF thumbnail; small.png 100 x 50; tall.png 300 x 400; broken.jpg;
// cut wide.jpg and cut thumbnailed.jpg, the first 60,000 bytes of those two, as a copy left half
// done has them.
inline void MakeFiles(const std::string& folder)
{
    const std::string rowA = oracle::SourcePath("examples/rowA/");
    WriteBytes(folder + "/wide.jpg", ReadBytes(rowA + "IMG_100.jpg"));
    WriteBytes(folder + "/thumbnailed.jpg", ReadBytes(rowA + "IMG_101.jpg"));
    WriteBytes(folder + "/broken.jpg", "\xFF\xD8\xFF\xE0 not a picture");
    ASSERT_EQ(RunTool({"convert", "-size", "80x60", "xc:lime", folder + "/thumb.jpg"}), 0);
    ASSERT_EQ(RunTool({"convert", "-size", "100x50", "xc:gray", folder + "/small.png"}), 0);
    ASSERT_EQ(RunTool({"convert", "-size", "300x400", "xc:gray", folder + "/tall.png"}), 0);
    ASSERT_EQ(RunTool({"exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + folder + "/thumb.jpg",
                       folder + "/thumbnailed.jpg"}),
              0);
    // exiftool itself finds the thumbnail it wrote.
    std::string length;
    ASSERT_EQ(RunTool({"exiftool", "-s3", "-ThumbnailLength", folder + "/thumbnailed.jpg"}, &length), 0);
    ASSERT_GT(std::stoi(length), 0);
    for (const char* name : {"wide.jpg", "thumbnailed.jpg"})
        WriteBytes(folder + "/cut " + name, ReadBytes(folder + "/" + name).substr(0, 60000));
}
}
