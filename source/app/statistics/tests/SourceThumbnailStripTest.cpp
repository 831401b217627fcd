// The thumbnail strip without its window: fitting into the box, the layout from image sizes,
// present thumbnails and upright turns, the requests that coalesce into one relayout, and the
// paint plan of a scrolled view.
#include "BitmapTestSupport.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxSourceThumbnailStrip.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <thread>

namespace
{
constexpr int kThumbnail = TorxProjectBitmapCollection::Thumbnail;
constexpr int kScrollBar = 20;
using bitmaptest::PixelAt;

// A project of images of the given sizes, a collection without pools whose thumbnails the test
// puts in, and a strip on both that records its layouts and the requests posted to it.
struct StripFixture
{
    explicit StripFixture(const std::vector<TorxThumbnailSize>& images) : bitmaps(TvkpbcPoolMakers())
    {
        for (const TorxThumbnailSize& size : images)
        {
            TorxImage* image = project.AppendImage();
            image->width = size.width;
            image->height = size.height;
        }
        bitmaps.SetProject(&project);
        strip.SetLayoutListener([this] { ++layouts; });
        strip.Bind(orxEVT_THUMBNAILLIST_REFRESH, [this](wxThreadEvent& event) {
            ++requests;
            event.Skip();
        });
    }
    ~StripFixture()
    {
        strip.SetBitmapCollection(nullptr);
        bitmaps.Detach();
    }

    void Attach(int boxWidth, int boxHeight)
    {
        strip.SetBitmapCollection(&bitmaps);
        strip.SetThumbnailSize(boxWidth, boxHeight);
        Pump();
        layouts = 0;
        requests = 0;
    }

    // A thumbnail of that size, grey 50 with a red top-left pixel.
    void StoreThumbnail(int image, int width, int height)
    {
        TvkMemBitmap bitmap;
        bitmap.SetSizeAndFormat(width, height, pf24bit, false);
        bitmap.FillRectRGB(0x323232, 255, 0, 0, width, height, true, false);
        bitmap.FillRectRGB(0x0000FF, 255, 0, 0, 1, 1, true, false);
        const TvkpbcRequestKey key{kThumbnail, image, -1};
        bitmaps.UpdateSlot(key, 100 + image, true, false);
        bitmaps.StoreJobResult({kThumbnail, image, -1, static_cast<std::uint32_t>(100 + image)}, bitmap);
    }

    // The collection tells its posted observers, whose requests then arrive.
    static void Pump()
    {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessPendingEvents();
    }

    wxInitializer application;
    TorxProject project{false};
    TorxProjectBitmapCollection bitmaps;
    TorxSourceThumbnailStrip strip{kScrollBar};
    int layouts = 0;
    int requests = 0;
};

TEST(SourceThumbnailStrip, FitSizeInBox)
{
    struct Case
    {
        TorxThumbnailSize size;
        TorxThumbnailSize box;
        TorxThumbnailSize fitted;
    };
    const Case cases[] = {
        {{100, 50}, {160, 120}, {100, 50}},   // fits: stays
        {{160, 120}, {160, 120}, {160, 120}}, // exactly the box
        {{4000, 3000}, {0, 120}, {0, 0}},     // empty box
        {{4000, 3000}, {160, -1}, {0, 0}},
        {{4000, 3000}, {160, 120}, {160, 120}}, // same aspect: the box
        {{4000, 2000}, {160, 120}, {160, 80}},  // wider
        {{3000, 4000}, {160, 120}, {90, 120}},  // taller
        {{1000, 300}, {100, 100}, {100, 30}},
        {{300, 7}, {100, 100}, {100, 2}},  // 2.33 rounds down
        {{7, 300}, {100, 100}, {2, 100}},
        {{200, 5}, {100, 100}, {100, 3}},  // 2.5 rounds up
        {{320, 119}, {160, 120}, {160, 60}}, // 59.5 rounds up, though 160 / (320 / 119) is just below it
        {{82, 160}, {160, 120}, {62, 120}},  // 61.5 likewise
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitSizeInBox(c.size, c.box), c.fitted)
            << c.size.width << " x " << c.size.height << " in " << c.box.width << " x " << c.box.height;
}

TEST(SourceThumbnailStrip, LayoutFromImageSizesThumbnailsAndTurns)
{
    struct Case
    {
        const char* what;
        std::vector<TorxThumbnailSize> images;
        // Image 1's roll and its present thumbnail (0 x 0 none).
        double roll;
        TorxThumbnailSize thumbnail;
        std::vector<TvkRect> rects;
        int virtualWidth;
    };
    const std::vector<Case> cases = {
        {"three shots, no thumbnails yet", {{4000, 3000}, {4000, 3000}, {4000, 3000}}, 0, {},
         {{5, 0, 160, 120}, {170, 0, 160, 120}, {335, 0, 160, 120}}, 500},
        {"a present thumbnail of an image turned a quarter", {{4000, 3000}, {4000, 3000}}, 90, {120, 160},
         {{5, 0, 160, 120}, {170, 0, 160, 120}}, 335},
        {"a quarter turn without a thumbnail", {{4000, 3000}, {4000, 3000}}, 90, {},
         {{5, 0, 160, 120}, {170, 0, 120, 160}}, 295},
        {"a present thumbnail shows at its own size", {{4000, 3000}, {4000, 3000}}, 0, {80, 60},
         {{5, 0, 160, 120}, {170, 0, 80, 60}}, 255},
        {"an image smaller than the box", {{4000, 3000}, {100, 50}}, 180, {},
         {{5, 0, 160, 120}, {170, 0, 100, 50}}, 275},
        {"no images", {}, 0, {}, {}, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StripFixture f(c.images);
        if (c.images.size() > 1)
        {
            f.project.images[1]->roll = c.roll;
            if (c.thumbnail.width > 0)
                f.StoreThumbnail(1, c.thumbnail.width, c.thumbnail.height);
        }
        f.Attach(160, 120);
        EXPECT_EQ(f.strip.GetItemRects(), c.rects);
        EXPECT_EQ(f.strip.GetVirtualWidth(), c.virtualWidth);
        EXPECT_EQ(f.strip.GetBestHeight(), 160 + kScrollBar + 8);
    }
}

TEST(SourceThumbnailStrip, WithoutACollectionTheStripIsEmptyAndDeaf)
{
    StripFixture f({{4000, 3000}, {4000, 3000}});
    f.Attach(160, 120);
    ASSERT_EQ(f.strip.GetItemRects().size(), 2u);
    f.strip.SetBitmapCollection(nullptr);
    EXPECT_TRUE(f.strip.GetItemRects().empty());
    EXPECT_EQ(f.strip.GetVirtualWidth(), 5);
    f.project.NotifyStructureChanged(0, -1, -1);
    f.StoreThumbnail(0, 80, 60);
    f.Pump();
    EXPECT_EQ(f.requests, 0);
    EXPECT_EQ(f.strip.GetBestHeight(), 160 + kScrollBar + 8);
}

TEST(SourceThumbnailStrip, WhichChangesAskForALayout)
{
    const TorxImage probe(nullptr);
    struct Case
    {
        const char* what;
        int event;
        int field;
        bool asks;
    };
    const std::vector<Case> cases = {
        {"whole project", 0, -1, true},
        {"image inserted", 1, 1, true},
        {"image about to go", 2, 1, false},
        {"image removed", 3, 1, true},
        {"width", 4, probe.GetFieldId(&probe.width), true},
        {"height", 4, probe.GetFieldId(&probe.height), true},
        {"rotation setting", 4, probe.GetFieldId(&probe.rotation), true},
        {"every field", 4, TorxImage::kAllFields, true},
        {"yaw", 4, probe.GetFieldId(&probe.yaw), false},
        {"control points removed", 5, -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StripFixture f({{4000, 3000}, {4000, 3000}});
        f.Attach(160, 120);
        f.project.NotifyStructureChanged(c.event, 1, c.field);
        f.Pump();
        EXPECT_EQ(f.requests, c.asks ? 1 : 0);
        EXPECT_EQ(f.layouts, c.asks ? 1 : 0);
    }
    // The collection's changes: thumbnails only.
    for (int type : {int{TorxProjectBitmapCollection::Scaled}, kThumbnail})
    {
        StripFixture f({{4000, 3000}});
        f.Attach(160, 120);
        f.bitmaps.RecordChange(type, 0, 1, -1, 0);
        f.Pump();
        EXPECT_EQ(f.requests, type == kThumbnail ? 1 : 0) << type;
    }
}

// Structure events come from any thread; however many arrive before the request is handled,
// the strip lays out once, and the next event asks again.
TEST(SourceThumbnailStrip, ManyEventsGiveOneRelayout)
{
    StripFixture f({{4000, 3000}, {4000, 3000}});
    f.Attach(160, 120);
    std::thread other([&] {
        for (int i = 0; i < 50; ++i)
            f.project.NotifyStructureChanged(0, -1, -1);
    });
    for (int i = 0; i < 50; ++i)
        f.project.NotifyStructureChanged(3, 0, -1);
    other.join();
    f.Pump();
    EXPECT_EQ(f.requests, 1);
    EXPECT_EQ(f.layouts, 1);
    f.project.NotifyStructureChanged(0, -1, -1);
    f.Pump();
    EXPECT_EQ(f.requests, 2);
    EXPECT_EQ(f.layouts, 2);
}

// Three shots in a view of height 150 scrolled 100 pixels to the right; the middle one has a
// thumbnail, is turned a quarter and exposed one stop brighter.
TEST(SourceThumbnailStrip, PaintPlanOfAScrolledView)
{
    StripFixture f({{4000, 3000}, {4000, 3000}, {4000, 3000}});
    f.project.images[1]->roll = 90;
    f.project.images[1]->exposureParams[3] = 1;
    f.StoreThumbnail(1, 160, 120);
    f.Attach(160, 120);
    ASSERT_EQ(f.strip.GetItemRects(),
              (std::vector<TvkRect>{{5, 0, 160, 120}, {170, 0, 120, 160}, {295, 0, 160, 120}}));
    struct Expected
    {
        int image;
        int x;
        int y;
        int width;
        int height;
        bool hasBitmap;
    };
    struct Case
    {
        const char* what;
        TvkRect update;
        std::vector<Expected> items;
    };
    const Expected first{0, -95, 15, 160, 120, false};
    const Expected middle{1, 70, -5, 120, 160, true};
    const Expected last{2, 195, 15, 160, 120, false};
    const std::vector<Case> cases = {
        {"the update cuts the middle item", {100, 0, 50, 150}, {middle}},
        {"the whole client area", {0, 0, 300, 150}, {first, middle, last}},
        {"the left edge", {0, 20, 10, 10}, {first}},
        {"touching edges do not meet", {65, 0, 5, 150}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<TorxThumbnailPaintItem> plan = f.strip.PlanPaint(150, 100, 0, c.update);
        ASSERT_EQ(plan.size(), c.items.size());
        for (std::size_t i = 0; i < plan.size(); ++i)
        {
            const Expected& e = c.items[i];
            EXPECT_EQ(plan[i].image, e.image);
            EXPECT_EQ(plan[i].x, e.x);
            EXPECT_EQ(plan[i].y, e.y);
            EXPECT_EQ(plan[i].width, e.width);
            EXPECT_EQ(plan[i].height, e.height);
            EXPECT_EQ(plan[i].hasBitmap, e.hasBitmap);
            if (!e.hasBitmap)
                continue;
            // Turned clockwise: the red corner is now top right, and a stop brighter.
            TvkMemBitmap& bitmap = plan[i].bitmap;
            ASSERT_EQ(bitmap.GetWidth(), 120);
            ASSERT_EQ(bitmap.GetHeight(), 160);
            const auto corner = PixelAt(bitmap, 119, 0);
            EXPECT_GT(corner[0], 200);
            EXPECT_LT(corner[1], 30);
            const auto grey = PixelAt(bitmap, 0, 0);
            EXPECT_GT(grey[0], 50 + 20);
            EXPECT_LT(grey[0], 100);
        }
    }
}
} // namespace
