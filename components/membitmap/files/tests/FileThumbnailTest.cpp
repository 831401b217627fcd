// A file's thumbnail: the EXIF thumbnail before the whole image, a raw file's preview through
// dcraw, nothing for files that cannot be read, and cancelling passed on.
#include "BitmapTestSupport.h"
#include "FakeDCRaw.h"
#include "ThumbnailTestFiles.h"
#include "TvkFileThumbnail.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

namespace
{
using bitmaptest::PixelAt;

class FileThumbnail : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = thumbnailtest::MissingTools();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        thumbnailtest::MakeFiles(fake.folder.Native());
    }

    TvkMemBitmap Make(const std::string& name, int boxWidth, int boxHeight, TvkMultiLevelProgress* progress = nullptr)
    {
        TvkMemBitmap thumbnail;
        thumbnail.SetSizeAndFormat(3, 3, pf24bit, false);
        MakeFileThumbnail(fake.folder.Path(name), boxWidth, boxHeight, progress, thumbnail);
        return thumbnail;
    }

    static bool IsGreen(TvkMemBitmap& bitmap)
    {
        const auto pixel = PixelAt(bitmap, bitmap.GetWidth() / 2, bitmap.GetHeight() / 2);
        return pixel[0] < 60 && pixel[1] > 200 && pixel[2] < 60;
    }

    FakeDCRaw fake{"cat thumb.jpg"};
};

TEST_F(FileThumbnail, TheExifThumbnailComesBeforeTheShrunkImage)
{
    struct Case
    {
        const char* file;
        int boxWidth;
        int boxHeight;
        int width;
        int height;
        bool green;
    };
    const Case cases[] = {
        {"thumbnailed.jpg", 160, 120, 80, 60, true}, // the EXIF thumbnail, never enlarged
        {"thumbnailed.jpg", 40, 40, 40, 30, true},
        {"cut thumbnailed.jpg", 160, 120, 80, 60, true}, // the camera's thumbnail lies before the cut
        {"wide.jpg", 160, 120, 160, 120, false}, // no EXIF thumbnail: the image itself
        {"shot.nef", 160, 120, 80, 60, true},    // dcraw's preview
        {"small.png", 160, 120, 100, 50, false},
        {"tall.png", 160, 120, 90, 120, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        TvkMemBitmap thumbnail = Make(c.file, c.boxWidth, c.boxHeight);
        ASSERT_EQ(thumbnail.GetWidth(), c.width);
        ASSERT_EQ(thumbnail.GetHeight(), c.height);
        EXPECT_EQ(thumbnail.GetPixelFormat(), pf24bit);
        EXPECT_EQ(IsGreen(thumbnail), c.green);
    }
}

// A cut photo without a thumbnail of its own shows as unreadable, as its stitch refuses it,
// rather than as a picture with a grey slab.
TEST_F(FileThumbnail, WhatCannotBeReadGivesAnEmptyThumbnail)
{
    fake.Rewrite("echo 'shot.nef has no thumbnail.' >&2; exit 1");
    for (const char* file : {"missing.jpg", "broken.jpg", "shot.nef", "cut wide.jpg"})
        EXPECT_TRUE(Make(file, 160, 120).IsEmpty()) << file;
}

TEST_F(FileThumbnail, CancellingARawPreviewPassesOn)
{
    fake.Rewrite("exec tail -f /dev/null");
    CancelAtCheck progress(3, [] { return true; });
    EXPECT_THROW(Make("shot.nef", 160, 120, &progress), TvkAbort);
}
} // namespace
