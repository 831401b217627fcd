// A notebook with pages hidden and shown by id: tab order, selection moves with their events,
// positions and page indices, and pages added through the base class.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "TvkExtNotebook.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
enum
{
    // The ids run on from 101 because SetUp derives each label from the distance to kA: 103 gives
    // 'C'. kD is left for tests that add a fourth page.
    kA = 101,
    kB,
    kC,
    kD
};

// Builds a shown frame whose notebook holds pages A, B and C, and records page-change events as
// text with the index they report. Tests hide and show pages by id, then compare the tab labels,
// the selected id and the recorded events. Pending events are pumped before the record is read or
// cleared.
class ExtNotebookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "notebook", wxPoint(30, 30), wxSize(400, 300));
        notebook = new TvkExtNotebook(frame, wxID_ANY);
        for (int id : {kA, kB, kC})
            notebook->AddPage(new wxPanel(notebook, id), std::string(1, char('A' + id - kA)));
        frame->Show();
        PumpUntil([this] { return notebook->IsShownOnScreen(); }, "the notebook on screen");
        // Bound only after the pages are added, so selecting the first page during setup is not
        // recorded.
        notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& event) {
            events.push_back("changing " + std::to_string(event.GetSelection()));
            event.Skip();
        });
        notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
            events.push_back("changed " + std::to_string(event.GetSelection()));
            event.Skip();
        });
    }
    void TearDown() override
    {
        // The frame is still null when SetUp stopped before creating it, and TearDown runs even
        // then.
        if (frame)
            frame->Destroy();
        // Destroy only schedules a top-level window for deletion, so the pending work is run
        // before the next test.
        PumpPending();
    }

    // The tab labels in notebook order.
    std::string Tabs() const
    {
        std::string tabs;
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
            tabs += notebook->GetPageText(i).ToStdString();
        return tabs;
    }
    void Select(int id)
    {
        ASSERT_TRUE(notebook->SelectPage(id));
        PumpPending();
        // Drops the events of the preparation, so a test sees only those of its own action.
        events.clear();
    }

    // The owner's handler hiding a page when the selection first moves.
    void HideOnFirstPageChange(int id)
    {
        notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this, id](wxBookCtrlEvent& event) {
            if (!hiddenByHandler)
            {
                // Set before ShowPage, because hiding a page can move the selection again and
                // re-enter this handler.
                hiddenByHandler = true;
                notebook->ShowPage(id, false);
            }
            event.Skip();
        });
    }

    wxFrame* frame = nullptr;
    TvkExtNotebook* notebook = nullptr;
    std::vector<std::string> events;
    bool hiddenByHandler = false;
};

using Events = std::vector<std::string>;

// A default-constructed notebook has to answer queries as an empty one, with -1 for both the
// selected id and the page index.
TEST_F(ExtNotebookTest, TwoStepCreationFromTheClassName)
{
    auto* created = dynamic_cast<TvkExtNotebook*>(wxCreateDynamicObject("TvkExtNotebook"));
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(created->Create(frame, wxID_ANY));
    EXPECT_EQ(created->GetSelectedPageId(), -1);
    EXPECT_EQ(created->GetPageIndexAt(0), -1);
    created->Destroy();
}

TEST_F(ExtNotebookTest, HiddenPagesReturnToTheirPlaceAmongTheVisible)
{
    notebook->ShowPage(kB, false);
    notebook->ShowPage(kA, false);
    EXPECT_EQ(Tabs(), "C");
    // B returns while A is still hidden, so its old index 1 would put it behind C; its place must
    // be counted among the visible pages.
    notebook->ShowPage(kB, true);
    EXPECT_EQ(Tabs(), "BC");
    notebook->ShowPage(kA, true);
    EXPECT_EQ(Tabs(), "ABC");
}

TEST_F(ExtNotebookTest, HidingTheSelectedLaterPageSelectsTheFirst)
{
    Select(kC);
    notebook->ShowPage(kC, false);
    PumpPending();
    EXPECT_EQ(events, (Events{"changing 0", "changed 0"}));
    EXPECT_EQ(notebook->GetSelectedPageId(), kA);
    EXPECT_EQ(Tabs(), "AB");
}

TEST_F(ExtNotebookTest, HidingTheSelectedFirstPageSelectsTheSecond)
{
    Select(kA);
    notebook->ShowPage(kA, false);
    PumpPending();
    // The events report index 1 because A is still in the notebook when the selection moves. Once
    // A is removed, B sits at index 0.
    EXPECT_EQ(events, (Events{"changing 1", "changed 1"}));
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_EQ(notebook->GetSelectedPageId(), kB);
}

// The page-change events run the owner's handlers, which may hide other pages in turn.
TEST_F(ExtNotebookTest, PageHiddenByAHandlerOfTheSelectionMoveLeavesTheRightPageOut)
{
    Select(kC);
    HideOnFirstPageChange(kA);
    // Hiding C moves the selection to A, whose handler hides A. C thereby slips from index 2 to 1,
    // so an index taken before the events would be stale.
    notebook->ShowPage(kC, false);
    PumpPending();
    EXPECT_TRUE(hiddenByHandler);
    EXPECT_EQ(Tabs(), "B");
    EXPECT_EQ(notebook->GetSelectedPageId(), kB);
    notebook->ShowPage(kC, true);
    notebook->ShowPage(kA, true);
    EXPECT_EQ(Tabs(), "ABC");
}

TEST_F(ExtNotebookTest, PageHiddenByAHandlerOfItsOwnSelectionMoveIsLeftOutOnce)
{
    Select(kC);
    HideOnFirstPageChange(kC);
    // The handler's nested call already takes C out, so the outer call must notice this and not
    // remove a second page.
    notebook->ShowPage(kC, false);
    PumpPending();
    EXPECT_TRUE(hiddenByHandler);
    EXPECT_EQ(Tabs(), "AB");
    EXPECT_EQ(notebook->GetSelectedPageId(), kA);
}

TEST_F(ExtNotebookTest, HidingTheOnlyPageLeavesNoSelection)
{
    notebook->ShowPage(kB, false);
    notebook->ShowPage(kC, false);
    notebook->ShowPage(kA, false);
    EXPECT_EQ(notebook->GetPageCount(), 0u);
    EXPECT_EQ(notebook->GetSelectedPageId(), -1);
}

TEST_F(ExtNotebookTest, CurrentStateOrUnknownIdChangesNothing)
{
    Select(kB);
    notebook->ShowPage(kB, true);
    notebook->ShowPage(999, false);
    notebook->ShowPage(999, true);
    PumpPending();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Tabs(), "ABC");
    EXPECT_EQ(notebook->GetSelectedPageId(), kB);
}

TEST_F(ExtNotebookTest, SelectingAHiddenPageFailsAndKeepsTheSelection)
{
    Select(kC);
    notebook->ShowPage(kB, false);
    PumpPending();
    // Hiding B may send events of its own; only those of the failed selections matter below.
    events.clear();
    EXPECT_FALSE(notebook->SelectPage(kB));
    EXPECT_FALSE(notebook->SelectPage(999));
    PumpPending();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(notebook->GetSelectedPageId(), kC);
}

TEST_F(ExtNotebookTest, SelectingAPageSendsThePageChangeEvents)
{
    Select(kA);
    EXPECT_TRUE(notebook->SelectPage(kC));
    PumpPending();
    EXPECT_EQ(events, (Events{"changing 2", "changed 2"}));
}

TEST_F(ExtNotebookTest, SelectedIdFollowsThePageOnScreenAfterHiding)
{
    Select(kB);
    notebook->ShowPage(kA, false);
    // B moves from index 1 to 0 when A leaves, while its id stays the same.
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_EQ(notebook->GetSelectedPageId(), kB);
}

TEST_F(ExtNotebookTest, PositionsAndPageIndices)
{
    notebook->AddPage(new wxPanel(notebook, kD), "D");
    notebook->ShowPage(kB, false);
    // Visible: A, C, D.
    const struct
    {
        // The argument is read two ways. As an index among all pages it gives the count of visible
        // pages before it: 2 is C, with only A ahead, so 1. As a tab position it gives the index
        // among all pages: tab 1 is C, so 2. Past the end the results are 3 and -1.
        int argument, visiblePosition, pageIndexAt;
    } rows[] = {{-1, -1, -1}, {0, 0, 0}, {1, 1, 2}, {2, 1, 3}, {3, 2, -1}, {4, 3, -1}, {9, 3, -1}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(notebook->GetVisiblePosition(row.argument), row.visiblePosition) << row.argument;
        EXPECT_EQ(notebook->GetPageIndexAt(row.argument), row.pageIndexAt) << row.argument;
    }
}

TEST_F(ExtNotebookTest, PagesAddedThroughTheBaseClassAreKept)
{
    wxNotebook* base = notebook;
    base->AddPage(new wxPanel(notebook, kD), "D", false, -1);
    notebook->ShowPage(kC, false);
    notebook->ShowPage(kD, false);
    EXPECT_EQ(Tabs(), "AB");
    // D comes back before C, so C must later be inserted between B and D rather than appended.
    notebook->ShowPage(kD, true);
    notebook->ShowPage(kC, true);
    EXPECT_EQ(Tabs(), "ABCD");
}

TEST_F(ExtNotebookTest, PageRemovedThroughTheBaseClassCountsAsHidden)
{
    wxNotebook* base = notebook;
    // RemovePage detaches the page without destroying its window, so A can still be shown again by
    // id.
    ASSERT_TRUE(base->RemovePage(0));
    EXPECT_EQ(Tabs(), "BC");
    notebook->ShowPage(kC, false);
    EXPECT_EQ(Tabs(), "B");
    notebook->ShowPage(kA, true);
    notebook->ShowPage(kC, true);
    EXPECT_EQ(Tabs(), "ABC");
}

TEST_F(ExtNotebookTest, PageDeletedThroughTheBaseClassIsForgotten)
{
    Select(kC);
    wxNotebook* base = notebook;
    // DeletePage destroys the window, so B's id must become unknown. C moves from index 1 to 0
    // among the pages after A, and hiding and showing it must still work.
    ASSERT_TRUE(base->DeletePage(1));
    EXPECT_EQ(Tabs(), "AC");
    EXPECT_EQ(notebook->GetSelectedPageId(), kC);
    EXPECT_FALSE(notebook->SelectPage(kB));
    notebook->ShowPage(kB, true);
    EXPECT_EQ(Tabs(), "AC");
    notebook->ShowPage(kC, false);
    EXPECT_EQ(Tabs(), "A");
    notebook->ShowPage(kC, true);
    EXPECT_EQ(Tabs(), "AC");
    ASSERT_TRUE(base->DeleteAllPages());
    notebook->ShowPage(kA, true);
    EXPECT_EQ(notebook->GetPageCount(), 0u);
    EXPECT_EQ(notebook->GetSelectedPageId(), -1);
}

TEST_F(ExtNotebookTest, RefusedPageLeavesTheListsAsTheyWere)
{
    // Not the notebook's child, so the notebook refuses it; it repeats A's id.
    auto* stranger = new wxPanel(frame, kA);
    // The notebook asserts on a page with another parent. The handler is switched off for this one
    // call and put back before the checks.
    const wxAssertHandler_t failOnAssert = wxSetAssertHandler(nullptr);
    const bool added = notebook->AddPage(stranger, "X");
    wxSetAssertHandler(failOnAssert);
    EXPECT_FALSE(added);
    // An index past the end yields the number of visible pages, so 3 shows that the refused page
    // was not counted.
    EXPECT_EQ(notebook->GetVisiblePosition(9), 3);
    notebook->ShowPage(kA, false);
    EXPECT_EQ(Tabs(), "BC") << "the id still names the page the notebook holds";
}

TEST_F(ExtNotebookTest, RepeatedIdNamesTheNewerPage)
{
    notebook->AddPage(new wxPanel(notebook, kA), "E");
    // Both A and E now carry this id; hiding it takes out E, and showing it brings E back at the
    // end.
    notebook->ShowPage(kA, false);
    EXPECT_EQ(Tabs(), "ABC");
    notebook->ShowPage(kA, true);
    EXPECT_EQ(Tabs(), "ABCE");
}
}
