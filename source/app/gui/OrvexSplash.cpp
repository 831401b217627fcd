// The splash that normal mode shows while the main window is made.
#include "OrvexSplash.h"

#include "OrvexTestReport.h"
#include "TbqEmbeddedPictures.h"
#include "TbqProgramInfo.h"
#include "TvkTranslation.h"

#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/splash.h>

namespace
{
constexpr int kSplashMilliseconds = 3000;
// The version's right end and baseline row on the picture.
constexpr int kTextRight = 416;
constexpr int kTextTop = 165;
}

wxBitmap MakeSplashBitmap()
{
    wxBitmap picture;
    if (!LoadEmbeddedPNG("splashscreen.png", picture))
        return wxBitmap();
    wxBitmap bitmap(picture.ConvertToImage(), 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackgroundMode(wxTRANSPARENT);
    // The design's "Tahoma" is no Linux font: the toolkit's Swiss face takes its place.
    dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    const wxString text = wxString::Format(TranslateText("v %s"), kProgramVersionText) + TranslateText(" PRO");
    const int width = dc.GetTextExtent(text).x;
    dc.SetTextForeground(wxColour(150, 150, 136));
    dc.DrawText(text, kTextRight + 1 - width, kTextTop + 1);
    dc.SetTextForeground(wxColour(22, 40, 130));
    dc.DrawText(text, kTextRight - width, kTextTop);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxSplashScreen* ShowSplash()
{
    const wxBitmap bitmap = MakeSplashBitmap();
    if (!bitmap.IsOk())
        return nullptr;
    auto* splash = new wxSplashScreen(bitmap, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, kSplashMilliseconds,
                                      nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxBORDER_NONE | wxSTAY_ON_TOP);
    ReportTestEvent("splash");
    wxYield();
    return splash;
}
