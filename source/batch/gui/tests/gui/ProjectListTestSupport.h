// The batch builder's project list on a window 500 pixels wide, its protected parts opened for
// the tests, both animators on a clock the test sets.
#pragma once

#include "EventPump.h"
#include "GuiTestMain.h"
#include "TorxBatchBuilderProjectSmartListCtrl.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Puts a project list on a real frame and lets a test move its animations by hand. Both animators
// read one shared counter, so movement follows from Settle raising that counter and stepping them,
// not from time passing. SetUp waits for the first paint before it attaches the projects, fits the
// width and reads the link height. Tests then change the list and read back files, button ids,
// links and row heights as plain values they can compare.
inline std::int64_t g_ListClock = 0;
inline std::int64_t ListClock()
{
    return g_ListClock;
}

// Records the menus it would pop up instead of waiting inside the toolkit's menu loop.
class ProjectListProbe : public TorxBatchBuilderProjectSmartListCtrl
{
public:
    using TorxBatchBuilderProjectSmartListCtrl::TorxBatchBuilderProjectSmartListCtrl;
    using TorxBatchBuilderProjectSmartListCtrl::GetArea;
    using TorxBatchBuilderProjectSmartListCtrl::GetAreaCount;
    using TorxBatchBuilderProjectSmartListCtrl::GetButton;
    using TorxBatchBuilderProjectSmartListCtrl::GetButtonCount;
    using TorxBatchBuilderProjectSmartListCtrl::GetLink;
    using TorxBatchBuilderProjectSmartListCtrl::GetLinkCount;
    using TorxBatchBuilderProjectSmartListCtrl::OnPartClicked;

    // One entry per requested menu, in order. The state is copied out here because the menu
    // pointer is not kept.
    std::vector<bool> removeEnabled;

protected:
    bool DoPopupMenu(wxMenu* menu, int, int) override
    {
        removeEnabled.push_back(menu->IsEnabled(kContextMenuRemove));
        return true;
    }
};

struct ListLink
{
    int id;
    wxPoint position;
    wxString text;
    bool operator==(const ListLink&) const = default;
};

class ProjectListFixture : public testing::Test
{
protected:
    static constexpr int kWidth = 500;

    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // Animations the list starts while it is built run on the real clock.
        g_ListClock = AnimationClockNow();
        frame = new wxFrame(nullptr, wxID_ANY, "projects", wxPoint(20, 20), wxSize(kWidth + 40, 700));
        list = new ProjectListProbe(frame, 10700);
        list->GetAnimator().SetClock(&ListClock);
        list->GetThumbnailAnimator().SetClock(&ListClock);
        frame->Show();
        PumpUntil([this] { return list->IsShownOnScreen(); }, "the list on screen");
        // A width above zero shows that text can be measured, which the link height read further
        // down relies on.
        PumpUntil([this] { return list->MeasureText("x", list->GetListFont()).x > 0; }, "the first paint");
        list->SetProjects(&projects);
        FitWidth();
        H = list->GetLinkHeight();
        ASSERT_GT(H, 0);
        // The rows take the measured links in.
        PumpPending();
        Settle();
    }
    void TearDown() override
    {
        // Still null when SetUp ended before it made the frame, as in a skipped test.
        if (frame)
            frame->Destroy();
        // Destroy only queues a top-level window for deletion. Pumping the events lets it go while
        // the projects it was given still exist.
        PumpPending();
    }

    // The list's client area, and so its layout width, 500 wide whatever the scroll bar takes.
    void FitWidth()
    {
        for (int attempt = 0; attempt < 3 && list->GetLayoutWidth() != kWidth; ++attempt)
        {
            // The frame grows by what the list lacks: with the frame's client area at 540 and the
            // list's at 525, it becomes 540 + 500 - 525 = 515. A new size can make the scroll bar
            // come or go, hence more than one attempt.
            frame->SetClientSize(frame->GetClientSize().x + kWidth - list->GetClientSize().x, 640);
            PumpUntil([this] { return list->GetLayoutWidth() == list->GetClientSize().x; }, "the new width");
        }
        ASSERT_EQ(list->GetLayoutWidth(), kWidth);
    }

    static std::vector<wxString> Paths(int count, const char* prefix = "/nowhere/IMG_")
    {
        std::vector<wxString> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(wxString::Format("%s%03d.jpg", prefix, i));
        return paths;
    }
    void Add(const std::vector<wxString>& paths)
    {
        list->NewProject(paths);
        Settle();
    }
    // Every movement to its end.
    void Settle()
    {
        // Adding to the clock, not setting it, keeps it ahead of the start times that animations
        // have already taken from it.
        g_ListClock += 2000;
        list->GetThumbnailAnimator().Step();
        list->GetAnimator().Step();
    }
    std::vector<wxString> Files(int row) const { return projects.Get(row)->Files(); }
    std::vector<int> ButtonIds(int row)
    {
        std::vector<int> ids;
        for (int i = 0; i < list->GetButtonCount(row); ++i)
        {
            int id = 0;
            wxPoint position;
            wxBitmap normal, hot, pressed;
            list->GetButton(row, i, id, position, normal, hot, pressed);
            ids.push_back(id);
        }
        return ids;
    }
    std::vector<ListLink> Links(int row)
    {
        std::vector<ListLink> links;
        for (int i = 0; i < list->GetLinkCount(row); ++i)
        {
            ListLink link{0, {}, {}};
            list->GetLink(row, i, link.id, link.position, link.text);
            links.push_back(link);
        }
        return links;
    }
    int RowHeight(int row)
    {
        wxRect rect;
        list->GetItemRect(row, rect);
        return rect.height;
    }

    // The toolkit owns both windows: the list is a child of the frame and goes with it, so neither
    // is deleted here.
    wxFrame* frame = nullptr;
    ProjectListProbe* list = nullptr;
    TorxBatchBuilderProjects projects;
    int H = 0;
};
