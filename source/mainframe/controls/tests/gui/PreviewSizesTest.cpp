// The thumbnail and main preview sizes come from the source-images grid, less the cells' margin.
#include "DataUnitTestSupport.h"
#include "GuiTestMain.h"
#include "ScopedTopFrame.h"
#include "TorxPreviewSizes.h"
#include "TorxSourceThumbnailList.h"

#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <optional>
#include <vector>

namespace
{
// Checks that the preview sizes follow the source-images grid's column widths and row height, and
// that they reach the data unit and the thumbnail strip. Each test gets its own top frame, and
// MakeGrid puts a two by two grid into a given parent. The first test measures such grids
// directly, while the second goes through UpdatePreviewSizes, once before a grid exists in the
// frame and once after.
struct SizeCase
{
    int column0;
    int column1;
    int rowHeight;
    TorxPreviewSizes sizes;
};

class PreviewSizesTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Top.emplace();
    }
    void TearDown() override { m_Top.reset(); }

    wxGrid* MakeGrid(wxWindow* parent, int column0, int column1, int rowHeight)
    {
        auto* grid = new wxGrid(parent, kSourceImagesGridId);
        grid->CreateGrid(2, 2);
        // The grid would widen cells below its own minimum.
        grid->SetColMinimalAcceptableWidth(0);
        grid->SetRowMinimalAcceptableHeight(0);
        grid->SetColSize(0, column0);
        grid->SetColSize(1, column1);
        // True resizes the two rows already created; otherwise only rows added later would get
        // this height.
        grid->SetDefaultRowSize(rowHeight, true);
        return grid;
    }

    std::optional<ScopedTopFrame> m_Top;
};

TEST_F(PreviewSizesTest, EachSizeLosesItsMarginOrBecomesTwo)
{
    // Eight comes off each measure, with two as the floor: 100 gives 92, 10 gives exactly 2, and 9
    // gives 2 instead of 1.
    const std::vector<SizeCase> cases = {
        {100, 200, 30, {92, 192, 22}},
        {10, 11, 10, {2, 3, 2}},
        {9, 0, 9, {2, 2, 2}},
        {66, 9, 64, {58, 2, 56}},
    };
    for (const SizeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column0 << " " << c.column1 << " " << c.rowHeight);
        wxGrid* grid = MakeGrid(m_Top->Get(), c.column0, c.column1, c.rowHeight);
        EXPECT_EQ(PreviewSizesFromGrid(*grid), c.sizes);
        grid->Destroy();
    }
}

TEST_F(PreviewSizesTest, DataUnitTakesTheThumbnailBoxOnlyWhileTheGridExists)
{
    std::unique_ptr<TorxDataUnit> unit = MakeDataUnit();
    int width = 0;
    int height = 0;
    unit->GetBitmaps().GetThumbnailBox(width, height);
    const int startWidth = width;
    const int startHeight = height;

    // The frame holds no grid yet, so the box must keep its starting values.
    UpdatePreviewSizes(*m_Top->Get(), *unit);
    unit->GetBitmaps().GetThumbnailBox(width, height);
    EXPECT_EQ(width, startWidth);
    EXPECT_EQ(height, startHeight);

    auto* page = new wxPanel(m_Top->Get(), 10005);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* strip = new TorxSourceThumbnailList(page, 10045);
    sizer->Add(strip, 0, wxEXPAND);
    sizer->Add(MakeGrid(page, 77, 150, 51), 1, wxEXPAND);
    page->SetSizer(sizer);
    UpdatePreviewSizes(*m_Top->Get(), *unit);
    unit->GetBitmaps().GetThumbnailBox(width, height);
    // Column 0 gives the width, 77 - 8 = 69, and the row height gives the height, 51 - 8 = 43.
    EXPECT_EQ(width, 69);
    EXPECT_EQ(height, 43);
    // The strip's box is the thumbnails' box, and the page gives the strip the height it asks.
    int scrollBar = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, strip);
    if (scrollBar <= 0)
        scrollBar = 20;
    // The strip's height builds on the box's width of 69, not on its height of 43.
    EXPECT_EQ(strip->GetBestSize().y, 69 + scrollBar + 8);
    EXPECT_EQ(strip->GetSize().y, 69 + scrollBar + 8);
}
}
