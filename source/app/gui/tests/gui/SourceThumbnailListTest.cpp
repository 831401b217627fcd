// The thumbnail strip's window: its virtual width and height, what it paints (thumbnails, and
// outlines of the fitted size where none is computed yet) read back from the screen, and one
// relayout for a burst of changes.
#include "DataUnitCommandSupport.h"
#include "EventCounter.h"
#include "GuiTestMain.h"
#include "Screenshot.h"
#include "ScopedTopFrame.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxSourceThumbnailList.h"
#include "TorxSourceThumbnailStrip.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <optional>
#include <set>

namespace
{
// Shows projects of known photographs in a real frame and compares the strip's item rectangles and
// virtual size with the pixels of a screenshot. Each test attaches a bitmap collection to the
// list, sets the thumbnail size and pumps the event loop, because layout and painting happen there
// and not in the calls that ask for them. Lifetimes nest: the project or data unit outlives the
// attachment made after it, and the frame that owns the list goes last, in TearDown.
constexpr int kStripId = 10045;

// The list shows the collection while this lives; declared after the collection, it lets go
// of it first, however the test ends.
class Attached
{
public:
    Attached(TorxSourceThumbnailList& list, TorxProjectBitmapCollection& bitmaps) : m_List(list)
    {
        m_List.SetBitmapCollection(&bitmaps);
    }
    ~Attached() { m_List.SetBitmapCollection(nullptr); }
    // A copy's destructor would take the collection from the list while the original still relies
    // on it being shown.
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    TorxSourceThumbnailList& m_List;
};

// count images of 4000 x 3000, without announcing them.
void AppendPhotos(TorxProject& project, int count)
{
    for (int i = 0; i < count; ++i)
    {
        TorxImage* image = project.AppendImage();
        image->width = 4000;
        image->height = 3000;
    }
}

class SourceThumbnailListTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        if (!HaveScreenshotTools())
            GTEST_SKIP() << "ImageMagick's import and identify are missing";
        m_Top.emplace();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_List = new TorxSourceThumbnailList(m_Top->Get(), kStripId);
        // Proportion 0 gives the list just the height it asks for, and the spacer below takes the
        // rest; the check of GetSize against the best height relies on this.
        sizer->Add(m_List, 0, wxEXPAND);
        sizer->AddStretchSpacer();
        m_Top->Get()->SetSizer(sizer);
    }
    // Destroying the frame destroys the list, its child. An Attached in the test body has gone by
    // then, so its destructor still finds the list alive.
    void TearDown() override { m_Top.reset(); }

    // Where the rectangle of image i lies in the screenshot of the list (scrolled to the start).
    wxRect ShownRect(int i) const
    {
        // The strip's rectangles start at y 0 and are centred only when painted, so y is worked
        // out here: a client height of 168 and a thumbnail height of 120 put the top edge (168 -
        // 120) / 2 = 24 pixels down.
        const TvkRect& rect = m_List->GetStrip().GetItemRects().at(i);
        const wxPoint client = m_List->ClientToScreen(wxPoint(0, 0)) - m_List->GetScreenPosition();
        const int clientHeight = m_List->GetClientSize().y;
        return {client.x + rect.x, client.y + (clientHeight - rect.height) / 2, rect.width, rect.height};
    }

    wxImage Shot(const std::string& name)
    {
        return LoadScreenshot(Screenshot(m_List, name));
    }

    std::optional<ScopedTopFrame> m_Top;
    TorxSourceThumbnailList* m_List = nullptr;
};

TEST_F(SourceThumbnailListTest, ShotsWithoutThumbnailsShowOutlinesOfTheirFittedSizeAndABurstLaysOutOnce)
{
    TorxProject project(false);
    AppendPhotos(project, 3);
    // No pools: no thumbnail is ever computed; the middle one is put in, a ramp from black to
    // grey.
    TorxProjectBitmapCollection bitmaps{TvkpbcPoolMakers()};
    bitmaps.SetProject(&project);
    TvkMemBitmap ramp;
    ramp.SetSizeAndFormat(160, 120, pf24bit, false);
    // Multiplying by 0x010101 puts x into all three channels, so column 53 becomes 0x353535 and
    // each column's colour tells its position.
    for (int x = 0; x < 160; ++x)
        ramp.FillRectRGB(x * 0x010101, 255, x, 0, 1, 120, true, false);
    constexpr int kThumbnail = TorxProjectBitmapCollection::Thumbnail;
    bitmaps.UpdateSlot({kThumbnail, 1, -1}, 101, true, false);
    bitmaps.StoreJobResult({kThumbnail, 1, -1, 101}, ramp);
    const Attached attached(*m_List, bitmaps);
    m_List->SetThumbnailSize(160, 120);
    PumpPending();

    // GetMetric gives -1 where the platform does not know the scroll bar's height; the expected
    // heights then count 20.
    int scrollBar = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, m_List);
    if (scrollBar <= 0)
        scrollBar = 20;
    // A gap of 5 precedes the first thumbnail and follows each one: 5 + 3 * (160 + 5) = 500.
    EXPECT_EQ(m_List->GetVirtualSize().x, 500);
    EXPECT_EQ(m_List->GetBestSize().y, 160 + scrollBar + 8);
    // The ancestors gave the strip the height it asks for.
    EXPECT_EQ(m_List->GetSize().y, 160 + scrollBar + 8);
    ASSERT_EQ(m_List->GetStrip().GetItemRects(),
              (std::vector<TvkRect>{{5, 0, 160, 120}, {170, 0, 160, 120}, {335, 0, 160, 120}}));

    const wxImage shot = Shot("outlines");
    const wxColour background = m_List->GetBackgroundColour();
    for (int i : {0, 2})
    {
        SCOPED_TRACE(i);
        const wxRect r = ShownRect(i);
        const int right = r.x + r.width - 1;
        const int bottom = r.y + r.height - 1;
        const int midX = r.x + r.width / 2;
        const int midY = r.y + r.height / 2;
        for (const wxPoint& edge : {wxPoint(r.x, r.y), wxPoint(right, r.y), wxPoint(r.x, bottom),
                                    wxPoint(right, bottom), wxPoint(midX, r.y), wxPoint(midX, bottom),
                                    wxPoint(r.x, midY), wxPoint(right, midY)})
            EXPECT_EQ(PixelAt(shot, edge.x, edge.y), *wxBLACK) << edge.x << ", " << edge.y;
        // The pixels next to the border, outside and inside, must already be background: the
        // outline is one pixel wide, lies within the rectangle and is not filled.
        for (const wxPoint& off : {wxPoint(r.x - 1, midY), wxPoint(right + 1, midY), wxPoint(midX, r.y - 1),
                                   wxPoint(midX, bottom + 1), wxPoint(r.x + 1, r.y + 1), wxPoint(midX, midY)})
            EXPECT_EQ(PixelAt(shot, off.x, off.y), background) << off.x << ", " << off.y;
    }

    const wxRect middle = ShownRect(1);
    // Samples columns 0, 53, 106 and 159, so both ends of the ramp are covered.
    for (int x = 0; x < 160; x += 53)
        EXPECT_EQ(PixelAt(shot, middle.x + x, middle.y + 60), wxColour(x, x, x)) << x;

    // Three images inserted and their sizes set, all before the loop runs again.
    EventCounter counter(orxEVT_THUMBNAILLIST_REFRESH);
    // Nine notifications arrive, three for each image, yet they must end in one refresh event. The
    // counter was made after the first layout was pumped, so that one is not counted.
    for (int i = 0; i < 3; ++i)
    {
        TorxImage* image = project.AppendImage();
        image->width = 300;
        image->height = 100;
        project.NotifyStructureChanged(1, 3 + i, -1);
        project.NotifyStructureChanged(4, 3 + i, image->GetFieldId(&image->width));
        project.NotifyStructureChanged(4, 3 + i, image->GetFieldId(&image->height));
    }
    // Still the old three: a notification schedules the layout but does not run it.
    EXPECT_EQ(m_List->GetStrip().GetItemRects().size(), 3u);
    PumpPending();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(m_List->GetStrip().GetItemRects().size(), 6u);
    // 300 x 100 is limited by its width, as 160 / 300 is less than 120 / 100, so each new item is
    // 160 wide: 500 + 495 = 995.
    EXPECT_EQ(m_List->GetVirtualSize().x, 500 + 3 * (160 + 5));
}

TEST_F(SourceThumbnailListTest, AScrolledStripPaintsItsOutlinesShiftedByTheViewStart)
{
    TorxProject project(false);
    AppendPhotos(project, 6);
    TorxProjectBitmapCollection bitmaps{TvkpbcPoolMakers()};
    bitmaps.SetProject(&project);
    const Attached attached(*m_List, bitmaps);
    m_List->SetThumbnailSize(160, 120);
    PumpPending();
    ASSERT_EQ(m_List->GetVirtualSize().x, 5 + 6 * 165);
    constexpr int kScroll = 200;
    m_List->Scroll(kScroll, 0);
    m_List->Refresh();
    PumpPending();
    // Scrolling ends with the 995 pixels of the strip, so a view wider than 795 could not reach
    // 200 and the pixel checks below would look in the wrong places.
    ASSERT_EQ(m_List->GetViewStart().x, kScroll);

    const wxImage shot = Shot("scrolled");
    const wxColour background = m_List->GetBackgroundColour();
    // Image 2 lies at 335 in the strip: on screen 200 pixels further left.
    wxRect r = ShownRect(2);
    r.x -= kScroll;
    const int midY = r.y + r.height / 2;
    for (const wxPoint& edge : {wxPoint(r.x, midY), wxPoint(r.GetRight(), midY), wxPoint(r.x + 20, r.y),
                                wxPoint(r.x + 20, r.GetBottom())})
        EXPECT_EQ(PixelAt(shot, edge.x, edge.y), *wxBLACK) << edge.x << ", " << edge.y;
    // An outline painted without the shift would have its left edge at r.x + kScroll. In the
    // shifted strip that point, 335, falls inside image 3, which spans 300 to 459, so it must be
    // background.
    for (const wxPoint& inside : {wxPoint(r.x + kScroll, midY), wxPoint(r.x + 1, midY), wxPoint(r.GetRight() - 1, midY)})
        EXPECT_EQ(PixelAt(shot, inside.x, inside.y), background) << inside.x << ", " << inside.y;
}

TEST_F(SourceThumbnailListTest, RowAThumbnailsArePaintedInTheirRectangles)
{
    std::unique_ptr<TorxDataUnit> unit = MakeDataUnit();
    LoadRowA(*unit);
    TorxProjectBitmapCollection& bitmaps = unit->GetBitmaps();
    bool keepSource = false;
    bool keepScaled = false;
    bool keepThumbnails = false;
    // Read first, so that the source and scaled settings go back unchanged and just the thumbnails
    // are switched on.
    bitmaps.GetPreviewOptions(keepSource, keepScaled, keepThumbnails);
    bitmaps.SetPreviewOptions(keepSource, keepScaled, true);
    unit->SetThumbnailSize(100, 100);
    const Attached attached(*m_List, bitmaps);
    m_List->SetThumbnailSize(100, 100);
    const int count = unit->GetProject().GetImageCount();
    ASSERT_EQ(count, 4);
    const auto allThumbnails = [&] {
        std::vector<std::pair<int, int>> sizes;
        bitmaps.GetBitmapSizes(TorxProjectBitmapCollection::Thumbnail, sizes);
        int present = 0;
        for (const auto& [width, height] : sizes)
            present += width > 0 && height > 0 ? 1 : 0;
        return present == count;
    };
    ASSERT_TRUE(PumpUntil(allThumbnails, "rowA's thumbnails"));
    PumpPending();
    ASSERT_EQ(m_List->GetStrip().GetItemRects().size(), 4u);

    const wxImage shot = Shot("rowA");
    const wxColour background = m_List->GetBackgroundColour();
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(i);
        const wxRect r = ShownRect(i);
        // Ends the test before the pixel loop could read beyond the screenshot, should the
        // thumbnails not fit the window unscrolled.
        ASSERT_LE(r.GetRight(), shot.GetWidth() - 1);
        std::set<unsigned long> colours;
        int backgroundPixels = 0;
        for (int y = r.y; y <= r.GetBottom(); ++y)
            for (int x = r.x; x <= r.GetRight(); ++x)
            {
                const wxColour pixel = PixelAt(shot, x, y);
                colours.insert(pixel.GetRGB());
                backgroundPixels += pixel == background ? 1 : 0;
            }
        // A photograph, not a flat fill nor an outline on the background.
        EXPECT_GT(colours.size(), 100u);
        EXPECT_LT(backgroundPixels, r.width * r.height / 10);
    }
}
}
