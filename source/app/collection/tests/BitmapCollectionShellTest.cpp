// The bitmap collection before its cache exists: project, observers and settings.
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"

#include <gtest/gtest.h>

namespace
{
void FirstCallback(void*, int, int, int, int) {}
void SecondCallback(void*, int, int, int, int) {}
} // namespace

TEST(BitmapCollectionShell, RemoveObserverRemovesEveryEntryOfThePairOnly)
{
    TorxProjectBitmapCollection bitmaps;
    int window = 0;
    int other = 0;
    bitmaps.AddObserver(&window, FirstCallback, true);
    bitmaps.AddObserver(&window, FirstCallback, false);
    bitmaps.AddObserver(&window, SecondCallback, true);
    bitmaps.AddObserver(&other, FirstCallback, false);

    bitmaps.RemoveObserver(&window, FirstCallback);

    EXPECT_FALSE(bitmaps.HasObserver(&window, FirstCallback, true));
    EXPECT_FALSE(bitmaps.HasObserver(&window, FirstCallback, false));
    EXPECT_TRUE(bitmaps.HasObserver(&window, SecondCallback, true));
    EXPECT_FALSE(bitmaps.HasObserver(&window, SecondCallback, false));
    EXPECT_TRUE(bitmaps.HasObserver(&other, FirstCallback, false));
}

TEST(BitmapCollectionShell, SetBitmapSizeSetsTheBoxOfItsTypeOnly)
{
    struct Case
    {
        int type;
        int collection;
        int scaledWidth, scaledHeight, thumbnailWidth, thumbnailHeight;
    };
    const Case cases[] = {
        {TorxProjectBitmapCollection::Scaled, -1, 500, 400, 0, 0},
        {TorxProjectBitmapCollection::Scaled, 3, 500, 400, 0, 0},
        {TorxProjectBitmapCollection::Thumbnail, -1, 0, 0, 500, 400},
        {TorxProjectBitmapCollection::Source, -1, 0, 0, 0, 0},
        {TorxProjectBitmapCollection::Warped, 0, 0, 0, 0, 0},
        {TorxProjectBitmapCollection::Blended, 0, 0, 0, 0, 0},
        {7, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        TorxProjectBitmapCollection bitmaps;
        bitmaps.SetBitmapSize(c.type, c.collection, 500, 400);
        int width = -1, height = -1;
        bitmaps.GetScaledBox(width, height);
        EXPECT_EQ(width, c.scaledWidth);
        EXPECT_EQ(height, c.scaledHeight);
        bitmaps.GetThumbnailBox(width, height);
        EXPECT_EQ(width, c.thumbnailWidth);
        EXPECT_EQ(height, c.thumbnailHeight);
    }
}

TEST(BitmapCollectionShell, HoldsNoBitmapAndDetachLetsGoOfTheProject)
{
    TorxProject project(true);
    TorxProjectBitmapCollection bitmaps;
    bitmaps.SetProject(&project);
    bitmaps.Start();
    bitmaps.SetPreviewOptions(true, false, true);
    EXPECT_EQ(bitmaps.GetProject(), &project);
    EXPECT_TRUE(bitmaps.IsStarted());
    bool keepSource = false, keepScaled = true, keepThumbnails = false;
    bitmaps.GetPreviewOptions(keepSource, keepScaled, keepThumbnails);
    EXPECT_TRUE(keepSource);
    EXPECT_FALSE(keepScaled);
    EXPECT_TRUE(keepThumbnails);

    TvkMemBitmap bitmap;
    for (int type = TorxProjectBitmapCollection::Source; type <= TorxProjectBitmapCollection::Blended; ++type)
        EXPECT_FALSE(bitmaps.GetBitmap(type, 0, 0, bitmap)) << type;
    TorxSourceBitmapQuery& query = bitmaps;
    EXPECT_TRUE(query.GetSourceBitmap(0).IsEmpty());

    bitmaps.Detach();
    EXPECT_EQ(bitmaps.GetProject(), nullptr);
    EXPECT_FALSE(bitmaps.IsStarted());
}
