// The placement queries: warp info of present warped bitmaps, sizes by type, and the wrong
// arguments the program reports as assertions.
#include "BitmapCollectionInternals.h"
#include "TorxProject.h"
#include "TvkException.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kScaled = TorxProjectBitmapCollection::Scaled;
constexpr int kWarped = TorxProjectBitmapCollection::Warped;

struct QueryFixture
{
    QueryFixture() : project(false), bitmaps(TvkpbcPoolMakers())
    {
        for (int i = 0; i < 3; ++i)
            project.AppendImage();
        bitmaps.SetProject(&project);
        bitmaps.SetPanoCollectionCount(2);
    }
    ~QueryFixture() { bitmaps.Detach(); }

    void Store(const TvkpbcRequestKey& key, std::uint32_t stamp, int width, int height)
    {
        TvkMemBitmap bitmap;
        bitmap.SetSizeAndFormat(width, height, pf24bit, false);
        bitmaps.UpdateSlot(key, stamp, true, false);
        bitmaps.StoreJobResult({key.type, key.image, key.collection, stamp}, bitmap);
    }

    TorxProject project;
    TorxProjectBitmapCollection bitmaps;
};

TEST(BitmapCollectionQueries, WarpInfoOfThePresentWarpedBitmap)
{
    QueryFixture fixture;
    fixture.Store({kWarped, 0, 1}, 50, 8, 6);
    fixture.Store({kWarped, 1, 1}, 51, 8, 6);
    TvkpbcCollectionInternals(fixture.bitmaps).SetWarpInfo(50, {12, 34, 1.5, -2.5, 3.5, 99});
    struct Case
    {
        int image;
        bool present;
        double yaw;
        int x;
        int y;
    };
    const Case cases[] = {{0, true, 1.5, 12, 34}, {1, true, 0, 0, 0}, {2, false, 0, 0, 0}, {7, false, 0, 0, 0}};
    for (const Case& c : cases)
    {
        double yaw = 9;
        double pitch = 9;
        double roll = 9;
        int x = 9;
        int y = 9;
        EXPECT_EQ(fixture.bitmaps.GetPanoCollectionInfo(c.image, 1, yaw, pitch, roll, x, y), c.present) << c.image;
        EXPECT_EQ(yaw, c.yaw) << c.image;
        EXPECT_EQ(x, c.x) << c.image;
        EXPECT_EQ(y, c.y) << c.image;
        fixture.bitmaps.GetWarpedImageOffset(1, c.image, x, y);
        EXPECT_EQ(x, c.x) << c.image;
        EXPECT_EQ(y, c.y) << c.image;
    }
}

TEST(BitmapCollectionQueries, SizesOfThePresentBitmapsByType)
{
    QueryFixture fixture;
    fixture.Store({kScaled, 1, -1}, 60, 50, 37);
    fixture.Store({kWarped, 1, 0}, 61, 8, 6);
    std::vector<std::pair<int, int>> sizes;
    fixture.bitmaps.GetBitmapSizes(kScaled, sizes);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{0, 0}, {50, 37}, {0, 0}}));
    fixture.bitmaps.GetBitmapSizes(kWarped, sizes);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>(3, {0, 0}))) << "no collection is named";
}

TEST(BitmapCollectionQueries, WrongArgumentsAreAssertions)
{
    QueryFixture fixture;
    double angle = 0;
    int offset = 0;
    std::vector<std::pair<int, int>> sizes;
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&]() { fixture.bitmaps.GetPanoCollectionInfo(0, 2, angle, angle, angle, offset, offset); },
         "(collectionindex >= 0) && (collectionindex < int(m_PanoBitmapCollections.size()))"},
        {[&]() { fixture.bitmaps.GetPanoCollectionInfo(0, -1, angle, angle, angle, offset, offset); },
         "(collectionindex >= 0) && (collectionindex < int(m_PanoBitmapCollections.size()))"},
        {[&]() { fixture.bitmaps.GetBitmapSizes(TorxProjectBitmapCollection::Blended, sizes); },
         "bitmaptype != bmcBlended"},
    };
    for (const auto& [call, expression] : cases)
    {
        try
        {
            call();
            ADD_FAILURE() << expression;
        }
        catch (const TvkException& e)
        {
            EXPECT_NE(e.GetMessage().utf8_string().find(expression), std::string::npos) << e.GetMessage();
            EXPECT_NE(e.GetMessage().utf8_string().find("TorxProjectBitmapCollection"), std::string::npos);
        }
    }
}
} // namespace
