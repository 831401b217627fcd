// The splash that normal mode shows while the main window is made.
#pragma once

#include <wx/bitmap.h>

class wxSplashScreen;

// The embedded "splashscreen.png" with the version ("v 8.3.3 PRO") drawn at its right edge,
// a shadow one pixel right and below; invalid when the picture is not embedded.
wxBitmap MakeSplashBitmap();

// Shows the splash centred on the screen, without border and on top, closing itself after
// 3000 ms; lets pending events run once and returns it (null when there is no picture).
wxSplashScreen* ShowSplash();
