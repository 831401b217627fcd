// The window registered for the crash dump: the walk to the top-level window's id.
#include "CrashHandler.h"
#include "GuiTestMain.h"
#include "TbqCrashDumpWindow.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

namespace
{
struct FakeWindow
{
    int id;
    bool topLevel;
    const FakeWindow* parent;
    int GetId() const { return id; }
    bool IsTopLevel() const { return topLevel; }
    const FakeWindow* GetParent() const { return parent; }
};

TEST(CrashDumpWindow, TopLevelIdComesFromTheFirstTopLevelOnTheChain)
{
    const FakeWindow outer{1, true, nullptr};
    const FakeWindow dialog{2, true, &outer};
    const FakeWindow panel{3, false, &dialog};
    const FakeWindow button{4, false, &panel};
    const FakeWindow orphanPanel{5, false, nullptr};
    const FakeWindow orphanButton{6, false, &orphanPanel};
    // The walk goes 4, 3, 2 and stops at the dialog, although its parent is top-level too. A
    // window that is itself top-level gives its own id.
    EXPECT_EQ(TopLevelWindowId(&button), 2);
    EXPECT_EQ(TopLevelWindowId(&dialog), 2);
    EXPECT_EQ(TopLevelWindowId(&orphanButton), -1);
    // A bare nullptr has no window type to deduce, so the type is spelled out.
    EXPECT_EQ(TopLevelWindowId<FakeWindow>(nullptr), -1);
}

TEST(CrashDumpWindow, RegistersAFrameChildWithItsFrameAndClearsAll)
{
    SKIP_WITHOUT_DISPLAY();
    auto* frame = new wxFrame(nullptr, 10000, "crash");
    auto* panel = new wxPanel(frame, 10001);
    auto* button = new wxButton(panel, 10002, "ok");
    const platform::TvkCrashDiagnostics& diagnostics = platform::GetCrashDiagnostics();
    RegisterCrashDumpWindow(button);
    EXPECT_EQ(diagnostics.registeredObject.load(), static_cast<wxEvtHandler*>(button));
    EXPECT_EQ(diagnostics.windowId.load(), 10002);
    EXPECT_EQ(diagnostics.topLevelWindowId.load(), 10000);
    ClearCrashDumpWindow();
    EXPECT_EQ(diagnostics.registeredObject.load(), nullptr);
    EXPECT_EQ(diagnostics.windowId.load(), -1);
    EXPECT_EQ(diagnostics.topLevelWindowId.load(), -1);
    // A window whose chain has no top-level window keeps the cleared top-level id.
    auto* orphan = new wxPanel(frame, 10004);
    // Taking the panel out of the frame leaves it with no parent, so the walk ends without finding
    // a top-level window.
    orphan->Reparent(nullptr);
    RegisterCrashDumpWindow(orphan);
    EXPECT_EQ(diagnostics.windowId.load(), 10004);
    EXPECT_EQ(diagnostics.topLevelWindowId.load(), -1);
    // Clearing before the windows are destroyed keeps the diagnostics from holding a pointer to a
    // deleted window.
    ClearCrashDumpWindow();
    RegisterCrashDumpWindow(nullptr);
    EXPECT_EQ(diagnostics.registeredObject.load(), nullptr);
    // No longer the frame's child, this panel must be destroyed by itself; the other panel and the
    // button go with the frame.
    orphan->Destroy();
    frame->Destroy();
}
}
