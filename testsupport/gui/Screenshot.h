// Pictures of windows for the developer to look at, checked not to be blank. Header-only: it
// runs ImageMagick through the test program's own OutsideProgram helpers.
#pragma once

#include "EventPump.h"
#include "OutsideProgram.h"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

inline bool HaveScreenshotTools()
{
    return !oracle::FindOnPath("import").empty() && !oracle::FindOnPath("identify").empty();
}

// Waits until the window is drawn, then crops its screen rectangle out of the root window into
// screenshots/<test program>/<name>.png beside the test program, and returns the path. Fails
// the running test when the picture has 16 colours or fewer (nothing drawn). Call it through
// TAKE_SCREENSHOT, which skips the test when ImageMagick is missing.
inline std::string Screenshot(wxWindow* window, const std::string& name)
{
    PumpUntil([window] { return window->IsShownOnScreen(); }, "the window on screen");
    window->Refresh();
    window->Update();
    PumpPending();
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path folder = exe.parent_path() / "screenshots" / exe.filename();
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    const wxRect rect = window->GetScreenRect();
    const std::string crop = std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
                             std::to_string(rect.x) + "+" + std::to_string(rect.y);
    const oracle::Outcome shot =
        oracle::Execute({oracle::FindOnPath("import"), "-window", "root", "-crop", crop, "+repage", path});
    EXPECT_EQ(shot.exitCode, 0) << shot.errorOutput;
    const oracle::Outcome colours = oracle::Execute({oracle::FindOnPath("identify"), "-format", "%k", path});
    EXPECT_EQ(colours.exitCode, 0) << colours.errorOutput;
    EXPECT_GT(std::atoi(colours.output.c_str()), 16) << path << " is blank";
    return path;
}

#define TAKE_SCREENSHOT(window, name)                                                   \
    do                                                                                  \
    {                                                                                   \
        if (!HaveScreenshotTools())                                                     \
            GTEST_SKIP() << "ImageMagick's import and identify are missing";            \
        Screenshot(window, name);                                                       \
    } while (false)

// The picture that Screenshot wrote, for checking its pixels; an empty image fails the test.
inline wxImage LoadScreenshot(const std::string& path)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    EXPECT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_PNG)) << path;
    return image;
}

// Colours in failure messages as (r, g, b).
inline void PrintTo(const wxColour& colour, std::ostream* out)
{
    *out << colour.GetAsString(wxC2S_CSS_SYNTAX).utf8_str().data();
}

// The colour of one pixel of a picture.
inline wxColour PixelAt(const wxImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
    {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the picture";
        return wxNullColour;
    }
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// How many pixels of two pictures of one size differ.
inline int DifferingPixels(const wxImage& a, const wxImage& b)
{
    EXPECT_EQ(a.GetSize(), b.GetSize());
    int differing = 0;
    for (int y = 0; y < std::min(a.GetHeight(), b.GetHeight()); ++y)
        for (int x = 0; x < std::min(a.GetWidth(), b.GetWidth()); ++x)
            differing += PixelAt(a, x, y) != PixelAt(b, x, y);
    return differing;
}
