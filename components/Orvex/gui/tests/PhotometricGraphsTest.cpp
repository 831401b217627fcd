// The response and vignetting graphs: their ranges and the curves they sample.
#include "GuiTestMain.h"
#include "TbqEmorGraph.h"
#include "TbqVignettingGraph.h"
#include "TvkEmorResponse.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Checks the curves and pixel ranges of the two graphs on real widgets, in a frame the tests do
// not show. SetUp builds the frame and a panel, and each test puts one graph on that panel and
// compares GetValue with a value worked out without the graph. Two of the tests also check which
// pixel row a value lands on.
class PhotometricGraphs : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "graphs", wxDefaultPosition, wxSize(500, 400));
        panel = new wxPanel(frame);
    }

    void TearDown() override
    {
        // Null when SetUp left before creating the frame. The frame takes the panel and the graph
        // down with it, so the tests do not delete what they make with new.
        if (frame)
            frame->Destroy();
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

TEST_F(PhotometricGraphs, EmptyEmorCoefficientsDrawTheMeanInverseCurve)
{
    auto* graph = new TbqEmorGraph(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxBORDER_NONE);
    graph->SetCoefficients({}, 1);
    for (int index : {1, 100, 512, 1000, 1023})
    {
        const double x = index / 1023.0;
        EXPECT_NEAR(graph->GetValue(x), std::log2(TvkEmorResponse().GetTableValue(index, true)), 1e-9) << x;
    }
    // Black has no logarithm: it is drawn at log2(1e-10), below the plot's bottom edge.
    EXPECT_NEAR(graph->GetValue(0.0), std::log2(1e-10), 1e-9);
    const wxRect plot = graph->GetPlotRect();
    EXPECT_EQ(graph->ValueToPixel(true, 0.0, plot), plot.y);
    EXPECT_EQ(graph->ValueToPixel(true, -10.0, plot), plot.y + plot.height);
    // log2(1e-10) is about -33.2, far past the -10 at the bottom edge.
    EXPECT_GT(graph->ValueToPixel(true, graph->GetValue(0.0), plot), plot.y + plot.height);
}

TEST_F(PhotometricGraphs, EmorGraphFollowsItsCoefficientsAndForm)
{
    auto* graph = new TbqEmorGraph(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxBORDER_NONE);
    const std::vector<double> coefficients{0.4, -0.2, 0.1};
    TvkEmorResponse response;
    response.SetCoefficients(coefficients);
    for (int inverse : {0, 1})
    {
        // One graph serves both forms, so the second pass also shows that the earlier inverse flag
        // does not stick.
        graph->SetCoefficients(coefficients, inverse);
        for (double x : {0.05, 0.3, 0.77})
            EXPECT_NEAR(graph->GetValue(x), std::log2(response.Evaluate(x, inverse != 0)), 1e-12)
                << inverse << " " << x;
    }
}

TEST_F(PhotometricGraphs, VignettingGraphIsTheEvenPolynomialOfTheRadius)
{
    auto* graph = new TbqVignettingGraph(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxBORDER_NONE);
    const wxRect plot = graph->GetPlotRect();
    EXPECT_EQ(graph->ValueToPixel(true, 2.0, plot), plot.y);
    EXPECT_EQ(graph->ValueToPixel(true, 0.0, plot), plot.y + plot.height);
    for (double r : {0.0, 0.5, 1.0})
        EXPECT_DOUBLE_EQ(graph->GetValue(r), 1.0) << "empty coefficients, radius " << r;
    graph->SetCoefficients({-0.3, -0.1});
    // At r = 0.5 the expected value is 1 - 0.3 * 0.25 - 0.1 * 0.0625 = 0.91875.
    for (double r : {0.0, 0.25, 0.5, 0.9, 1.0})
        EXPECT_NEAR(graph->GetValue(r), 1 - 0.3 * r * r - 0.1 * std::pow(r, 4), 1e-15) << r;
}
}
