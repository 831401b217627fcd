// The batch builder's row arithmetic and its tinted button pictures, without windows.
#include "TbqEmbeddedPictures.h"
#include "ThrownMessage.h"
#include "TorxBatchBuilderButtons.h"
#include "TorxBatchBuilderRowLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Checks two sets of arithmetic that need no window: how ArrangeRow and StepRowPositions place a
// row's cells, and how TintImage scales an image's colours and alpha. Both use tables of cases
// whose expected values were worked out from constants such as the pitch of 116 and the margin of
// 20, so a changed constant has to be followed here. The link height is kept apart from the tables
// and added to the expected row height in the test.
constexpr int kLinkHeight = 17;

struct ArrangeCase
{
    const char* name;
    int images;
    int layoutWidth;
    bool expanded;
    bool fits;
    int drawnCells;
    int cellsPerLine;
    std::vector<wxPoint> targets;
    int rowHeightWithoutLinks;
};

// Corners start at the margin of 20, so a line of 3 at pitch 116 is 20, 136 and 252.
std::vector<wxPoint> Line(int count, int pitch, int y = 20)
{
    std::vector<wxPoint> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(20 + i * pitch, y);
    return points;
}

std::vector<wxPoint> Squeezed10()
{
    // Seven drawn at pitch 50, the count cell at index 7, the rest one pitch behind it.
    std::vector<wxPoint> points = Line(8, 50);
    points.insert(points.end(), 2, wxPoint(420, 20));
    return points;
}

std::vector<wxPoint> Flow10()
{
    std::vector<wxPoint> points;
    for (int i = 0; i < 10; ++i)
        points.emplace_back(20 + (i % 4) * 116, 20 + (i / 4) * 116);
    return points;
}

// The pair 488 and 487 holds the border. Four images at 488 have a span of 348, and 348 / 3 = 116
// just fits. Five at 487 have 347 / 4 = 86, so 347 / 86 = 4 are drawn. On the row of 200 the span
// is 60: the pitch is held at 50, one cell is drawn, and the last two images share the corner at
// 120.
const ArrangeCase kArrangeCases[] = {
    {"threeFit", 3, 500, false, true, 3, 4, Line(3, 116), 152},
    {"oneAlwaysFits", 1, 130, false, true, 1, 1, Line(1, 116), 152},
    {"tenSqueezed", 10, 500, false, false, 7, 7, Squeezed10(), 152},
    {"tenExpanded", 10, 500, true, false, 10, 4, Flow10(), 100 + 252 + 32},
    {"fourExactlyFit", 4, 488, false, true, 4, 4, Line(4, 116), 152},
    {"fiveOnePixelShort", 5, 487, false, false, 4, 4, Line(5, 86), 152},
    {"fourOnNarrowRow", 4, 200, false, false, 1, 1, {{20, 20}, {70, 20}, {120, 20}, {120, 20}}, 152},
};

class ArrangeRowTest : public testing::TestWithParam<ArrangeCase>
{
};

TEST_P(ArrangeRowTest, PlacesCellsAsTheRowAllows)
{
    const ArrangeCase& c = GetParam();
    TorxBatchBuilderRowLayout layout;
    layout.expanded = c.expanded;
    const TorxRowArrangement changes = ArrangeRow(layout, c.images, c.layoutWidth, kLinkHeight);
    EXPECT_TRUE(changes.resized);
    EXPECT_TRUE(changes.targetsChanged);
    EXPECT_EQ(layout.fits, c.fits);
    EXPECT_EQ(layout.drawnCells, c.drawnCells);
    EXPECT_EQ(layout.cellsPerLine, c.cellsPerLine);
    EXPECT_EQ(layout.target, c.targets);
    EXPECT_EQ(layout.rowHeight, c.rowHeightWithoutLinks + kLinkHeight);
    // Nothing moved yet: the movement starts where the new cells appear.
    EXPECT_EQ(layout.start, std::vector<wxPoint>(c.images, wxPoint(0, 0)));
    // The targets are set but all current corners are still at 0, so the union is a single cell.
    EXPECT_EQ(layout.area, wxRect(0, 0, 100, 100));

    // A second pass with the same input must report nothing, or the list would repaint and animate
    // without end.
    const TorxRowArrangement again = ArrangeRow(layout, c.images, c.layoutWidth, kLinkHeight);
    EXPECT_FALSE(again.resized);
    EXPECT_FALSE(again.targetsChanged);
    EXPECT_FALSE(again.drawnCellsChanged);
}

INSTANTIATE_TEST_SUITE_P(Rows, ArrangeRowTest, testing::ValuesIn(kArrangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArrangeRow, StepsMoveFromStartToTargetTruncated)
{
    TorxBatchBuilderRowLayout layout;
    ArrangeRow(layout, 3, 500, kLinkHeight);
    StepRowPositions(layout, 0.5);
    EXPECT_EQ(layout.current, (std::vector<wxPoint>{{10, 10}, {68, 10}, {126, 10}}));
    // The cells reach from 10 to 126 + 100 = 226, a width of 216.
    EXPECT_EQ(layout.area, wxRect(10, 10, 216, 100));
    StepRowPositions(layout, 0.333);
    // 136 x 0.333 = 45.288, 252 x 0.333 = 83.916: truncated, never rounded.
    EXPECT_EQ(layout.current, (std::vector<wxPoint>{{6, 6}, {45, 6}, {83, 6}}));
    StepRowPositions(layout, 1);
    EXPECT_EQ(layout.current, layout.target);

    // A new target moves on from where the cells are now.
    layout.expanded = true;
    // Width 300 leaves a span of 160 and so 160 / 116 + 1 = 2 cells per line: five images take
    // three lines. The two new images start at 0, 0.
    const TorxRowArrangement grown = ArrangeRow(layout, 5, 300, kLinkHeight);
    EXPECT_TRUE(grown.resized);
    EXPECT_TRUE(grown.drawnCellsChanged);
    EXPECT_EQ(layout.start, (std::vector<wxPoint>{{20, 20}, {136, 20}, {252, 20}, {0, 0}, {0, 0}}));
    EXPECT_EQ(layout.target, (std::vector<wxPoint>{{20, 20}, {136, 20}, {20, 136}, {136, 136}, {20, 252}}));
}

struct TintCase
{
    const char* name;
    double rgb;
    double alpha;
    unsigned char expected[4];
};

// Products are cut and held at 255: 200 * 1.3 = 260 becomes 255, 3 * 1.3 = 3.9 becomes 3, and 3 *
// 0.5 = 1.5 becomes 1. The last case shows that an alpha factor of 0 leaves the colours alone.
const TintCase kTintCases[] = {
    {"copy", 1, 1, {200, 100, 3, 180}},
    {"hot", 1.3, 1, {255, 130, 3, 180}},
    {"pressed", 0.5, 1, {100, 50, 1, 180}},
    {"invisible", 1, 0, {200, 100, 3, 0}},
};

class TintImageTest : public testing::TestWithParam<TintCase>
{
};

TEST_P(TintImageTest, MultipliesAndTruncates)
{
    wxImage source(1, 1);
    source.SetRGB(0, 0, 200, 100, 3);
    source.SetAlpha();
    source.SetAlpha(0, 0, 180);
    const wxImage tinted = TintImage(source, GetParam().rgb, GetParam().alpha);
    const unsigned char* e = GetParam().expected;
    EXPECT_EQ(tinted.GetRed(0, 0), e[0]);
    EXPECT_EQ(tinted.GetGreen(0, 0), e[1]);
    EXPECT_EQ(tinted.GetBlue(0, 0), e[2]);
    EXPECT_EQ(tinted.GetAlpha(0, 0), e[3]);
    EXPECT_EQ(source.GetRed(0, 0), 200) << "the source stays";
}

INSTANTIATE_TEST_SUITE_P(Factors, TintImageTest, testing::ValuesIn(kTintCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TintImage, NeedsAlpha)
{
    const wxImage plain(2, 2);
    // The message is searched for the condition's text, so a failure for some other reason does
    // not pass.
    EXPECT_NE(MessageOf([&] { TintImage(plain, 1, 1); }).find("sourceimage.HasAlpha()"), std::string::npos);
}

TEST(TintImage, TheProgramsButtonPicturesCarryAlpha)
{
    // TintImage throws on a picture without alpha, so a replaced button picture that lacks it is
    // caught here.
    for (const char* name : {"removeroundbtn.png", "scissor_dash.png"})
    {
        wxImage image;
        ASSERT_TRUE(LoadEmbeddedImage(kEmbeddedPictures, kEmbeddedPicturesCount, name, image)) << name;
        EXPECT_TRUE(image.HasAlpha()) << name;
    }
}
}
