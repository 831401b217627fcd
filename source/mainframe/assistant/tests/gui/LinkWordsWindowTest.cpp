// The link words of the main window's five HTML texts, each pressed as the user's click on each
// text: the command it stands for runs; any other word, a web address included, does nothing and
// opens no browser.
#include "AssistantWindowSupport.h"
#include "DataUnitCommandSupport.h"
#include "TbqUndoHandler.h"
#include "TorxCPAssistantHTMLStaticText.h"
#include "TorxProject.h"
#include "WebPageRecorder.h"

#include <wx/grid.h>
#include <wx/notebook.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Presses link words on the five texts named here and compares the frame and project afterwards
// with what the word should have done. A test opens the frame once and calls Reset before every
// word, because all presses share that frame. ClickLink hands back an outcome text, PumpPending
// lets queued events finish, and then the effects are read from the project, the notebook page,
// the tool windows, the undo history and the recorded button presses.
constexpr int kLinkTextIds[] = {10187, 10001, 10109, 10081, 10536};
constexpr int kFileFormatButtonId = 10084;
constexpr int kHdrFileFormatButtonId = 10426;

class LinkWordsWindowTest : public AssistantWindowFixture
{
protected:
    // The frame with the file-format buttons' presses recorded instead of run.
    void Open()
    {
        OpenFrame();
        // The handler does not call Skip, and handlers bound last are asked first, so a press ends
        // here with its id recorded and the frame's earlier handlers for these buttons do not run.
        for (int id : {kFileFormatButtonId, kHdrFileFormatButtonId})
            m_Frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { m_Pressed.push_back(event.GetId()); }, id);
        // Hidden from the start, so that finding it shown later proves that a word opened it.
        m_Frame->GetControlPointsFrame()->Hide();
    }

    // Back to the assistant page with the tool windows closed and nothing recorded.
    void Reset()
    {
        m_Frame->GetControlPointsFrame()->Hide();
        m_Frame->GetPanoramaEditor()->SetActive(false);
        m_Frame->GetPanoramaEditor()->Hide();
        auto* notebook = dynamic_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId));
        notebook->SelectPage(10005);
        // Events queued by the previous word are handled before the records below are emptied;
        // otherwise a late one would be counted for the next word.
        PumpPending();
        // With an empty history, LastUndoLabel speaks for the coming press alone. The project's
        // own values are not put back, so a row must set up whatever it depends on.
        m_Unit->GetUndoHandler().Clear(true);
        m_Pressed.clear();
        m_Presenter.messages.clear();
    }

    // What a word that does nothing must leave as it was.
    std::string State()
    {
        // Everything goes into one text, so a single comparison covers it all and a failure shows
        // which part changed.
        return ProjectText(Project()) + "|page " + std::to_string(CurrentPage()) + "|points " +
               std::to_string(m_Frame->GetControlPointsFrame()->IsShown()) + "|editor " +
               std::to_string(m_Frame->GetPanoramaEditor()->IsShown()) + "|undo " +
               LastUndoLabel(m_Unit->GetUndoHandler()) + "|pressed " + std::to_string(m_Pressed.size());
    }

    // Ids in the order pressed. Comparing with a vector of one id therefore demands exactly one
    // press of that button and none of the other.
    std::vector<int> m_Pressed;
};

// Ten rows on five texts make fifty presses on one frame.
TEST_F(LinkWordsWindowTest, EachWordOnEachTextRunsItsCommand)
{
    // prepare runs after Reset and before the press, outcome is compared with what ClickLink
    // returns, and check runs once pending events are handled. The lambdas capture by reference,
    // so rows must not outlive the test body.
    struct Row
    {
        const char* word;
        std::function<void()> prepare;
        std::string outcome;
        std::function<void(const std::string& where)> check;
    };
    TorxProject& project = Project();
    const Row rows[] = {
        {"gencp",
         [&] {
             // Images linked in one chain have no pair to match: the run is short.
             SetLinks({false, true, true, true});
             // Cleared so that finding it true afterwards is the work of this press, not of the
             // same row on an earlier text.
             project.SetBool(&project.autoControlPointsDone, false);
         },
         "",
         [&](const std::string& where) {
             EXPECT_TRUE(project.autoControlPointsDone) << where;
             EXPECT_EQ(LastUndoLabel(m_Unit->GetUndoHandler()), "生成控制点") << where;
         }},
        {"cpassistant", [] {}, "",
         [&](const std::string& where) {
             EXPECT_TRUE(m_Frame->GetControlPointsFrame()->IsShown()) << where;
             // Notebook selections count from zero, so this is the second page.
             EXPECT_EQ(m_Frame->GetControlPointsFrame()->GetNotebook()->GetSelection(), 1) << where;
         }},
        {"panoramaeditor", [] {}, "",
         [&](const std::string& where) {
             EXPECT_TRUE(m_Frame->GetPanoramaEditor()->IsShown()) << where;
             EXPECT_TRUE(m_Frame->GetPanoramaEditor()->IsEditorActive()) << where;
         }},
        {"croptab",
         [&] {
             // Reset does not undo this mode: the rows that follow run with it until
             // imageparametersexposure turns it off.
             m_Unit->SetAdvancedMode(true);
             PumpPending();
         },
         "", [&](const std::string& where) { EXPECT_EQ(CurrentPage(), 10009) << where; }},
        // rowA has no control points: the optimise command refuses with its reason.
        {"optimize", [] {}, "方案没有任何(激活的)控制点，所以没有任何东西被优化。",
         [&](const std::string& where) { EXPECT_EQ(LastUndoLabel(m_Unit->GetUndoHandler()), "") << where; }},
        {"fileformatparams", [] {}, "",
         [&](const std::string& where) { EXPECT_EQ(m_Pressed, std::vector<int>{kFileFormatButtonId}) << where; }},
        {"imageparametersexposure",
         [&] {
             // Turned off because the croptab row left it on; the check then expects simpleProject
             // to be false after the press.
             m_Unit->SetAdvancedMode(false);
             PumpPending();
         },
         "",
         [&](const std::string& where) {
             EXPECT_FALSE(project.simpleProject) << where;
             EXPECT_EQ(CurrentPage(), 10010) << where;
             auto* grid = dynamic_cast<wxGrid*>(m_Frame->FindWindow(10119));
             // A failed ASSERT returns from this lambda alone: the rest of this row's checks are
             // skipped and the loop goes on to the next word.
             ASSERT_TRUE(grid);
             ASSERT_GE(grid->GetNumberCols(), 19);
             const wxArrayInt columns = grid->GetSelectedCols();
             EXPECT_EQ(std::vector<int>(columns.begin(), columns.end()), std::vector<int>{15}) << where;
             EXPECT_TRUE(grid->IsInSelection(0, 15)) << where;
             // The left neighbour is looked at too, so that a selection reaching beyond column 15
             // is noticed.
             EXPECT_FALSE(grid->IsInSelection(0, 14)) << where;
         }},
        {"hdrfileformatparams", [] {}, "",
         [&](const std::string& where) {
             EXPECT_EQ(m_Pressed, std::vector<int>{kHdrFileFormatButtonId}) << where;
         }},
        {"linkhdr",
         [&] {
             SetLinks({false, false, false, false});
             // Exposures repeat in pairs, 1 and 0.25 twice, with all links removed. The second
             // image should then link to the first and the fourth to the third, while the third
             // starts a new group.
             SetExposureTimes({1, 0.25, 1, 0.25});
         },
         "",
         [&](const std::string& where) {
             std::vector<bool> links;
             for (const auto& image : project.images)
                 links.push_back(image->linkToPrevious);
             EXPECT_EQ(links, (std::vector<bool>{false, true, false, true})) << where;
             EXPECT_TRUE(m_Presenter.messages.empty()) << where << ": linked without asking";
         }},
        {"unlinkall", [&] { SetLinks({false, true, false, true}); }, "",
         [&](const std::string& where) {
             // Two of the four links were set in prepare, so there was something to remove.
             for (const auto& image : project.images)
                 EXPECT_FALSE(image->linkToPrevious) << where;
             EXPECT_EQ(LastUndoLabel(m_Unit->GetUndoHandler()), "解除全部链接") << where;
         }},
    };
    Open();
    for (int id : kLinkTextIds)
    {
        for (const Row& row : rows)
        {
            const std::string where = std::string(row.word) + " on " + std::to_string(id);
            Reset();
            row.prepare();
            // Made anew for each press, so whatever it has recorded at the end belongs to this
            // word.
            WebPageRecorder browser;
            EXPECT_EQ(ClickLink(id, row.word), row.outcome) << where;
            // Commands may finish through queued events, so the effects are read after these have
            // run.
            PumpPending();
            row.check(where);
            EXPECT_TRUE(browser.Opened().empty()) << where;
        }
    }
}

// The near misses differ from real words in case, by a trailing blank or in spelling, so a match
// must be exact.
TEST_F(LinkWordsWindowTest, OtherWordsAndWebAddressesDoNothing)
{
    Open();
    for (int id : kLinkTextIds)
    {
        for (const char* word : {"http://x", "GENCP", "gencp ", "optimise"})
        {
            const std::string where = std::string("\"") + word + "\" on " + std::to_string(id);
            Reset();
            // Taken after Reset and before the press, since Reset itself changes the page, windows
            // and undo history.
            const std::string before = State();
            WebPageRecorder browser;
            EXPECT_EQ(ClickLink(id, word), "") << where;
            PumpPending();
            EXPECT_EQ(State(), before) << where;
            EXPECT_TRUE(browser.Opened().empty()) << where;
        }
    }
}
} // namespace

namespace
{
// The control-point window's assistant hands its words to the main window.
TEST_F(LinkWordsWindowTest, ControlPointWindowLinksRunInTheMainWindow)
{
    Open();
    // Set once for both rows: Reset leaves the mode alone, and croptab needs it to reach its page.
    m_Unit->SetAdvancedMode(true);
    PumpPending();
    TvkwxStaticHtml* assistant = m_Frame->GetControlPointsFrame()->GetAssistant();
    struct Row
    {
        const char* word;
        std::string outcome;
        int page;
    };
    // croptab moves to page 10009, while the refused optimize stays on 10005, where Reset put the
    // notebook.
    const Row rows[] = {{"croptab", "", 10009}, {"optimize", "方案没有任何(激活的)控制点，所以没有任何东西被优化。", 10005}};
    for (const Row& row : rows)
    {
        Reset();
        // The event is built by hand with the assistant as sender and the word as its string.
        // ProcessEvent runs the handlers before it returns, so the page can be read straight
        // afterwards, and the window may stay hidden.
        wxCommandEvent event(vkEVT_STATIC_HTML_LINK_CLICKED, assistant->GetId());
        event.SetEventObject(assistant);
        event.SetString(row.word);
        EXPECT_EQ(Outcome([&] { assistant->GetEventHandler()->ProcessEvent(event); }), row.outcome) << row.word;
        EXPECT_EQ(CurrentPage(), row.page) << row.word;
    }
}
} // namespace
