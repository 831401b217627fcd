// Test program of the GUI helpers: starts wxWidgets' GUI once for every test when a display exists.
#include "GuiTestMain.h"

#include <wx/app.h>
#include <wx/init.h>

#include <gtest/gtest.h>

// GTK, GLib and fontconfig keep process-lifetime allocations that LeakSanitizer would report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libfontconfig.so\nleak:libpango\nleak:libcairo.so\nleak:libatk\nleak:libX11.so\nleak:libdbus-1.so\n";
}

namespace
{
bool g_GuiStarted = false;

class TestApp : public wxApp
{
public:
    bool OnInit() override
    {
        SetAppDisplayName("Orvex");
        return true;
    }
};
}

bool GuiStarted()
{
    return g_GuiStarted;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    bool entered = false;
    if (!GTEST_FLAG_GET(list_tests))
    {
        wxApp::SetInstance(new TestApp);
        entered = wxEntryStart(argc, argv);
        g_GuiStarted = entered && wxTheApp->CallOnInit();
    }
    const int result = RUN_ALL_TESTS();
    if (g_GuiStarted)
        wxTheApp->OnExit();
    if (entered)
        wxEntryCleanup();
    return result;
}
