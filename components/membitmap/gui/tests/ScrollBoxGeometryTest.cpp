// The bitmap viewer's geometry without a window: mappings for every turn and zoom, the canvas
// size, the fit zoom, the rectangle's handles and edits, labels and the magnifier's placement.
#include "TvkScrollBoxGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The rectangle and its mode keep their defaults, with no rectangle shown; tests that need one set
// both afterwards.
TvkScrollBoxGeometry Geometry(int width, int height, int zoom, int rotation, int margin = 10)
{
    TvkScrollBoxGeometry g;
    g.width = width;
    g.height = height;
    g.zoom = zoom;
    g.rotation = rotation;
    g.margin = margin;
    return g;
}
}

TEST(ScrollBoxGeometry, MappingsRoundTripForEveryTurnZoomAndMargin)
{
    // The zoom range runs through -1, 0 and 1 too, so both mappings must stay each other's inverse
    // where reduction turns into enlargement.
    for (int rotation = 0; rotation < 4; ++rotation)
        for (int zoom = -20; zoom <= 20; ++zoom)
            for (const int margin : {0, 10, 37})
            {
                const TvkScrollBoxGeometry g = Geometry(64, 40, zoom, rotation, margin);
                // The centres of the first and the last pixel, and one point that is no pixel
                // centre.
                for (const wxRealPoint p : {wxRealPoint(0.5, 0.5), wxRealPoint(63.5, 39.5), wxRealPoint(17.25, 3.75)})
                {
                    const wxRealPoint back = g.VirtualToBitmap(g.BitmapToVirtual(p));
                    EXPECT_NEAR(back.x, p.x, 1e-9) << rotation << " " << zoom << " " << margin;
                    EXPECT_NEAR(back.y, p.y, 1e-9) << rotation << " " << zoom << " " << margin;
                }
            }
}

TEST(ScrollBoxGeometry, TurnsMoveThePixelsAsTheViewDoes)
{
    // A 40 x 30 bitmap turned once: its top-left pixel lies at the upper right.
    const TvkScrollBoxGeometry turned = Geometry(40, 30, 1, 1, 10);
    // One turn is clockwise and sends pixel (x, y) to (height - 1 - y, x): (0, 0) goes to (29, 0)
    // and (39, 0) to (29, 39), each with the margin of 10 added.
    EXPECT_EQ(turned.PixelToCanvas({0, 0}), wxPoint(10 + 29, 10));
    EXPECT_EQ(turned.PixelToCanvas({39, 0}), wxPoint(10 + 29, 10 + 39));
    const wxSize canvas = turned.CanvasSize();
    EXPECT_NEAR(canvas.x, 30 + 20, 1);
    EXPECT_NEAR(canvas.y, 40 + 20, 1);
    EXPECT_EQ(Geometry(40, 30, 1, 0).CanvasSize(), wxSize(60, 50));
    EXPECT_EQ(Geometry(40, 30, 1, 2).PixelToCanvas({0, 0}), wxPoint(10 + 39, 10 + 29));
    EXPECT_EQ(Geometry(40, 30, 1, 3).PixelToCanvas({0, 0}), wxPoint(10, 10 + 39));
    // A pixel maps by its centre, rounded down: at zoom 3 pixel (2, 1) gives 2.5 x 3 = 7.5 and 1.5
    // x 3 = 4.5, hence 7 and 4.
    EXPECT_EQ(Geometry(40, 30, 3, 0).PixelToCanvas({2, 1}), wxPoint(10 + 7, 10 + 4));
    // Reduced by 4, the centre 9.5 becomes 2.375, hence canvas pixel 2.
    EXPECT_EQ(Geometry(40, 30, -4, 0).PixelToCanvas({9, 0}), wxPoint(10 + 2, 10));
    // Enlarged by 2, the canvas has one pixel more than 40 x 2 + 20 and 30 x 2 + 20; at zoom 1
    // there is no such extra pixel.
    EXPECT_EQ(Geometry(40, 30, 2, 0).CanvasSize(), wxSize(101, 81));
}

TEST(ScrollBoxGeometry, TurnedRectanglesStayOrdered)
{
    // One turn sends (x, y) to (30 - y, x), so the old bottom edge becomes the left one: left is
    // 30 - 9 = 21 and right 30 - 2 = 28. Turned corners kept in their old roles would give a left
    // beyond the right.
    const TvkCorners c{1, 2, 5, 9};
    struct Case
    {
        int rotation;
        TvkCorners expected;
    } cases[] = {
        {0, {1, 2, 5, 9}}, {1, {30 - 9, 1, 30 - 2, 5}}, {2, {40 - 5, 30 - 9, 40 - 1, 30 - 2}}, {3, {2, 40 - 5, 9, 40 - 1}}};
    for (const Case& test : cases)
    {
        const TvkCorners r = RotateCorners(c, 40, 30, test.rotation);
        EXPECT_EQ(r.left, test.expected.left) << test.rotation;
        EXPECT_EQ(r.top, test.expected.top) << test.rotation;
        EXPECT_EQ(r.right, test.expected.right) << test.rotation;
        EXPECT_EQ(r.bottom, test.expected.bottom) << test.rotation;
    }
}

TEST(ScrollBoxGeometry, ARectangleOverhangingTheImageShiftsTheOrigin)
{
    TvkScrollBoxGeometry g = Geometry(100, 80, 1, 0);
    g.rectangle = wxRect(-20, -5, 50, 30);
    EXPECT_EQ(g.OriginOffset(), wxPoint(10, 10)) << "no rectangle shown";
    g.rectangleMode = 1;
    // The corner (-19.5, -4.5) floors to (-20, -5).
    EXPECT_EQ(g.OriginOffset(), wxPoint(30, 15));
    EXPECT_EQ(g.PixelToCanvas({0, 0}), wxPoint(30, 15));
    g.zoom = 2;
    // At zoom 2 the corner pixel's centre is -19.5 x 2 = -39 and -4.5 x 2 = -9, which needs no
    // rounding.
    EXPECT_EQ(g.OriginOffset(), wxPoint(10 + 39, 10 + 9));
    g.rectangle = wxRect(10, 10, 5, 5);
    // A rectangle inside the image needs no extra room, so the margin alone is left.
    EXPECT_EQ(g.OriginOffset(), wxPoint(10, 10));
}

TEST(ScrollBoxGeometry, FitZoomTakesTheLargestReductionThatFits)
{
    // Both margins count: 4000 / 4 + 20 = 1020 is too wide for 1000, while 4000 / 5 + 20 = 820
    // fits. The reduction stops at -20 even where that does not fit, small images are not
    // enlarged, a quarter turn swaps width and height, and an empty image gives 1.
    struct Case
    {
        wxSize window;
        int width;
        int height;
        int rotation;
        int zoom;
    } cases[] = {
        {{1000, 700}, 4000, 3000, 0, -5},
        {{1000, 700}, 100000, 3000, 0, -20},
        {{1000, 700}, 300, 200, 0, 1},
        {{1000, 700}, 976, 676, 0, 1},
        {{1000, 700}, 3000, 4000, 1, -5},
        {{1000, 700}, 0, 0, 0, 1},
    };
    for (const Case& test : cases)
        EXPECT_EQ(FitZoom(test.window, 10, test.width, test.height, test.rotation), test.zoom)
            << test.width << " x " << test.height;
}

TEST(ScrollBoxGeometry, RectangleHandlesByClass)
{
    TvkScrollBoxGeometry g = Geometry(200, 200, 1, 0, 0);
    g.rectangleMode = 1;
    g.rectangle = wxRect(50, 50, 100, 60); // on the canvas from (50, 50), 100 x 60
    // Codes 1 to 4 are the left, top, right and bottom edge, 5 to 8 the top-left, bottom-left,
    // top-right and bottom-right corner, 9 the inside and 0 a miss. An edge reaches 3 pixels to
    // either side: with the left edge at 50, x = 47 and 53 hit it, 46 misses and 54 is inside.
    struct Case
    {
        wxPoint q;
        int code;
        wxStockCursor cursor;
    } cases[] = {
        {{46, 80}, 0, wxCURSOR_NONE},     {{47, 47}, 5, wxCURSOR_SIZENWSE}, {{100, 53}, 2, wxCURSOR_SIZENS},
        {{153, 47}, 7, wxCURSOR_SIZENESW}, {{53, 80}, 1, wxCURSOR_SIZEWE},   {{100, 80}, 9, wxCURSOR_SIZING},
        {{147, 80}, 3, wxCURSOR_SIZEWE},   {{50, 113}, 6, wxCURSOR_SIZENESW}, {{100, 107}, 4, wxCURSOR_SIZENS},
        {{150, 110}, 8, wxCURSOR_SIZENWSE}, {{154, 80}, 0, wxCURSOR_NONE},   {{100, 114}, 0, wxCURSOR_NONE},
        {{54, 80}, 9, wxCURSOR_SIZING},
    };
    for (const Case& test : cases)
    {
        const TvkRectangleHit hit = g.HitTestRectangle(test.q);
        EXPECT_EQ(hit.code, test.code) << test.q.x << "," << test.q.y;
        if (test.code != 0)
        {
            EXPECT_EQ(hit.cursor, test.cursor) << test.q.x << "," << test.q.y;
        }
    }
    // Narrower than the two tolerances: the left and top handles win.
    g.rectangle = wxRect(50, 50, 4, 4);
    // The edges are at 50 and 54, so 53 is within 3 pixels of both, and left and top are taken.
    EXPECT_EQ(g.HitTestRectangle({53, 53}).code, 5);
    // Here x = 56 is too far from the left edge but within 3 of the right one, while y = 52 still
    // counts as the top.
    EXPECT_EQ(g.HitTestRectangle({56, 52}).code, 7);
    g.rectangleMode = 0;
    EXPECT_EQ(g.HitTestRectangle({53, 53}).code, 0);
}

TEST(ScrollBoxGeometry, CircleHandlesBySector)
{
    TvkScrollBoxGeometry g = Geometry(400, 400, 1, 0, 0);
    g.rectangleMode = 2;
    g.rectangle = wxRect(100, 100, 100, 100); // on the canvas (100, 100) to (200, 200): centre 150, radius 50
    struct Case
    {
        double degrees;
        int code;
    } cases[] = {{0, 3}, {45, 7}, {90, 2}, {135, 5}, {180, 1}, {-135, 6}, {-90, 4}, {-45, 8}, {170, 1}, {-170, 1}};
    for (const Case& test : cases)
    {
        // Canvas y grows downwards, so the sine is subtracted and 90 degrees is the top of the
        // circle. 170 and -170 degrees lie on either side of the jump in the angle and must both
        // give the left handle.
        const double a = test.degrees * M_PI / 180;
        const wxPoint q(static_cast<int>(std::lround(150 + 50 * std::cos(a))),
                        static_cast<int>(std::lround(150 - 50 * std::sin(a))));
        EXPECT_EQ(g.HitTestRectangle(q).code, test.code) << test.degrees;
    }
    EXPECT_EQ(g.HitTestRectangle({150, 150}).code, 9);
    // 40 pixels from the centre is well inside the radius of 50, so this moves the circle; 54
    // pixels in the next check is beyond the outline's tolerance.
    EXPECT_EQ(g.HitTestRectangle({150, 190}).code, 9);
    EXPECT_EQ(g.HitTestRectangle({150, 204}).code, 0);
}

TEST(ScrollBoxGeometry, RectangleEdits)
{
    // The centre is (130, 130) and the right edge 160. A corner moved by 10 changes all four
    // sides: 60 - 2 x 10 = 40 from (110, 110). An edge moved by 10 changes the size once, to 50,
    // keeps 160 and moves the top by 5, so that the height stays centred.
    const wxRect circle(100, 100, 60, 60);
    struct Case
    {
        const char* what;
        wxRect start;
        // The same codes as HitTestRectangle returns, meant as seen on the screen; with a turned
        // view the edit has to find the bitmap edge behind them.
        int handle;
        // The move in canvas pixels. At zoom 2 a move of 10 is 5 bitmap pixels, at zoom -4 a move
        // of 2 is 8. Turned once, 5 to the right is 5 upwards in the bitmap, so the top goes from
        // 10 to 5 and the height to 25.
        double dx;
        double dy;
        bool circle;
        int rotation;
        int zoom;
        // In the collapse case the left edge goes to 10 + 24 = 34, past the right edge at 30; the
        // result is one pixel wide at their middle, 32, and never negative in width.
        wxRect expected;
    } cases[] = {
        {"circle corner shrinks around the centre", circle, 5, 10, 0, true, 0, 1, {110, 110, 40, 40}},
        {"circle edge keeps the opposite edge", circle, 1, 10, 0, true, 0, 1, {110, 105, 50, 50}},
        {"circle right edge keeps the left edge", circle, 3, 10, 0, true, 0, 1, {100, 95, 70, 70}},
        {"circle top edge", circle, 2, 0, 10, true, 0, 1, {105, 110, 50, 50}},
        {"circle bottom edge", circle, 4, 0, -10, true, 0, 1, {105, 100, 50, 50}},
        {"circle bottom-right corner", circle, 8, 10, 0, true, 0, 1, {90, 90, 80, 80}},
        {"circle top-right corner", circle, 7, 0, -10, true, 0, 1, {90, 90, 80, 80}},
        {"rectangle right edge", {10, 10, 20, 20}, 3, 5, 0, false, 0, 1, {10, 10, 25, 20}},
        {"move", {10, 10, 20, 20}, 9, -3, 4, false, 0, 1, {7, 14, 20, 20}},
        {"collapse to the middle", {10, 10, 20, 20}, 1, 24, 0, false, 0, 1, {32, 10, 1, 20}},
        {"zoom 2 halves the move", {10, 10, 20, 20}, 4, 0, 10, false, 0, 2, {10, 10, 20, 25}},
        {"zoom -4 multiplies it", {10, 10, 20, 20}, 3, 2, 0, false, 0, -4, {10, 10, 28, 20}},
        {"turned once: the screen's right edge is the bitmap's top", {10, 10, 20, 20}, 3, 5, 0, false, 1, 1,
         {10, 5, 20, 25}},
        {"turned once: the screen's left edge is the bitmap's bottom", {10, 10, 20, 20}, 1, 5, 0, false, 1, 1,
         {10, 10, 20, 15}},
        {"turned three times: the screen's left edge is the bitmap's top", {10, 10, 20, 20}, 1, 5, 0, false, 3, 1,
         {10, 15, 20, 15}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(EditRectangle(test.start, test.handle, test.dx, test.dy, test.circle, test.rotation, test.zoom),
                  test.expected)
            << test.what;
}

TEST(ScrollBoxGeometry, LabelsGoToTheLowerRightUnlessNearTheFarEdges)
{
    const wxRect area(0, 0, 200, 100);
    const wxSize label(20, 12);
    // The label starts 4 pixels right of and below the point. On the far side it ends 5 pixels
    // before the point: 150 - 5 - 20 = 125 and 80 - 5 - 12 = 63.
    EXPECT_EQ(PlaceLabel({50, 30}, label, area), wxRect(54, 34, 20, 12));
    EXPECT_EQ(PlaceLabel({150, 80}, label, area), wxRect(150 - 25, 80 - 17, 20, 12));
    EXPECT_EQ(PlaceLabel({100, 50}, label, area), wxRect(75, 33, 20, 12)) << "the middle counts as the far side";
}

TEST(ScrollBoxGeometry, LoupeSidesChangeOnlyWhenTheBoxNoLongerFits)
{
    const wxRect visible(0, 0, 1000, 800);
    const wxSize box(150, 100);
    // The two flags carry the chosen sides from call to call, so the order of the calls below
    // matters.
    bool left = false, above = false;
    EXPECT_EQ(PlaceLoupeBox({500, 300}, box, visible, left, above).x, 508);
    // On the right the box would end at 900 + 8 + 150 = 1058, past 1000, so it goes to 900 - 8 -
    // 150 = 742.
    EXPECT_EQ(PlaceLoupeBox({900, 300}, box, visible, left, above).x, 742);
    EXPECT_TRUE(left);
    EXPECT_EQ(PlaceLoupeBox({500, 300}, box, visible, left, above).x, 500 - 158) << "stays on the left";
    EXPECT_EQ(PlaceLoupeBox({500, 750}, box, visible, left, above).y, 750 - 108);
    EXPECT_TRUE(above);
    // On the left the box would start at 100 - 158, outside the view, so it returns to the right;
    // above still fits at 192 and is kept.
    EXPECT_EQ(PlaceLoupeBox({100, 300}, box, visible, left, above), wxPoint(108, 300 - 108));
}

TEST(ScrollBoxGeometry, LoupeMappingTurnsWithTheView)
{
    for (int rotation = 0; rotation < 4; ++rotation)
    {
        TvkLoupeGeometry loupe;
        loupe.box = wxRect(100, 50, 150, 100);
        loupe.zoom = 9;
        loupe.rotation = rotation;
        loupe.target = wxPoint(20, 30);
        // The centre of the target pixel lands on the middle of the box whatever the turn: 100 +
        // 75 and 50 + 50, plus half a pixel.
        const wxRealPoint centre = loupe.BitmapToLoupe({20.5, 30.5});
        EXPECT_DOUBLE_EQ(centre.x, 100 + 0.5 + 75);
        EXPECT_DOUBLE_EQ(centre.y, 50 + 0.5 + 50);
        const wxRealPoint right = loupe.BitmapToLoupe({21.5, 30.5});
        // The pixel to the right in the bitmap is one zoom step of 9 away, in the direction the
        // turned view gives it.
        const wxRealPoint step = RotateVector({9, 0}, rotation);
        EXPECT_DOUBLE_EQ(right.x - centre.x, step.x) << rotation;
        EXPECT_DOUBLE_EQ(right.y - centre.y, step.y) << rotation;
        const wxRealPoint back = loupe.LoupeToBitmap(right);
        EXPECT_DOUBLE_EQ(back.x, 21.5);
        EXPECT_DOUBLE_EQ(back.y, 30.5);
    }
}
