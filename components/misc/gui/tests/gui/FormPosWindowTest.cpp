// A real frame keeping its place: what is saved in each window state, what keep-position off
// removes, and a stored place off every display brought back onto the screen.
#include "EventPump.h"
#include "FileTestSupport.h"
#include "GuiTestMain.h"
#include "TbqConfig.h"
#include "TbqFormPos.h"
#include "TbqVariant.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Without a window manager the states cannot be entered, so the frame answers as told.
class StateFrame : public wxFrame
{
public:
    // The starting rectangle matters to the tests: the width of 300 is what must remain when a
    // stored width is refused.
    StateFrame() : wxFrame(nullptr, wxID_ANY, "placed", wxPoint(100, 120), wxSize(300, 200)) {}
    bool IsMaximized() const override { return maximized; }
    bool IsIconized() const override { return iconized; }
    bool IsFullScreen() const override { return fullScreen; }

    bool maximized = false;
    bool iconized = false;
    bool fullScreen = false;
};

// In the order left, top, width, height, by which StoreAll and Stored index them.
const char* const kKeys[] = {"FormPos/Test/Left", "FormPos/Test/Top", "FormPos/Test/Width", "FormPos/Test/Height"};

class FormPosTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // Set before the config is made, so that the settings folder it may look up is the
        // temporary one.
        environment.Set("XDG_CONFIG_HOME", folder.Native("cfg").c_str());
        config = std::make_unique<TbqConfig>("Orvex", false, true);
        frame = new StateFrame;
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpPending();
    }

    void StoreAll(int left, int top, int width, int height)
    {
        const int values[] = {left, top, width, height};
        for (int i = 0; i < 4; ++i)
            config->SetValue(kKeys[i], TbqVariant(values[i]));
    }
    int Stored(int key) { return config->GetValue(kKeys[key]).AsInt(); }

    // Members are destroyed in reverse order, so the position goes before the config it was
    // attached to, and the environment before the folder it points into.
    TemporaryFolder folder;
    ScopedEnvironment environment;
    std::unique_ptr<TbqConfig> config;
    StateFrame* frame = nullptr;
    TbqFormPos position;
};

TEST_F(FormPosTest, AttachBuildsTheKeyPrefix)
{
    // The prefix is empty until Attach puts "FormPos/" before the given name. The keys above are
    // spelled out to match the name "Test".
    EXPECT_EQ(position.GetKeyPrefix(), "");
    position.Attach(frame, config.get(), "Test", true, true);
    EXPECT_EQ(position.GetKeyPrefix(), "FormPos/Test");
}

TEST_F(FormPosTest, SaveStoresTheOuterRectangle)
{
    position.Attach(frame, config.get(), "Test", true, true);
    const wxRect rect = frame->GetRect();
    position.Save();
    EXPECT_EQ(Stored(0), rect.x);
    EXPECT_EQ(Stored(1), rect.y);
    EXPECT_EQ(Stored(2), rect.width);
    EXPECT_EQ(Stored(3), rect.height);
}

TEST_F(FormPosTest, MaximisedIconisedOrFullScreenSavesAndRestoresNothing)
{
    position.Attach(frame, config.get(), "Test", true, true);
    // Pointers to members let one loop set each of the three flags in turn, one at a time.
    for (bool StateFrame::*state : {&StateFrame::maximized, &StateFrame::iconized, &StateFrame::fullScreen})
    {
        frame->*state = true;
        position.Save();
        // Nothing was stored before, so a key that exists now was written by Save.
        for (const char* key : kKeys)
            EXPECT_FALSE(config->HasValue(key)) << key;
        // A place far from the frame's own: if Restore acted on it in this state, the rectangle
        // would change.
        StoreAll(3000, 5000, 400, 300);
        const wxRect before = frame->GetRect();
        position.Restore();
        EXPECT_EQ(frame->GetRect(), before);
        // Removed again, since the next state starts by expecting that no key exists.
        for (const char* key : kKeys)
            config->RemoveValue(key);
        frame->*state = false;
    }
}

TEST_F(FormPosTest, KeepPositionOffRemovesLeftAndTop)
{
    // All four values are stored first, so the test sees left and top being removed and not merely
    // left unwritten.
    StoreAll(10, 20, 400, 300);
    position.Attach(frame, config.get(), "Test", false, true);
    position.Save();
    EXPECT_FALSE(config->HasValue(kKeys[0]));
    EXPECT_FALSE(config->HasValue(kKeys[1]));
    EXPECT_EQ(Stored(2), frame->GetSize().x);
    EXPECT_EQ(Stored(3), frame->GetSize().y);
}

TEST_F(FormPosTest, KeepSizeOffRemovesWidthAndHeight)
{
    // The mirror case: the place is kept and the stored size has to go.
    StoreAll(10, 20, 400, 300);
    position.Attach(frame, config.get(), "Test", true, false);
    position.Save();
    EXPECT_TRUE(config->HasValue(kKeys[0]));
    EXPECT_FALSE(config->HasValue(kKeys[2]));
    EXPECT_FALSE(config->HasValue(kKeys[3]));
}

TEST_F(FormPosTest, StoredLeftOnALostDisplayComesBackOnTheScreen)
{
    StoreAll(3000, 100, 320, 240);
    position.Attach(frame, config.get(), "Test", true, true);
    position.Restore();
    frame->Show();
    PumpUntil([this] { return frame->IsShownOnScreen(); }, "the frame on screen");
    // The numbers rest on a display 1280 pixels wide. The stored left of 3000 is pulled back to
    // 1280 - 40 = 1240, which leaves a strip of 40 pixels in view; the top and the size already
    // fit and stay as stored.
    EXPECT_EQ(frame->GetRect(), wxRect(1280 - 40, 100, 320, 240));
}

TEST_F(FormPosTest, KeepPositionOffLeavesThePlaceToTheCreatorButFitsIt)
{
    StoreAll(10, 20, 320, 240);
    // The creator's place is itself off the display. The stored 10, 20 is ignored, 5000 is pulled
    // back to 1240, and the top of 130 stays; the stored size still applies.
    frame->Move(5000, 130);
    position.Attach(frame, config.get(), "Test", false, true);
    position.Restore();
    EXPECT_EQ(frame->GetRect(), wxRect(1240, 130, 320, 240));
}

TEST_F(FormPosTest, HostileStoredSizesAreIgnoredOrCut)
{
    // Each dimension is judged alone: the width of -5 is ignored and leaves 300, while the huge
    // height is cut to 32767.
    StoreAll(0, 0, -5, 1000000000);
    position.Attach(frame, config.get(), "Test", true, true);
    position.Restore();
    EXPECT_EQ(frame->GetSize(), wxSize(300, 32767));
    // A width of zero is ignored like a negative one, and the valid height beside it is still
    // taken.
    StoreAll(0, 0, 0, 180);
    position.Restore();
    EXPECT_EQ(frame->GetSize(), wxSize(300, 180));
}

// A window shown with its kept size takes its kept outer size when it first becomes active; a size
// the user gave it before then (a window shown behind another and sized there) stays.
TEST_F(FormPosTest, ASizeTheUserGaveBeforeTheWindowWasFirstActiveStays)
{
    StoreAll(100, 120, 420, 320);
    position.Attach(frame, config.get(), "Test", true, true);
    position.Restore();
    frame->Show();
    PumpPending();
    // Stands for the user's own sizing. It differs from the kept 420 by 320, so a kept size
    // applied again at the activation would show.
    frame->SetSize(500, 400);
    PumpPending();
    // The activation is sent by hand, so the test does not depend on a window manager to activate
    // the frame.
    wxActivateEvent activated(wxEVT_ACTIVATE, true, frame->GetId());
    frame->GetEventHandler()->ProcessEvent(activated);
    PumpPending();
    EXPECT_EQ(frame->GetSize(), wxSize(500, 400));
}
}
