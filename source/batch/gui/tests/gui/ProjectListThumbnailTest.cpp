// The project list's thumbnails from the rowA shots: drawn for rows in view, dropped by rows
// out of view, one cache reference per listed image.
#include "ProjectListTestSupport.h"
#include "Screenshot.h"
#include "TestPaths.h"
#include "ThrownMessage.h"
#include "TvkThumbnailCache.h"

#include <cstdlib>
#include <map>

namespace
{
wxString Shot(int number)
{
    return wxString::FromUTF8(testpaths::SourceFolder() + "/examples/rowA/IMG_" + std::to_string(number) + ".jpg");
}

class ProjectListThumbnailTest : public ProjectListFixture
{
protected:
    void Fill()
    {
        // Rows short enough to fit beside the scroll bar that six rows bring.
        Add({Shot(100), Shot(101), Shot(102)});
        Add({Shot(100), Shot(100)});
        for (int row = 2; row < 6; ++row)
            Add({Shot(101), Shot(103)});
    }
    bool HasBitmaps(int row, int count)
    {
        const TorxBatchBuilderRowLayout& layout = *list->GetRowLayout(row);
        if (static_cast<int>(layout.bitmaps.size()) != count)
            return false;
        for (const wxBitmap& bitmap : layout.bitmaps)
            if (!bitmap.IsOk())
                return false;
        return true;
    }
};

TEST_F(ProjectListThumbnailTest, RowsInViewDrawTheirShots)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    Fill();
    // The focus followed the extra row down; the view goes back to the top.
    list->SetFocusedItem(0, false);
    list->ScrollTo(0, false);
    int first = 0;
    int last = 0;
    list->GetVisibleRange(first, last);
    PumpUntil([this] { return HasBitmaps(0, 3) && HasBitmaps(1, 2); }, "the thumbnails of the first rows");
    ASSERT_LT(last, 5);
    EXPECT_TRUE(list->GetRowLayout(5)->bitmaps.empty());
    const TorxBatchBuilderRowLayout& layout = *list->GetRowLayout(0);
    EXPECT_EQ(layout.sizes[0], wxSize(100, 75)) << "the shots are 4:3";

    // The middle of the second thumbnail on screen against the thumbnail itself: the
    // placeholder's grey gradient would differ.
    const wxImage shown = LoadScreenshot(Screenshot(list, "projectlist_rowA"));
    const wxImage thumbnail = layout.bitmaps[1].ConvertToImage();
    const wxRect cell = list->CalcScrolledRect(layout.current[1].x, layout.current[1].y + 12, 100, 75);
    int checked = 0;
    for (const wxPoint at : {wxPoint(30, 30), wxPoint(50, 37), wxPoint(70, 50)})
    {
        const wxColour expected(thumbnail.GetRed(at.x, at.y), thumbnail.GetGreen(at.x, at.y),
                                thumbnail.GetBlue(at.x, at.y));
        const wxColour seen = PixelAt(shown, cell.x + at.x, cell.y + at.y);
        EXPECT_LE(std::abs(seen.Red() - expected.Red()) + std::abs(seen.Green() - expected.Green()) +
                      std::abs(seen.Blue() - expected.Blue()),
                  12)
            << at.x << "," << at.y;
        checked += expected.Red() != expected.Green() || expected.Green() != expected.Blue();
    }
    EXPECT_GT(checked, 0) << "the points must show colour, not grey";

    list->ScrollTo(100000, false);
    PumpUntil([this] { return HasBitmaps(5, 2); }, "the thumbnails of the last row");
    EXPECT_TRUE(list->GetRowLayout(0)->bitmaps.empty());
}

TEST_F(ProjectListThumbnailTest, TheCacheHoldsOneReferencePerListedImage)
{
    Fill();
    list->RemoveImages(2, 0, 1);
    list->SplitProject(0, 1);
    list->MergeWithNext(2);
    std::map<wxString, int> listed;
    for (int row = 0; row < projects.NumElements(); ++row)
        for (const wxString& file : Files(row))
            ++listed[file];
    ASSERT_EQ(listed[Shot(100)], 3);
    TvkThumbnailCache& cache = list->GetThumbnailCache();
    for (const auto& [file, count] : listed)
    {
        // clang 14 cannot capture a structured binding by name: the lambdas capture a reference.
        const wxString& name = file;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(MessageOf([&] { cache.RemoveFile(name); }), "") << file;
        }
        EXPECT_NE(MessageOf([&] { cache.RemoveFile(name); }), "") << file << " held more than listed";
    }
}
}
