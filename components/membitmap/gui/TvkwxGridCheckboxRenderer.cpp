// The grid's check-box renderer and its two pictures.
#include "TvkwxGridCheckboxRenderer.h"

#include <wx/dc.h>

#include <array>
#include <cstdint>

namespace
{
// Paints two small square pictures in memory when a renderer is built, and copies one of them into
// a cell at each drawing. The constructor sends both through Paint, which takes a pixel's colour
// from the frame, the tick table or the gradient. Draw then reads the cell's text to choose
// between a bare background and one of the two pictures.
constexpr int kSide = TvkwxGridCheckboxRenderer::kPictureSide;

struct Rgb
{
    std::uint8_t red, green, blue;
};

constexpr Rgb kFrame{0x1C, 0x51, 0x80};
constexpr Rgb kTick{0x21, 0xA1, 0x21};
constexpr Rgb kUntickedCorner{0xDC, 0xDC, 0xD7};
constexpr Rgb kTickedCorner{0xE2, 0xE2, 0xDD};

// The tick: for each picture row, the first and last column of up to two runs (-1: none).
struct TickRow
{
    int row;
    int from1, to1, from2, to2;
};
constexpr std::array<TickRow, 7> kTickRows{{
    {3, 9, 9, -1, -1},
    {4, 8, 9, -1, -1},
    {5, 3, 3, 7, 9},
    {6, 3, 4, 6, 8},
    {7, 3, 7, -1, -1},
    {8, 4, 6, -1, -1},
    {9, 5, 5, -1, -1},
}};

bool OnTick(int x, int y)
{
    // An unused run of -1 to -1 matches no picture column, since x starts at 0. Picture row 5
    // matches columns 3, 7, 8 and 9.
    for (const TickRow& row : kTickRows)
        if (row.row == y && ((x >= row.from1 && x <= row.to1) || (x >= row.from2 && x <= row.to2)))
            return true;
    return false;
}

// Inside the frame the colour runs evenly from corner at the upper left to white at the lower
// right, along the diagonal.
std::uint8_t Blend(std::uint8_t corner, int step)
{
    // Inside the frame x and y run from 1 to 11, so step runs from 0 to 20, which is kSteps.
    // Adding kSteps before dividing by twice kSteps rounds to the nearest level: corner 220 at
    // step 10 gives 220 + 720 / 40 = 238, and step 20 gives exactly 255.
    constexpr int kSteps = 2 * (kSide - 3);
    return static_cast<std::uint8_t>(corner + ((255 - corner) * step * 2 + kSteps) / (2 * kSteps));
}

void Paint(TvkMemBitmap& picture, const Rgb& corner, bool ticked)
{
    picture.SetSizeAndFormat(kSide, kSide, pf24bit, false);
    for (int y = 0; y < kSide; ++y)
    {
        std::uint8_t* line = picture.GetLine(y);
        for (int x = 0; x < kSide; ++x)
        {
            Rgb colour;
            if (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1)
                colour = kFrame;
            else if (ticked && OnTick(x, y))
                colour = kTick;
            else
            {
                const int step = (x - 1) + (y - 1);
                colour = Rgb{Blend(corner.red, step), Blend(corner.green, step), Blend(corner.blue, step)};
            }
            // Three bytes a pixel, red first, to match the pf24bit format set above.
            line[3 * x] = colour.red;
            line[3 * x + 1] = colour.green;
            line[3 * x + 2] = colour.blue;
        }
    }
}
}

TvkwxGridCheckboxRenderer::TvkwxGridCheckboxRenderer()
{
    Paint(m_Unticked, kUntickedCorner, false);
    Paint(m_Ticked, kTickedCorner, true);
}

TvkwxGridCheckboxRenderer::~TvkwxGridCheckboxRenderer() = default;

void TvkwxGridCheckboxRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                     int col, bool)
{
    const wxColour background =
        grid.IsInSelection(row, col) ? grid.GetSelectionBackground() : attr.GetBackgroundColour();
    const wxString value = grid.GetCellValue(row, col);
    if (value == "empty")
    {
        // With a pen the rectangle would get an outline; the brush alone fills the cell.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(background));
        dc.DrawRectangle(rect);
        return;
    }
    const bool ticked = !(value.empty() || value == "0");
    TvkMemBitmap& picture = ticked ? m_Ticked : m_Unticked;
    picture.DrawCentered(&dc, TvkRect{rect.x, rect.y, rect.width, rect.height}, background);
}

wxSize TvkwxGridCheckboxRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    // Either picture would do: Paint gives both the same size.
    return wxSize(m_Unticked.GetWidth(), m_Unticked.GetHeight());
}

wxGridCellRenderer* TvkwxGridCheckboxRenderer::Clone() const
{
    // The copy paints its own pictures, which depend on nothing held by this renderer.
    return new TvkwxGridCheckboxRenderer();
}
