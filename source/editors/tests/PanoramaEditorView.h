// What the panorama editor shows, as a person would judge it: the blend on its canvas fitted to
// the window, the shots' extent along the horizon, and the screen showing those pixels.
#pragma once

#include "EventPump.h"
#include "Screenshot.h"
#include "TPanoramaEditor.h"
#include "TorxProject.h"
#include "TvkBitmapScrollBox.h"
#include "TvkMemBitmap.h"

#include <wx/image.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

// The canvas's bitmap fills the canvas's room along one side and fits along the other, shown
// at full size.
inline bool IsFittedToTheCanvas(const TvkBitmapScrollBox& canvas)
{
    const wxSize shown = canvas.GetBitmapSize();
    const wxSize room = canvas.GetFitRoom();
    return shown.x > 0 && shown.y > 0 && shown.x <= room.x && shown.y <= room.y &&
           (shown.x >= room.x - 1 || shown.y >= room.y - 1) && canvas.GetZoom() == 1;
}

// The first run of columns [first, end) of the bitmap's middle row that shots cover without a
// gap; {0, 0} when none.
inline std::pair<int, int> HorizonSpan(const TvkMemBitmap& shown)
{
    if (shown.GetWidth() <= 0 || shown.GetHeight() <= 0 || !shown.GetPixelFormat().HasAlpha())
        return {0, 0};
    TvkMemBitmap copy = shown;
    wxImage row;
    copy.ToWxImage(&row, TvkRect{0, shown.GetHeight() / 2, shown.GetWidth(), 1});
    int first = 0;
    while (first < row.GetWidth() && row.GetAlpha(first, 0) == 0)
        ++first;
    int end = first;
    while (end < row.GetWidth() && row.GetAlpha(end, 0) > 0)
        ++end;
    return first < end ? std::pair<int, int>{first, end} : std::pair<int, int>{0, 0};
}

// Where the project's yaws put a shot of that yaw along the horizon of an uncropped panorama
// shown width pixels wide: its edges at yaw -/+ half its field of view.
inline std::pair<int, int> ExpectedHorizonSpan(const TorxProject& project, int image, int width)
{
    TbqReadLocker lock(const_cast<TorxProject*>(&project));
    const double panorama = project.outputSettings.hfov;
    const TorxImage& shot = *project.images[image];
    const auto column = [&](double yaw) {
        return std::clamp(static_cast<int>((yaw + panorama / 2) / panorama * width + 0.5), 0, width);
    };
    return {column(shot.yaw - shot.lens.hfov / 2), column(shot.yaw + shot.lens.hfov / 2)};
}

inline bool SpansMeet(std::pair<int, int> seen, std::pair<int, int> expected, int tolerance = 2)
{
    return std::abs(seen.first - expected.first) <= tolerance && std::abs(seen.second - expected.second) <= tolerance;
}

// Pumps until the canvas shows a bitmap fitted to it whose horizon is covered as expected says
// for the bitmap's width; fails the running test with what it saw otherwise.
inline bool WaitForTheHorizon(TvkBitmapScrollBox& canvas, const std::function<std::pair<int, int>(int)>& expected,
                              const char* what)
{
    std::pair<int, int> seen, wanted;
    const bool met = PumpUntil(
        [&] {
            if (!IsFittedToTheCanvas(canvas))
                return false;
            seen = HorizonSpan(canvas.GetBitmap());
            wanted = expected(canvas.GetBitmapSize().x);
            return SpansMeet(seen, wanted);
        },
        what);
    EXPECT_TRUE(met) << "shown " << canvas.GetBitmapSize().x << " x " << canvas.GetBitmapSize().y << " in a room of "
                     << canvas.GetFitRoom().x << " x " << canvas.GetFitRoom().y << ", horizon covered from "
                     << seen.first << " to " << seen.second << ", expected " << wanted.first << " to " << wanted.second;
    return met;
}

// A picture of the canvas from the screen, and the share of the bitmap's whole area whose
// pixels the screen shows as the opaque pixels of the blend: the part of the fitted panorama
// that is picture rather than background.
struct ShownPicture
{
    double pictureShare = 0;
    std::string path;
};

inline ShownPicture ReadShownPicture(TvkBitmapScrollBox& canvas, const std::string& name)
{
    ShownPicture result;
    if (!HaveScreenshotTools())
    {
        ADD_FAILURE() << "ImageMagick's import and identify are missing";
        return result;
    }
    // The pointer away from the canvas: over it the canvas shows its magnifier.
    const wxSize display = wxGetDisplaySize();
    wxUIActionSimulator().MouseMove(display.x - 1, display.y - 1);
    PumpUntil([&] { return !canvas.GetScreenRect().Contains(wxGetMousePosition()); }, "the pointer off the canvas");
    result.path = Screenshot(&canvas, name);
    const wxImage screen = LoadScreenshot(result.path);
    TvkMemBitmap copy = canvas.GetBitmap();
    wxImage blend;
    copy.ToWxImage(&blend);
    if (!screen.IsOk() || !blend.IsOk() || !blend.HasAlpha())
        return result;
    // The bitmap's corner in the picture: its place on the canvas, moved by the client area's
    // place in the window and by the scrolled-away part.
    const wxPoint start = canvas.GetViewStartPixels();
    const wxPoint corner = canvas.GetGeometry().ImageArea().GetTopLeft() - start +
                           (canvas.ClientToScreen(wxPoint(0, 0)) - canvas.GetScreenRect().GetTopLeft());
    long matching = 0;
    for (int y = 0; y < blend.GetHeight(); ++y)
        for (int x = 0; x < blend.GetWidth(); ++x)
        {
            const int sx = corner.x + x, sy = corner.y + y;
            if (blend.GetAlpha(x, y) != 255 || sx >= screen.GetWidth() || sy >= screen.GetHeight())
                continue;
            const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
            if (near(screen.GetRed(sx, sy), blend.GetRed(x, y)) && near(screen.GetGreen(sx, sy), blend.GetGreen(x, y)) &&
                near(screen.GetBlue(sx, sy), blend.GetBlue(x, y)))
                ++matching;
        }
    result.pictureShare = static_cast<double>(matching) / (static_cast<double>(blend.GetWidth()) * blend.GetHeight());
    return result;
}
