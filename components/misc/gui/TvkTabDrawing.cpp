// How one tab of a tab bar looks: faces, tops with their corner images, sides and the label.
#include "TvkTabDrawing.h"

#include "TbqGuiShutdown.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace
{
// Paints one tab on the caller's wxDC in layers: face, top edge, corner images, sides and finally
// the clipped label. Later layers cover pixels of earlier ones, so their order matters. Lines,
// gradients and fills all end up as pen-less filled rectangles, which gives them exact pixel
// extents. The corner images are built together from pixel tables on first use, shared by later
// calls and handed to the GUI shutdown hook for release.
enum Corner
{
    kNormalLeft,
    kNormalRight,
    kOrangeLeft,
    kSelectedRight,
    kHotRight,
    // Sizes both the pixel table and the bitmap array; the enumerators index them, so their order
    // must match the entries of kCorners.
    kCornerCount
};

// Rows top to bottom, pixels left to right, 0xRRGGBB.
struct CornerPixels
{
    int width;
    // Room for the widest image, 4 by 3; an image 3 wide uses the first 9 entries and the rest are
    // never read.
    std::array<std::uint32_t, 12> pixels;
};

constexpr CornerPixels kCorners[kCornerCount] = {
    {3, {0xF1EFDF, 0xD0D6D0, 0xA9B9BF, 0xD0D6D0, 0xB6C4CD, 0xE4E9EC, 0xA9B9BF, 0xE3E9EC, 0xFEFEFE}},
    {4,
     {0xA1B3BB, 0xC8D1CD, 0xF1EFDF, 0xF1EFDF, 0xEDF1F3, 0xB6C4CD, 0xD0D6D0, 0xF1EFDF, 0xFEFEFD, 0xE3E9EB, 0xA9B9BF,
      0xF1EFDF}},
    {3, {0xF1EFDF, 0xE1C68E, 0xEB972E, 0xE1C68E, 0xEE9F31, 0xF9B938, 0xDDA153, 0xF9B838, 0xFFC73C}},
    {3, {0xE4973C, 0xDDC28D, 0xF1EFDF, 0xFBBE39, 0xEE9F31, 0xE1C68E, 0xFFC73C, 0xF9B838, 0xDDA153}},
    {4,
     {0xE4973C, 0xDDC28D, 0xF1EFDF, 0xF1EFDF, 0xFBBE39, 0xEE9F31, 0xE1C68E, 0xF1EFDF, 0xFFC73C, 0xF9B838, 0xDDA153,
      0xF1EFDF}},
};
constexpr int kCornerHeight = 3;

std::array<wxBitmap, kCornerCount>* g_Corners = nullptr;

const wxBitmap& CornerBitmap(Corner corner)
{
    // Built on first use because wxBitmap needs a running GUI, which static initialisation would
    // precede. The pointer is cleared with the delete, so no stale array stays reachable; returned
    // references last only until then.
    if (!g_Corners)
    {
        g_Corners = new std::array<wxBitmap, kCornerCount>;
        ReleaseAtGuiShutdown([] {
            delete g_Corners;
            g_Corners = nullptr;
        });
        for (int c = 0; c < kCornerCount; ++c)
        {
            wxImage image(kCorners[c].width, kCornerHeight, false);
            for (int i = 0; i < kCorners[c].width * kCornerHeight; ++i)
            {
                const std::uint32_t rgb = kCorners[c].pixels[i];
                // For a width of 4, entry 6 lands in column 2 of row 1.
                image.SetRGB(i % kCorners[c].width, i / kCorners[c].width, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF,
                             rgb & 0xFF);
            }
            (*g_Corners)[c] = wxBitmap(image);
        }
    }
    return (*g_Corners)[corner];
}

void FillRect(wxDC& dc, const wxColour& colour, int x, int y, int width, int height)
{
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    // With a visible pen DrawRectangle would also outline the area in the pen's colour.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(x, y, width, height);
}

void VerticalLine(wxDC& dc, const wxColour& colour, int x, int top, int bottom)
{
    DrawTabLine(dc, colour, wxPoint(x, top), wxPoint(x, bottom));
}

const wxColour kUnselectedEdge(145, 167, 180);
}

void DrawTabLine(wxDC& dc, const wxColour& colour, const wxPoint& from, const wxPoint& to)
{
    // Pixels from .. to - 1 exactly; a cairo DC strokes one-pixel lines half a pixel off the
    // grid, which half-paints both end pixels whatever the cap.
    const int x = std::min(from.x, to.x), y = std::min(from.y, to.y);
    // The side without extent becomes one pixel thick: (5, 3) to (5, 23) fills 1 by 20. Equal
    // points still paint one pixel.
    FillRect(dc, colour, x, y, std::max(std::abs(to.x - from.x), 1), std::max(std::abs(to.y - from.y), 1));
}

wxColour TabBaselineColour()
{
    return wxColour(145, 155, 156);
}

void DrawTabGradient(wxDC& dc, const wxRect& rect, const wxColour& from, const wxColour& to)
{
    // The height is the divisor of the colour step below.
    if (rect.height <= 0)
        return;
    const int channels[2][3] = {{from.Red(), from.Green(), from.Blue()}, {to.Red(), to.Green(), to.Blue()}};
    double value[3], step[3];
    for (int c = 0; c < 3; ++c)
    {
        value[c] = channels[0][c];
        // The colour to itself is not painted: 246 to 240 over 6 rows steps by -1 and ends at 241.
        // A second gradient starting at to therefore continues without a repeated row.
        step[c] = static_cast<double>(channels[1][c] - channels[0][c]) / rect.height;
    }
    for (int row = rect.y; row < rect.y + rect.height; ++row)
    {
        // Truncating value + 0.5 rounds the non-negative channel values. The line leaves out
        // its end point and starts at the row's first pixel.
        const wxColour colour(static_cast<unsigned char>(value[0] + 0.5), static_cast<unsigned char>(value[1] + 0.5),
                              static_cast<unsigned char>(value[2] + 0.5));
        DrawTabLine(dc, colour, wxPoint(rect.x, row), wxPoint(rect.x + rect.width, row));
        for (int c = 0; c < 3; ++c)
            value[c] += step[c];
    }
}

void DrawTab(wxDC& dc, const wxRect& rect, const TvkTabLook& look, const wxFont& normalFont, const wxFont& boldFont)
{
    const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (!look.selected)
    {
        // The upper band covers at most rows y + 1 to y + 6 and the lower one the rest: a height
        // of 21 gives 6 and 14 rows. They join at the same colour.
        DrawTabGradient(dc, wxRect(x + 1, y + 1, w - 2, std::min(h - 1, 6)), wxColour(255, 255, 255),
                        wxColour(246, 246, 242));
        if (h > 7)
            DrawTabGradient(dc, wxRect(x + 1, y + 7, w - 2, h - 7), wxColour(246, 246, 242), wxColour(240, 240, 234));
    }
    else if (h > 3)
        FillRect(dc, wxColour(252, 252, 254), x + 1, y + 3, w - 2, h - 3);

    if (!look.selected && !look.hot)
    {
        DrawTabLine(dc, kUnselectedEdge, wxPoint(x + 1, y), wxPoint(x + w - 2, y));
        dc.DrawBitmap(CornerBitmap(kNormalLeft), x, y, false);
        dc.DrawBitmap(CornerBitmap(kNormalRight), x + w - 4, y, false);
    }
    else
    {
        // For a hot tab this covers the first two gradient rows; the corner images then go over
        // the ends of the band and the line.
        FillRect(dc, wxColour(255, 200, 60), x + 1, y + 1, w - 2, 2);
        DrawTabLine(dc, wxColour(230, 139, 44), wxPoint(x + 1, y), wxPoint(x + w - 2, y));
        dc.DrawBitmap(CornerBitmap(kOrangeLeft), x, y, false);
        // Both images end in the tab's last column, but the hot one is a pixel wider because an
        // unselected tab has its right edge one column further in.
        if (look.selected)
            dc.DrawBitmap(CornerBitmap(kSelectedRight), x + w - 3, y, false);
        else
            dc.DrawBitmap(CornerBitmap(kHotRight), x + w - 4, y, false);
    }

    if (h > 3)
    {
        // The sides start at y + 3, directly below the three-pixel corner images. At width 60 a
        // selected tab has its right edge in column 59, another tab in column 58 with a lighter
        // line in 59.
        if (look.selected)
        {
            VerticalLine(dc, TabBaselineColour(), x, y + 3, y + h);
            VerticalLine(dc, TabBaselineColour(), x + w - 1, y + 3, y + h);
        }
        else
        {
            VerticalLine(dc, kUnselectedEdge, x, y + 3, y + h);
            VerticalLine(dc, kUnselectedEdge, x + w - 2, y + 3, y + h);
            VerticalLine(dc, wxColour(241, 239, 223), x + w - 1, y + 3, y + h);
        }
    }

    if (look.label.empty())
        return;
    // Has to precede GetTextExtent, which measures with the font currently set; the bold label
    // would otherwise be centred by the wrong width.
    dc.SetFont(look.highlight ? boldFont : normalFont);
    wxCoord textWidth = 0, textHeight = 0;
    dc.GetTextExtent(look.label, &textWidth, &textHeight);
    const wxRect& text = look.textRect;
    // A label wider than textRect gets a negative offset, (100 - 130) / 2 = -15, so it stays
    // centred and loses both ends to the clipping.
    dc.SetClippingRegion(text);
    dc.SetTextForeground(look.enabled ? *wxBLACK : *wxLIGHT_GREY);
    dc.DrawText(look.label, text.x + (text.width - textWidth) / 2, text.y + (text.height - textHeight) / 2);
    dc.DestroyClippingRegion();
}
