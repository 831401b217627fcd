// Drawing helpers of the owner-drawn controls on a context over a memory DC: clipping given
// back to the caller, alignment, tiling on the origin's grid, and region tests.
#include "GuiTestMain.h"
#include "TvkGraphicsDrawing.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/region.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Runs the drawing helpers on an off-screen white canvas of this size and judges them by the
// pixels they leave. A test clips the context, calls a helper with the region it claims is in
// force, and may then read the clip box or draw a fill to see which clip is active. Pixels() comes
// last, because it ends the context. IsInk and InkColumns reduce the image to dark or not dark,
// while the region tests need neither canvas nor display.
constexpr int kWidth = 120;
constexpr int kHeight = 40;

// A white canvas with a graphics context over it; Pixels() ends the drawing.
class Canvas
{
public:
    Canvas() : m_Bitmap(kWidth, kHeight, 24)
    {
        // The order matters: the DC needs the bitmap before it can clear it, and the context is
        // created from the DC once both are done.
        m_Dc.SelectObject(m_Bitmap);
        m_Dc.SetBackground(*wxWHITE_BRUSH);
        m_Dc.Clear();
        m_Context.reset(wxGraphicsContext::Create(m_Dc));
        m_Context->SetFont(wxFont(wxFontInfo(14)), *wxBLACK);
        // Without smoothing, the edge of a fill is either fully dark or untouched, so the checks
        // can name exact columns.
        m_Context->SetAntialiasMode(wxANTIALIAS_NONE);
    }

    wxGraphicsContext& Context() { return *m_Context; }

    wxImage Pixels()
    {
        // Destroying the context finishes its pending drawing, and only then is the bitmap
        // released from the DC and read. Context() must not be called after this, as the pointer
        // is null.
        m_Context.reset();
        m_Dc.SelectObject(wxNullBitmap);
        return m_Bitmap.ConvertToImage();
    }

private:
    wxBitmap m_Bitmap;
    wxMemoryDC m_Dc;
    // Declared last and so destroyed first, before the DC and the bitmap it draws on.
    std::unique_ptr<wxGraphicsContext> m_Context;
};

bool IsInk(const wxImage& image, int x, int y)
{
    // Red alone is enough for black on white, and 128 splits the range in the middle.
    return image.GetRed(x, y) < 128;
}

// The first and last columns holding ink, -1 when none.
std::pair<int, int> InkColumns(const wxImage& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (IsInk(image, x, y))
            {
                // Columns are visited from left to right, so the first hit fixes the left end and
                // each later one moves the right end.
                if (first < 0)
                    first = x;
                last = x;
            }
    return {first, last};
}

class DrawingHelpers : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

TEST_F(DrawingHelpers, TextLargerThanItsRectangleIsClippedAndTheCallersClipComesBack)
{
    Canvas canvas;
    const wxRegion caller(wxRect(0, 0, 100, 40));
    canvas.Context().Clip(caller);
    // The text may mark columns 10 to 29 and rows 5 to 34, and six wide letters do not fit into
    // that.
    DrawAlignedText(canvas.Context(), caller, wxRect(10, 5, 20, 30), "WWWWWW", 0, 0);
    double x = 0, y = 0, w = 0, h = 0;
    canvas.Context().GetClipBox(&x, &y, &w, &h);
    EXPECT_EQ(wxRect(wxRound(x), wxRound(y), wxRound(w), wxRound(h)), caller.GetBox());
    // The caller's clip is in force again: a fill reaches everything inside it and nothing else.
    canvas.Context().SetBrush(*wxBLACK_BRUSH);
    // Without a pen the fill has no outline that could reach beyond its one row.
    canvas.Context().SetPen(*wxTRANSPARENT_PEN);
    // Row 0 lies outside the text's rectangle, so if the text's clip were still in force, nothing
    // would appear here. With the caller's clip back, the fill stops after column 99.
    canvas.Context().DrawRectangle(0, 0, kWidth, 1);
    const wxImage pixels = canvas.Pixels();
    EXPECT_TRUE(IsInk(pixels, 99, 0));
    EXPECT_FALSE(IsInk(pixels, 100, 0));
    // Starts below the fill in row 0 and right of the text's last column, 10 + 20 - 1 = 29.
    for (int row = 1; row < kHeight; ++row)
        for (int column = 30; column < kWidth; ++column)
            ASSERT_FALSE(IsInk(pixels, column, row)) << "text beyond its rectangle at " << column << ", " << row;
    EXPECT_EQ(InkColumns(pixels).first, 0);
}

// The caller says a smaller region is in force than really is: only a helper that clipped puts
// that region in force, so a fill afterwards shows whether the text was clipped.
TEST_F(DrawingHelpers, TextNoLargerThanItsRectangleIsNotClipped)
{
    const wxRegion stated(wxRect(0, 0, 5, 5));
    for (int shortBy : {0, 1})
    {
        SCOPED_TRACE(shortBy);
        Canvas canvas;
        double w = 0, h = 0;
        canvas.Context().GetTextExtent("II", &w, &h);
        // Rounded up, the rectangle holds the text at shortBy 0. At shortBy 1 it is a pixel
        // narrower, which must make the helper clip.
        const wxRect rect(20, 0, static_cast<int>(std::ceil(w)) - shortBy, static_cast<int>(std::ceil(h)));
        DrawAlignedText(canvas.Context(), stated, rect, "II", 0, 0);
        canvas.Context().SetBrush(*wxBLACK_BRUSH);
        canvas.Context().SetPen(*wxTRANSPARENT_PEN);
        canvas.Context().DrawRectangle(0, kHeight - 2, kWidth, 2);
        // The corner pixel lies far outside the stated 5 by 5 region. It turns dark if no clip was
        // set and stays white if the helper put that region in force. Each pass needs its own
        // canvas because Pixels() ends it.
        EXPECT_EQ(IsInk(canvas.Pixels(), kWidth - 1, kHeight - 1), shortBy == 0);
    }
}

struct AlignCase
{
    const char* name;
    int alignment;
};

// Glyphs start a little right of their origin, never left of it.
constexpr int kSideBearing = 4;

void PrintTo(const AlignCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextAlignment : public testing::TestWithParam<AlignCase>
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

TEST_P(TextAlignment, OnlyTheFullCentreCentres)
{
    const AlignCase& c = GetParam();
    Canvas canvas;
    const wxRegion caller(wxRect(0, 0, kWidth, kHeight));
    canvas.Context().Clip(caller);
    double w = 0, h = 0;
    canvas.Context().GetTextExtent("II", &w, &h);
    DrawAlignedText(canvas.Context(), caller, wxRect(10, 2, 100, 36), "II", c.alignment, 0);
    // The rectangle runs from 10 to 110. For a text 20 wide, the centre starts at 10 + 80 / 2 =
    // 50, the right at 110 - 20 = 90 and the others at 10.
    const int expectedLeft = c.alignment == wxALIGN_CENTER  ? wxRound(10 + (100 - w) / 2)
                             : c.alignment == wxALIGN_RIGHT ? wxRound(110 - w)
                                                            : 10;
    const int first = InkColumns(canvas.Pixels()).first;
    EXPECT_GE(first, expectedLeft);
    EXPECT_LE(first, expectedLeft + kSideBearing);
}

// wxALIGN_CENTER combines the horizontal and vertical flags. The horizontal flag alone does not
// equal it, so that case expects the left edge.
INSTANTIATE_TEST_SUITE_P(Alignments, TextAlignment,
                         testing::Values(AlignCase{"Left", wxALIGN_LEFT},
                                         AlignCase{"CentreHorizontalAloneStaysLeft", wxALIGN_CENTER_HORIZONTAL},
                                         AlignCase{"Centre", wxALIGN_CENTER}, AlignCase{"Right", wxALIGN_RIGHT}));

// A 256 x 4 tile whose red channel is its column, so a pixel tells which tile column it shows.
wxBitmap GradientTile()
{
    // 256 columns use every value of a colour byte once, so no two columns look alike.
    wxImage image(256, 4);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 4; ++y)
            image.SetRGB(x, y, x, 0, 0);
    return wxBitmap(image);
}

TEST_F(DrawingHelpers, TilesSitOnAGridAnchoredAtTheOrigin)
{
    Canvas canvas;
    // Translated by 40 pixels: user x = -1 is pixel 39.
    canvas.Context().Translate(40, 0);
    // Given in user coordinates, like the clip: -1 to 8, which is pixels 39 to 48 after the
    // translation.
    const wxRegion caller(wxRect(-1, 0, 10, 4));
    canvas.Context().Clip(caller);
    DrawTiledBitmap(canvas.Context(), caller, wxRect(-1, 0, 10, 4), GradientTile());
    double x = 0, y = 0, w = 0, h = 0;
    canvas.Context().GetClipBox(&x, &y, &w, &h);
    EXPECT_EQ(wxRect(wxRound(x), wxRound(y), wxRound(w), wxRound(h)), caller.GetBox());
    const wxImage pixels = canvas.Pixels();
    EXPECT_EQ(pixels.GetRed(39, 0), 255) << "the first tile starts at -256";
    // White also has a red value of 255, so green has to be 0 to show that this is the tile's last
    // column and not bare canvas.
    EXPECT_EQ(pixels.GetGreen(39, 0), 0);
    EXPECT_EQ(pixels.GetRed(40, 0), 0);
    // Pixel 48 is user x = 8, the last column inside the rectangle, and row 3 is its last row.
    EXPECT_EQ(pixels.GetRed(48, 3), 8);
    EXPECT_EQ(pixels.GetRed(38, 0), 255) << "left of the rectangle stays white";
    EXPECT_EQ(pixels.GetGreen(38, 0), 255);
    EXPECT_EQ(pixels.GetGreen(49, 0), 255) << "right of the rectangle stays white";
}

TEST_F(DrawingHelpers, EmptyBitmapOrUnsetRegionDrawsNothing)
{
    Canvas canvas;
    const wxRegion caller(wxRect(0, 0, kWidth, kHeight));
    canvas.Context().Clip(caller);
    DrawTiledBitmap(canvas.Context(), caller, wxRect(0, 0, 50, 20), wxBitmap());
    double x = 0, y = 0, w = 0, h = 0;
    canvas.Context().GetClipBox(&x, &y, &w, &h);
    EXPECT_EQ(wxRect(wxRound(x), wxRound(y), wxRound(w), wxRound(h)), caller.GetBox());
    DrawTiledBitmap(canvas.Context(), wxRegion(), wxRect(0, 0, 50, 20), GradientTile());
    // The columns a 50-pixel tiling would show have red values from 0 to 49, all of which count as
    // ink, so -1 proves that neither call drew.
    EXPECT_EQ(InkColumns(canvas.Pixels()).first, -1);
}

TEST(RegionTests, RectanglesTouchingARegion)
{
    const wxRegion region(wxRect(10, 10, 20, 20));
    EXPECT_TRUE(RectTouchesRegion(region, wxRect(15, 15, 2, 2)));
    // Covers 0 to 10 and so shares the single pixel (10, 10) with the region, while the 10 by 10
    // rectangle below ends at 9 and misses it.
    EXPECT_TRUE(RectTouchesRegion(region, wxRect(0, 0, 11, 11)));
    // The region covers 10 to 29, so a rectangle starting at 30 is only adjacent.
    EXPECT_FALSE(RectTouchesRegion(region, wxRect(30, 10, 5, 5))) << "right and bottom are exclusive";
    EXPECT_FALSE(RectTouchesRegion(region, wxRect(0, 0, 10, 10)));
    EXPECT_FALSE(RectTouchesRegion(wxRegion(), wxRect(0, 0, 100, 100))) << "a region never set";
}

TEST(RegionTests, CopyIsSharedAndSelfCopyHarmless)
{
    const wxRegion source(wxRect(1, 2, 3, 4));
    wxRegion destination;
    CopyRegion(source, destination);
    EXPECT_EQ(destination.GetBox(), wxRect(1, 2, 3, 4));
    // A copy that cleared its destination before reading the source would lose the box here.
    CopyRegion(destination, destination);
    EXPECT_EQ(destination.GetBox(), wxRect(1, 2, 3, 4));
}
}
