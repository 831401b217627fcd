// The main window's keyboard shortcuts: the list handed to the tool windows and the fixed zoom keys.
#include "ControlPointsFrame.h"
#include "EditorsTestSupport.h"
#include "NumericalTransformFrame.h"
#include "TPanoramaEditor.h"
#include "TbqMenuUtilities.h"
#include "TorxMainFrameAccelerators.h"
#include "TorxMainFrameMenus.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
int CommandOf(wxWindow& window, int flags, int key)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.SetControlDown((flags & wxACCEL_CTRL) != 0);
    event.SetShiftDown((flags & wxACCEL_SHIFT) != 0);
    event.SetAltDown((flags & wxACCEL_ALT) != 0);
    return window.GetAcceleratorTable()->GetCommand(event);
}

// The keys of zoom in and out: the main keyboard's as the menu labels name them and the keypad's.
struct ZoomKey
{
    int key;
    int command;
};
const ZoomKey kZoomKeys[] = {{'+', wxID_ZOOM_IN},           {'-', wxID_ZOOM_OUT},
                             {WXK_ADD, wxID_ZOOM_IN},       {WXK_NUMPAD_ADD, wxID_ZOOM_IN},
                             {WXK_SUBTRACT, wxID_ZOOM_OUT}, {WXK_NUMPAD_SUBTRACT, wxID_ZOOM_OUT}};

class MainFrameAcceleratorsTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (IsSkipped())
            return;
        CreateMainFrameBars(*m_Top->Get());
        m_Top->Get()->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_Reached.push_back(event.GetId()); });
    }

    std::vector<int> m_Reached;
};

TEST_F(MainFrameAcceleratorsTest, MenuShortcutsInBarOrderWithoutZoom)
{
    const std::vector<wxAcceleratorEntry> entries = CollectForwardedAccelerators(*m_Top->Get()->GetMenuBar());
    std::vector<int> commands;
    for (const wxAcceleratorEntry& entry : entries)
        commands.push_back(entry.GetCommand());
    // Every labelled shortcut of the eight menus, in bar and menu order, zoom in and out left out.
    const std::vector<int> inOrder = {5002,  5000,  5003,  5004,  10020, 10021, 5006,  10397, 10398, 5136,
                                      5135,  10015, 10019, 10022, 10023, 10024, 10026, 10027, 10029, 10031,
                                      10032, 10393, 5022,  10042, 10043, 10044, 10361, 10396, 10665, 10034,
                                      10038, 10039, 10444, 10062, 5015,  5020};
    EXPECT_EQ(commands, inOrder);
    // The View menu's labels do name the main keyboard's zoom keys: leaving them out is the collection's doing.
    std::vector<wxAcceleratorEntry> view;
    CollectMenuAccelerators(m_Top->Get()->GetMenuBar()->GetMenu(2), view);
    ASSERT_GE(view.size(), 2u);
    EXPECT_EQ(view[0].GetCommand(), wxID_ZOOM_IN);
    EXPECT_EQ(view[0].GetKeyCode(), '+');
    EXPECT_EQ(view[1].GetCommand(), wxID_ZOOM_OUT);
    EXPECT_EQ(view[1].GetKeyCode(), '-');

    struct Key
    {
        int flags, key, command;
    };
    for (const Key& key : {Key{wxACCEL_CTRL, 'Z', 10397}, Key{wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', 10398},
                           Key{wxACCEL_CTRL | wxACCEL_ALT, WXK_LEFT, 10026}, Key{wxACCEL_NORMAL, WXK_F5, 10034},
                           Key{wxACCEL_SHIFT, WXK_F3, 10038}, Key{wxACCEL_CTRL | wxACCEL_ALT, '0', 5135},
                           Key{wxACCEL_ALT | wxACCEL_SHIFT, 'B', 10665}, Key{wxACCEL_NORMAL, WXK_F1, 5020}})
    {
        const auto found = std::find_if(entries.begin(), entries.end(), [&key](const wxAcceleratorEntry& entry) {
            return entry.GetCommand() == key.command;
        });
        ASSERT_NE(found, entries.end()) << key.command;
        EXPECT_EQ(found->GetFlags(), key.flags) << key.command;
        EXPECT_EQ(found->GetKeyCode(), key.key) << key.command;
    }
}

TEST_F(MainFrameAcceleratorsTest, KeypadAndMainKeyboardZoomOnTheMainWindow)
{
    InstallZoomAccelerators(*m_Top->Get());
    for (const ZoomKey& zoom : kZoomKeys)
    {
        // The main keyboard's keys come from the menu labels, which GTK handles itself.
        if (zoom.key == '+' || zoom.key == '-')
            continue;
        EXPECT_EQ(CommandOf(*m_Top->Get(), wxACCEL_CTRL, zoom.key), zoom.command) << zoom.key;
        EXPECT_EQ(CommandOf(*m_Top->Get(), wxACCEL_NORMAL, zoom.key), -1) << zoom.key;
    }
    // Exactly the four keys: the menu shortcuts are not in the frame's own table.
    EXPECT_EQ(CommandOf(*m_Top->Get(), wxACCEL_CTRL, 'Z'), -1);
    EXPECT_NE(m_Top->Get()->GetMenuBar()->FindItem(wxID_ZOOM_IN)->GetItemLabel().Find("\tCtrl++"), wxNOT_FOUND);
    EXPECT_NE(m_Top->Get()->GetMenuBar()->FindItem(wxID_ZOOM_OUT)->GetItemLabel().Find("\tCtrl+-"), wxNOT_FOUND);
}

// Ctrl+Z in a tool window runs the main window's undo; no zoom key of a tool window reaches the main window.
TEST_F(MainFrameAcceleratorsTest, ToolWindowsForwardMenuShortcutsButNotZoom)
{
    const std::vector<wxAcceleratorEntry> entries = CollectForwardedAccelerators(*m_Top->Get()->GetMenuBar());
    m_Unit->GetBitmaps().SetPanoCollectionCount(1);
    struct ToolWindow
    {
        const char* name;
        std::function<wxFrame*()> make;
        std::function<void(wxFrame*)> setAccelerators;
    };
    wxFrame* top = m_Top->Get();
    TorxDataUnit* unit = m_Unit.get();
    const ToolWindow windows[] = {
        {"panorama editor", [&] { return new TPanoramaEditor(top, unit, 0); },
         [&](wxFrame* window) { static_cast<TPanoramaEditor*>(window)->SetAccelerators(entries); }},
        {"control points",
         [&] {
             return new ControlPointsFrame(unit, top, 10271, wxString::FromUTF8("控制点"), wxDefaultPosition,
                                           wxSize(400, 300), wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER);
         },
         [&](wxFrame* window) { static_cast<ControlPointsFrame*>(window)->SetAccelerators(entries); }},
        {"numerical transform", [&] { return new NumericalTransformFrame(top, unit); },
         [&](wxFrame* window) { static_cast<NumericalTransformFrame*>(window)->SetAccelerators(entries); }}};
    for (const ToolWindow& tool : windows)
    {
        wxFrame* window = tool.make();
        tool.setAccelerators(window);
        m_Reached.clear();
        const int undo = CommandOf(*window, wxACCEL_CTRL, 'Z');
        EXPECT_EQ(undo, 10397) << tool.name;
        wxCommandEvent press(wxEVT_MENU, undo);
        window->GetEventHandler()->ProcessEvent(press);
        EXPECT_EQ(m_Reached, std::vector<int>{10397}) << tool.name;

        // No key of the window's table becomes the main window's zoom.
        for (const ZoomKey& zoom : kZoomKeys)
        {
            for (int flags : {wxACCEL_CTRL, wxACCEL_NORMAL})
            {
                const int command = CommandOf(*window, flags, zoom.key);
                EXPECT_TRUE(command != wxID_ZOOM_IN && command != wxID_ZOOM_OUT) << tool.name << " " << zoom.key;
            }
        }
        window->Destroy();
        PumpPending();
    }
}
}
