// Test program of the GUI helpers: starts wxWidgets' GUI once, before the first test that runs,
// when a display exists. A run that selects no test (ctest's listing, an empty filter) never
// pays for starting GTK.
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
bool g_GuiEntered = false;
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

class GuiStarter : public testing::EmptyTestEventListener
{
public:
    GuiStarter(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

    void OnTestStart(const testing::TestInfo&) override
    {
        if (m_tried)
            return;
        m_tried = true;
        wxApp::SetInstance(new TestApp);
        g_GuiEntered = wxEntryStart(m_argc, m_argv);
        g_GuiStarted = g_GuiEntered && wxTheApp->CallOnInit();
    }

private:
    int m_argc;
    char** m_argv;
    bool m_tried = false;
};
}

bool GuiStarted()
{
    return g_GuiStarted;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new GuiStarter(argc, argv));
    const int result = RUN_ALL_TESTS();
    if (g_GuiStarted)
        wxTheApp->OnExit();
    if (g_GuiEntered)
        wxEntryCleanup();
    return result;
}
