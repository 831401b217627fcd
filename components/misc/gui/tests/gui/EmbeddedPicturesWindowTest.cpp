// The compiled-in pictures as bitmaps, and a contact sheet of all of them for the developer.
#include "GuiTestMain.h"
#include "TbqEmbeddedPictures.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace
{
// Loads pictures by name with LoadEmbeddedPNG, first checking known and unknown names, then
// walking the kEmbeddedPictures table to draw its entries on one sheet. The sheet test runs one
// layout function twice, to measure and then to paint, so both passes must place cells alike.
class EmbeddedPicturesWindowTest : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

TEST_F(EmbeddedPicturesWindowTest, BitmapsKeepSizeAndAlpha)
{
    struct Expected
    {
        const char* name;
        wxSize size;
    };
    // The 19 by 64 and 500 by 300 pictures would expose a swapped width and height, which the
    // square ones cannot.
    for (const Expected& expected : {Expected{"file_new.png", wxSize(24, 24)}, Expected{"icon64.png", wxSize(64, 64)},
                                     Expected{"scissor_dash.png", wxSize(19, 64)},
                                     Expected{"splashscreen.png", wxSize(500, 300)}})
    {
        wxBitmap bitmap;
        ASSERT_TRUE(LoadEmbeddedPNG(expected.name, bitmap)) << expected.name;
        ASSERT_TRUE(bitmap.IsOk()) << expected.name;
        EXPECT_EQ(bitmap.GetSize(), expected.size) << expected.name;
        EXPECT_TRUE(bitmap.HasAlpha()) << expected.name;
    }
}

TEST_F(EmbeddedPicturesWindowTest, UnknownNameLeavesTheBitmapAlone)
{
    const wxBitmap before(7, 5);
    // The last two names differ from loadable ones only in letter case, so the lookup must be
    // case-sensitive.
    for (const char* name : {"nothing.png", "Splashscreen.png", "ICON64.png"})
    {
        wxBitmap bitmap = before;
        EXPECT_FALSE(LoadEmbeddedPNG(name, bitmap)) << name;
        // IsSameAs compares the shared bitmap data, not pixels, so even an equal-looking
        // replacement would fail here.
        EXPECT_TRUE(bitmap.IsSameAs(before)) << name;
    }
}

// Every picture four times enlarged, pixel for pixel, over a chequered ground that shows its
// transparency, with its name below, into screenshots/<test program>/pictures.png. Drawn off
// screen: the enlarged splash screen alone is wider than the test display.
TEST_F(EmbeddedPicturesWindowTest, ContactSheetOfAllPictures)
{
    constexpr int kScale = 4;
    constexpr int kMargin = 12;
    constexpr int kCellWidth = 250;
    constexpr int kLabelHeight = 24;
    // Comes to 2024, so a 500-pixel-wide picture fills a row exactly: 12 + 2000 + 12.
    constexpr int kSheetWidth = 500 * kScale + 2 * kMargin;

    // Lays the cells out in rows; with dc null it only measures.
    const auto layOut = [&](wxDC* dc) {
        int x = kMargin, y = kMargin, rowHeight = 0;
        for (std::size_t i = 0; i < kEmbeddedPicturesCount; ++i)
        {
            wxBitmap bitmap;
            // The lambda returns an int, so the ASSERT macros, which return nothing, cannot be
            // used here.
            EXPECT_TRUE(LoadEmbeddedPNG(kEmbeddedPictures[i].name, bitmap));
            const wxSize size = bitmap.GetSize() * kScale;
            const int cellWidth = std::max(kCellWidth, size.x + kMargin);
            // A cell that just fits stays: at x = 12 a 2012-wide cell reaches 2024, which is not
            // greater than the sheet width.
            if (x + cellWidth > kSheetWidth)
            {
                x = kMargin;
                y += rowHeight;
                rowHeight = 0;
            }
            rowHeight = std::max(rowHeight, size.y + kLabelHeight + kMargin);
            if (dc)
            {
                for (int cy = 0; cy < size.y; cy += 8)
                    for (int cx = 0; cx < size.x; cx += 8)
                    {
                        const bool dark = ((cx + cy) / 8) % 2 != 0;
                        dc->SetBrush(wxBrush(dark ? wxColour(200, 200, 200) : wxColour(240, 240, 240)));
                        // Squares at the right and bottom edges are cut to the picture: at width
                        // 76 the last column is 4 wide.
                        dc->DrawRectangle(x + cx, y + cy, std::min(8, size.x - cx), std::min(8, size.y - cy));
                    }
                const wxImage enlarged = bitmap.ConvertToImage().Scale(size.x, size.y, wxIMAGE_QUALITY_NEAREST);
                dc->DrawBitmap(wxBitmap(enlarged), x, y, true);
                dc->DrawText(kEmbeddedPictures[i].name, x, y + size.y + 4);
            }
            x += cellWidth;
        }
        // The last row has not been added to y yet, so its height is added here.
        return y + rowHeight + kMargin;
    };

    // The height must be known before the bitmap exists, hence the measuring pass.
    wxBitmap sheet(kSheetWidth, layOut(nullptr), 24);
    {
        // The inner block destroys the DC, releasing the sheet before it is converted to an image.
        wxMemoryDC dc(sheet);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        dc.SetTextForeground(*wxBLACK);
        layOut(&dc);
    }
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path folder = exe.parent_path() / "screenshots" / exe.filename();
    std::filesystem::create_directories(folder);
    const wxImage image = sheet.ConvertToImage();
    // The white ground and the two greys give only three colours, so a sheet without pictures
    // should fall short.
    EXPECT_GT(image.CountColours(1000), 16u);
    EXPECT_TRUE(image.SaveFile((folder / "pictures.png").string(), wxBITMAP_TYPE_PNG));
}
}
