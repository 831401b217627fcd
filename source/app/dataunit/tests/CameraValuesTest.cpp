// The camera values of image files: EXIF of JPEG files, unknown values for what cannot be read.
#include "FileTestSupport.h"
#include "RowATestSupport.h"
#include "TorxCameraValues.h"

#include <gtest/gtest.h>

// Reads the camera values of one real photograph and of three paths that yield none, and checks
// that the call replaces whatever the result held before.
TEST(CameraValues, ComeFromExifOrAreUnknown)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("junk.jpg"), "no picture");
    WriteBytes(folder.Native("junk.nef"), "no raw file");
    struct Case
    {
        const char* name;
        std::string path;
        double focalLength;
        double focalMultiplier;
        const char* make;
        const char* model;
    };
    const Case cases[] = {
        {"a rowA shot", rowa::kRowA + "IMG_100.jpg", 49.5, 1.0, "TestCam", "TC-1"},
        {"not a picture", folder.Native("junk.jpg"), -1, -1, "", ""},
        {"not a raw file", folder.Native("junk.nef"), -1, -1, "", ""},
        {"no file", folder.Native("none.tif"), -1, -1, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxCameraValues values;
        // The rows without a readable picture expect an empty make, so a call that returned early
        // and left the struct alone would fail.
        values.make = "stale";
        GetImageFocalLengthInfo(wxString::FromUTF8(c.path), values);
        // Plain equality works on these doubles because 49.5, 1.0 and -1 all have an exact binary
        // form.
        EXPECT_EQ(values.focalLength, c.focalLength);
        EXPECT_EQ(values.focalMultiplier, c.focalMultiplier);
        EXPECT_EQ(values.make, c.make);
        EXPECT_EQ(values.model, c.model);
        if (c.focalLength > 0)
            EXPECT_GT(values.sensorDiagonal, 0) << "from the 35 mm equivalent";
        else
            EXPECT_EQ(values.sensorDiagonal, -1);
    }
}
