// The plot window's ticks, labels, margins and drawing, and the graph dialog's layout.
#include "GuiTestMain.h"
#include "TvkGraph.h"
#include "TvkSimpleDialog.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Tests the graph's number helpers with tables of cases, then a real graph window, then the layout
// of the dialog that stacks graphs. The tables call static functions and need no display, while
// the window and dialog tests skip without one. For the window tests, GraphWindow builds a fresh
// frame, panel and CountingGraph. Render draws that graph into a bitmap, ValueToPixel says where a
// value should appear, and PixelNear with IsNear judges the colour found there.
struct TickCase
{
    const char* name;
    // The bounds may come in either order. Tick number i lies at first + i * step, for i below
    // count.
    double a;
    double b;
    int hint;
    double first;
    double step;
    int count;
};

// GoogleTest finds this overload through the argument's type and prints the case's name instead of
// the bytes of the struct.
void PrintTo(const TickCase& c, std::ostream* out)
{
    *out << c.name;
}

class NiceTicks : public testing::TestWithParam<TickCase>
{
};

TEST_P(NiceTicks, RoundStepsCoverTheRange)
{
    const TickCase& c = GetParam();
    const TvkGraphTicks ticks = TvkGraph::NiceTicks(c.a, c.b, c.hint);
    EXPECT_DOUBLE_EQ(ticks.first, c.first);
    EXPECT_DOUBLE_EQ(ticks.step, c.step);
    EXPECT_EQ(ticks.count, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, NiceTicks,
    testing::Values(TickCase{"UnitRangeOnThreeHundredPixels", 0, 1, 6, 0, 0.2, 6},
                    TickCase{"ReversedBoundsGiveTheSameTicks", 1, 0, 6, 0, 0.2, 6},
                    TickCase{"HalfSteps", -1, 1, 4, -1, 0.5, 5},
                    TickCase{"EmorGraphRange", 0, -10, 6, -10, 2, 6},
                    TickCase{"VignettingGraphRange", 0, 1.2, 4, 0, 0.5, 3},
                    TickCase{"FirstTickRoundedUp", 0.05, 1, 5, 0.2, 0.2, 5},
                    TickCase{"NonPositiveHintCountsAsOne", 0, 1, 0, 0, 1, 2},
                    TickCase{"EmptyRangeHasNoTicks", 3, 3 + 1e-9, 5, 0, 1, 0},
                    TickCase{"EndlessRangeHasNoTicks", 0, INFINITY, 5, 0, 1, 0},
                    // A finite range whose round step lies beyond the largest double.
                    TickCase{"EndlessStepHasNoTicks", 0, 1.5e308, 1, 0, 1, 0},
                    TickCase{"UndefinedRangeHasNoTicks", NAN, 1, 5, 0, 1, 0}),
    [](const testing::TestParamInfo<TickCase>& info) { return info.param.name; });

struct LabelCase
{
    const char* name;
    double value;
    const char* text;
};

void PrintTo(const LabelCase& c, std::ostream* out)
{
    *out << c.name;
}

class TickLabels : public testing::TestWithParam<LabelCase>
{
};

TEST_P(TickLabels, FourSignificantDigits)
{
    EXPECT_EQ(TvkGraph::TickLabel(GetParam().value).ToStdString(), GetParam().text);
}

// In binary, 0.1 * 3 is slightly more than 0.3, so printing it in full would show a long tail of
// digits.
INSTANTIATE_TEST_SUITE_P(
    Values, TickLabels,
    testing::Values(LabelCase{"SumOfTenthsPrintsShort", 0.1 * 3, "0.3"},
                    LabelCase{"RoundsNegativeValues", -1234.56, "-1235"},
                    LabelCase{"SmallValues", 0.000123456, "0.0001235"},
                    LabelCase{"NearZeroIsZero", 1e-21, "0"},
                    LabelCase{"WholeNumbers", -10, "-10"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

TEST(SignificantDigits, NonPositiveDigitCountKeepsOne)
{
    EXPECT_DOUBLE_EQ(TvkGraph::ToSignificantDigits(0.37, 0), 0.4);
    // Rounding goes by magnitude, so the negative value mirrors the positive one: 0.37 gives 0.4
    // and -0.37 gives -0.4.
    EXPECT_DOUBLE_EQ(TvkGraph::ToSignificantDigits(-0.37, -3), -0.4);
}

// A graph with a constant function that counts the repaints asked of it.
class CountingGraph : public TvkGraph
{
public:
    CountingGraph(wxWindow* parent, const wxSize& size) : TvkGraph(parent, wxID_ANY, wxDefaultPosition, size) {}

    // Ignoring the argument makes the curve a horizontal line, so a single pixel row tells where
    // it must be.
    double GetValue(double) override { return value; }

    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override
    {
        ++refreshes;
        // Passed on to the base class, so the graph still repaints as usual while being counted.
        TvkGraph::Refresh(eraseBackground, rect);
    }

    double value = 0.6;
    int refreshes = 0;
};

class GraphWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "graph", wxDefaultPosition, wxSize(500, 400));
        // The panel takes the frame's client area, so the graph keeps the size it is given.
        auto* panel = new wxPanel(frame);
        graph = new CountingGraph(panel, wxSize(300, 200));
    }

    void TearDown() override
    {
        // Null when SetUp skipped, since TearDown runs even then. Destroying the frame also
        // deletes its children, so the panel and the graph must not be deleted separately.
        if (frame)
            frame->Destroy();
    }

    wxImage Render()
    {
        wxBitmap bitmap(graph->GetSize());
        {
            // The inner scope ends the DC and so releases the bitmap before it is converted. Draw
            // is called directly, so no paint event is needed.
            wxMemoryDC dc(bitmap);
            graph->Draw(dc);
        }
        return bitmap.ConvertToImage();
    }

    // The toolkit may smooth the edges of one-pixel lines: a pixel counts as the colour when
    // no channel is further than 40 from it. As text, so that a failure shows the channels.
    static std::string PixelNear(const wxImage& image, int x, int y, const wxColour& colour)
    {
        const wxColour pixel(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        const bool near = std::abs(pixel.Red() - colour.Red()) <= 40 &&
                          std::abs(pixel.Green() - colour.Green()) <= 40 && std::abs(pixel.Blue() - colour.Blue()) <= 40;
        // IsNear reads the verdict back from the start of this text, so the word "near" followed
        // by a blank must stay in step with it.
        return (near ? "near " : "far from ") + colour.GetAsString(wxC2S_CSS_SYNTAX).ToStdString() + ": " +
               pixel.GetAsString(wxC2S_CSS_SYNTAX).ToStdString();
    }

    static bool IsNear(const std::string& text)
    {
        return text.starts_with("near ");
    }

    wxFrame* frame = nullptr;
    CountingGraph* graph = nullptr;
};

TEST_F(GraphWindow, CarriesItsClassNameForDynamicCreation)
{
    // CountingGraph declares no class information of its own, so it reports that of its base.
    EXPECT_EQ(wxString(graph->GetClassInfo()->GetClassName()), "TvkGraph");
    wxObject* made = wxCreateDynamicObject("TvkGraph");
    ASSERT_NE(made, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<TvkGraph*>(made)->GetValue(0.5), 0.0);
    // The object was default-constructed and has no parent, so the test owns it and deletes it
    // directly.
    delete made;
}

TEST_F(GraphWindow, HidingBothLabelSetsLetsThePlotFillTheWindow)
{
    const wxRect labelled = graph->GetPlotRect();
    EXPECT_GT(labelled.x, 0);
    EXPECT_GT(labelled.y, 0);
    // GetRight and GetBottom give the last pixel inside, so 299 and 199 are the edges of a 300 by
    // 200 window.
    EXPECT_LT(labelled.GetRight(), 299);
    EXPECT_LT(labelled.GetBottom(), 199);
    graph->SetAxisLabels(false, false);
    EXPECT_EQ(graph->GetPlotRect(), wxRect(0, 0, 300, 200));
    // With the y labels alone, the left margin returns while the plot still reaches the right
    // edge.
    graph->SetAxisLabels(false, true);
    EXPECT_GT(graph->GetPlotRect().x, 0);
    EXPECT_EQ(graph->GetPlotRect().GetRight(), 299);
}

TEST_F(GraphWindow, AxisTitlesWidenTheMargins)
{
    const wxRect plain = graph->GetPlotRect();
    graph->xAxisTitle = "radius";
    graph->yAxisTitle = "falloff";
    graph->SetAxisLabels(true, true);
    const wxRect titled = graph->GetPlotRect();
    EXPECT_GT(titled.x, plain.x);
    // Pixel rows grow downwards, so a smaller bottom means a taller margin for the x title.
    EXPECT_LT(titled.GetBottom(), plain.GetBottom());
}

TEST_F(GraphWindow, RepaintsOnlyForChanges)
{
    graph->SetRange(0, 1, 1.2, 0);
    // Cleared after the first SetRange, which only sets a known range. The same range again, and a
    // curve that is already shown, must add nothing.
    graph->refreshes = 0;
    graph->SetRange(0, 1, 1.2, 0);
    graph->SetShowCurve(true);
    EXPECT_EQ(graph->refreshes, 0);
    graph->SetRange(0, 1, 2, 0);
    EXPECT_EQ(graph->refreshes, 1);
    graph->SetShowCurve(false);
    EXPECT_EQ(graph->refreshes, 2);
}

TEST_F(GraphWindow, VignettingRangePutsTheZeroLinesOnTheEdges)
{
    // The arguments are the x range from left to right, then the y values at the top and the
    // bottom.
    graph->SetRange(0, 1, 1.2, 0);
    const wxRect plot = graph->GetPlotRect();
    // The y labels run from 0 at the bottom up to 1.2 at the top.
    EXPECT_EQ(graph->ValueToPixel(true, 0.0, plot), plot.y + plot.height);
    EXPECT_EQ(graph->ValueToPixel(true, 1.2, plot), plot.y);
    EXPECT_EQ(graph->ValueToPixel(false, 0.0, plot), plot.x);
    // Value 1 maps to x + width, one past the last column of the rectangle, so the edge lines lie
    // just outside it.
    EXPECT_EQ(graph->ValueToPixel(false, 1.0, plot), plot.x + plot.width);

    const wxImage image = Render();
    // Between the ticks, whose marks touch the edges from outside.
    for (double v = 0.05; v < 1; v += 0.1)
    {
        const int x = graph->ValueToPixel(false, v, plot);
        EXPECT_PRED1(IsNear, PixelNear(image, x, plot.y + plot.height, *wxWHITE)) << "x " << v;
        // The same fractions are scaled to the y range: v = 0.05 samples the value 0.06.
        const int y = graph->ValueToPixel(true, v * 1.2, plot);
        EXPECT_PRED1(IsNear, PixelNear(image, plot.x, y, *wxWHITE)) << "y " << v * 1.2;
    }
    // Shows that white stands out from the background, as an all-white image would pass the checks
    // above. The offset of 3 avoids the curve, whose 0.6 is exactly the middle of 0 to 1.2.
    EXPECT_FALSE(IsNear(PixelNear(image, plot.x + plot.width / 2 + 3, plot.y + plot.height / 2 + 3, *wxWHITE)));
}

TEST_F(GraphWindow, DrawsTheCurveInsideThePlotOnly)
{
    graph->SetRange(0, 1, 1.2, 0);
    const wxRect plot = graph->GetPlotRect();
    const int curveRow = graph->ValueToPixel(true, graph->value, plot);
    const wxColour yellow(255, 255, 0);
    const wxImage shown = Render();
    for (int x = plot.x + 3; x < plot.x + plot.width; x += 11)
        EXPECT_PRED1(IsNear, PixelNear(shown, x, curveRow, yellow)) << "column " << x;

    // Above the plot the curve is clipped away.
    graph->value = 1.5;
    const wxImage clipped = Render();
    for (int y = 0; y < plot.y; ++y)
        EXPECT_FALSE(IsNear(PixelNear(clipped, plot.x + plot.width / 2, y, yellow))) << "row " << y;

    // Back in range, so that in the last check the curve is missing because it is switched off and
    // not because it is clipped.
    graph->value = 0.6;
    graph->SetShowCurve(false);
    const wxImage hidden = Render();
    for (int x = plot.x + 3; x < plot.x + plot.width; x += 11)
        EXPECT_FALSE(IsNear(PixelNear(hidden, x, curveRow, yellow))) << "column " << x;
}

TEST(SimpleDialog, GraphsShareTheHeightInsideTheirBorders)
{
    SKIP_WITHOUT_DISPLAY();
    auto* dialog = new TvkSimpleDialog(nullptr);
    EXPECT_EQ(wxString(dialog->GetName()), "dialog");
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    auto* upper = new TvkGraph(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    auto* lower = new TvkGraph(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    dialog->AddGraph(upper);
    dialog->AddGraph(lower);
    dialog->SetSize(500, 400);
    // Lays the graphs out at once instead of waiting for a size event.
    dialog->Layout();
    const wxSize client = dialog->GetClientSize();
    const wxRect top = upper->GetRect();
    const wxRect bottom = lower->GetRect();
    EXPECT_EQ(top.GetTopLeft(), wxPoint(5, 5));
    EXPECT_EQ(top.width, client.x - 10);
    EXPECT_NEAR(top.height, bottom.height, 1);
    // GetBottom is the last row inside, so the next graph starts 1 + 5 + 5 rows further on, with a
    // border of 5 from each graph.
    EXPECT_EQ(bottom.y, top.GetBottom() + 11);
    // The last client row is client.y - 1, and the border takes 5 more. Heights may differ by one
    // pixel: of 401 rows, 381 remain after four borders, an odd number.
    EXPECT_NEAR(bottom.GetBottom(), client.y - 6, 1);
    dialog->Destroy();
}
}
