// main() of every test program that starts wxWidgets' GUI: GTK starts once, before the first
// test that runs, when a display exists. A run that selects no test (ctest's listing, an empty
// filter) never pays for starting GTK.
#include "GuiTestMain.h"

#include "ToolkitLayoutComplaints.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <gtest/gtest.h>

#include <cstdlib>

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
        // The program asks for idle and update-UI events per window; windows that do not ask
        // must not depend on them here either.
        wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
        wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
        return true;
    }
};

// A failed toolkit assertion, an unmet dialog expectation among them, fails the running test
// instead of opening the toolkit's own question box, which nobody would answer.
void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << function.utf8_str().data() << ": " << condition.utf8_str().data() << " " << message.utf8_str().data();
}

// The same look and input path on every machine: X11 rather than a Wayland session, the
// default theme, scroll bars that take space, and no accessibility bus to wait for.
void FixDisplayEnvironment()
{
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GTK_THEME", "Adwaita", 1);
    setenv("GTK_OVERLAY_SCROLLING", "0", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
}

class GuiStarter : public testing::EmptyTestEventListener
{
public:
    GuiStarter(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

    void OnTestStart(const testing::TestInfo&) override
    {
        if (m_tried)
            return;
        m_tried = true;
        FixDisplayEnvironment();
        wxApp::SetInstance(new TestApp);
        g_GuiEntered = wxEntryStart(m_argc, m_argv);
        g_GuiStarted = g_GuiEntered && wxTheApp->CallOnInit();
        if (!g_GuiStarted)
            return;
        wxSetAssertHandler(FailOnAssert);
        FailTestsOnToolkitLayoutComplaints();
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
