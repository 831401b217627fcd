// The progress window: a job's outcomes, Cancel with and without the question, Escape and
// the close command, the gauge and text lines, the window's layout, minimising and modal
// parents, and the data unit's commands run in it.
#include "AnsweringPresenter.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "ScopedTopFrame.h"
#include "Screenshot.h"
#include "TbqProgressWindow.h"
#include "TorxProgressJobs.h"
#include "TvkException.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace
{
TbqProgressWindow& Running()
{
    TbqProgressWindow* window = TbqProgressWindow::GetRunning();
    if (!window)
        throw std::logic_error("no progress window runs");
    return *window;
}

wxButton& CancelButton()
{
    return *static_cast<wxButton*>(Running().FindWindow(kProgressCancelId));
}

wxStaticText& Line(int line)
{
    return *static_cast<wxStaticText*>(Running().FindWindow(kProgressFirstLineId + line));
}

// Queued, as a click reaches the window between two of the job's abort checks.
void PostCancel()
{
    wxQueueEvent(&Running(), new wxCommandEvent(wxEVT_BUTTON, kProgressCancelId));
}

void PostEscape()
{
    auto* key = new wxKeyEvent(wxEVT_CHAR_HOOK);
    key->m_keyCode = WXK_ESCAPE;
    wxQueueEvent(&Running(), key);
}

// Abort checks, which let queued events through, while going on holds, for at most the event
// pumps' bound; past it the test fails, naming what the job awaited.
void CheckWhile(TvkMultiLevelProgress* progress, const std::function<bool()>& goingOn, const char* awaited)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMilliseconds);
    while (goingOn())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "the job gave up waiting for " << awaited;
            return;
        }
        progress->CheckAbort(true);
    }
}

// Abort checks until one throws; a job that was never cancelled fails and returns at the bound.
void CheckUntilAborted(TvkMultiLevelProgress* progress)
{
    CheckWhile(progress, [] { return true; }, "its cancel");
}

enum class Ends
{
    Normally,
    Aborted,
    Failed,
};

struct ProgressCase
{
    const char* name;
    bool askBeforeCancel;
    std::deque<int> answers;
    void (*job)(TvkMultiLevelProgress* progress);
    Ends ends;
    const char* message; // UTF-8, when the job fails
    size_t questions;
};

class ProgressWindowTest : public testing::TestWithParam<ProgressCase>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Top.emplace();
        m_Frame = m_Top->Get();
    }

    std::optional<ScopedTopFrame> m_Top;
    wxFrame* m_Frame = nullptr;
    AnsweringPresenter m_Presenter;
};

// Each edge of the window's run, ended by its job.
const ProgressCase kCases[] = {
    {"instant", false, {}, [](TvkMultiLevelProgress*) {}, Ends::Normally, "", 0},
    {"cancel_answered_no_goes_on", true, {wxID_NO},
     [](TvkMultiLevelProgress* progress) {
         PostCancel();
         // Until the click has been handled and its question answered; the job then goes on.
         CheckWhile(progress, [] { return wxTheApp->HasPendingEvents(); }, "the cancel's question answered");
         progress->CheckAbort(true);
         EXPECT_TRUE(CancelButton().IsEnabled());
     },
     Ends::Normally, "", 1},
    {"cancel_answered_yes", true, {wxID_YES},
     [](TvkMultiLevelProgress* progress) {
         PostCancel();
         CheckUntilAborted(progress);
     },
     Ends::Aborted, "", 1},
    {"click_without_question", false, {},
     [](TvkMultiLevelProgress* progress) {
         ClickButton(Running(), kProgressCancelId);
         EXPECT_FALSE(CancelButton().IsEnabled());
         CheckUntilAborted(progress);
     },
     Ends::Aborted, "", 0},
    // The second press finds the button disabled and asks nothing.
    {"cancel_twice", true, {wxID_YES, wxID_YES},
     [](TvkMultiLevelProgress* progress) {
         PostCancel();
         PostCancel();
         CheckUntilAborted(progress);
     },
     Ends::Aborted, "", 1},
    {"escape_asks", true, {wxID_YES},
     [](TvkMultiLevelProgress* progress) {
         PostEscape();
         CheckUntilAborted(progress);
     },
     Ends::Aborted, "", 1},
    // The window stays until the job has left.
    {"close_command_cancels", false, {},
     [](TvkMultiLevelProgress* progress) {
         Running().Close();
         progress->PumpMessages();
         EXPECT_TRUE(Running().IsShown());
         CheckUntilAborted(progress);
     },
     Ends::Aborted, "", 0},
    {"failure_keeps_its_message", false, {},
     [](TvkMultiLevelProgress*) { throw TvkException(wxString::FromUTF8("无法写入文件: /tmp/x.tif")); },
     Ends::Failed, "无法写入文件: /tmp/x.tif", 0},
    {"out_of_memory", false, {}, [](TvkMultiLevelProgress*) { throw std::bad_alloc(); }, Ends::Failed,
     "不足够的内存去完成该操作。", 0},
    // "错误" in the legacy code page.
    {"legacy_text_decoded", false, {}, [](TvkMultiLevelProgress*) { throw std::runtime_error("\xB4\xED\xCE\xF3"); },
     Ends::Failed, "错误", 0},
    {"percent_clamped", false, {},
     [](TvkMultiLevelProgress*) {
         auto& gauge = *static_cast<wxGauge*>(Running().FindWindow(kProgressGaugeId));
         Running().ShowPercent(-5);
         EXPECT_EQ(gauge.GetValue(), 0);
         Running().ShowPercent(150);
         EXPECT_EQ(gauge.GetValue(), 100);
         Running().ShowPercent(42);
         EXPECT_EQ(gauge.GetValue(), 42);
     },
     Ends::Normally, "", 0},
    // Line 3 is no line, but the marker queued before it still runs.
    {"text_beyond_line_2", false, {},
     [](TvkMultiLevelProgress* progress) {
         progress->DoSetText("first", 0);
         progress->DoSetText("second", 1);
         progress->DoSetText("third", 2);
         bool marker = false;
         wxTheApp->CallAfter([&marker] { marker = true; });
         progress->DoSetText("fourth", 3);
         EXPECT_TRUE(marker);
         EXPECT_EQ(Line(0).GetLabel(), "first");
         EXPECT_EQ(Line(1).GetLabel(), "second");
         EXPECT_EQ(Line(2).GetLabel(), "third");
     },
     Ends::Normally, "", 0},
};

TEST_P(ProgressWindowTest, EndsAsItsJobEnds)
{
    const ProgressCase& c = GetParam();
    m_Presenter.answers = c.answers;
    Ends ended = Ends::Normally;
    wxString message;
    try
    {
        RunWithProgressWindow(m_Frame, [&](TvkMultiLevelProgress* progress) { c.job(progress); }, 3,
                              c.askBeforeCancel, false);
    }
    catch (const TvkAbort&)
    {
        ended = Ends::Aborted;
    }
    catch (const TvkException& failure)
    {
        ended = Ends::Failed;
        message = failure.GetMessage();
    }
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(message.utf8_string(), c.message);
    ASSERT_EQ(m_Presenter.messages.size(), c.questions);
    for (const PresentedMessage& question : m_Presenter.messages)
    {
        EXPECT_EQ(question.text.utf8_string(), "中止当前操作吗?");
        ASSERT_EQ(question.buttons.size(), 2u);
        EXPECT_EQ(question.buttons[0].id, wxID_YES);
        EXPECT_EQ(question.buttons[1].id, wxID_NO);
    }
    EXPECT_EQ(TbqProgressWindow::GetRunning(), nullptr);
    EXPECT_TRUE(m_Frame->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Edges, ProgressWindowTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

using ProgressWindowLayoutTest = ProgressWindowTest;

TEST_F(ProgressWindowLayoutTest, ShowsItsLinesControlsAndTitle)
{
    for (const int lines : {1, 3})
    {
        SCOPED_TRACE(lines);
        RunWithProgressWindow(
            m_Frame,
            [lines](TvkMultiLevelProgress*) {
                TbqProgressWindow& window = Running();
                EXPECT_EQ(window.GetId(), kProgressWindowId);
                EXPECT_EQ(window.GetTitle().utf8_string(), "请稍候...");
                EXPECT_EQ(window.GetParent(), wxTheApp->GetTopWindow());
                EXPECT_NE(window.GetWindowStyle() & wxMINIMIZE_BOX, 0);
                for (const int id : {kProgressPanelId, kProgressGaugeId, kProgressCancelId})
                    EXPECT_NE(window.FindWindow(id), nullptr) << id;
                for (int line = 0; line < 3; ++line)
                {
                    EXPECT_EQ(Line(line).GetId(), 10194 + line);
                    EXPECT_EQ(Line(line).IsShown(), line < lines) << line;
                    EXPECT_TRUE(Line(line).GetLabel().empty());
                }
                EXPECT_EQ(CancelButton().GetLabel().utf8_string(), "取消");
                EXPECT_GE(window.GetSize().GetWidth(), 400);
                EXPECT_TRUE(window.IsModal());
            },
            lines, false, false);
    }
}

// The user may press Cancel in the moment the job returns: the window is closing by then.
TEST_F(ProgressWindowLayoutTest, CancelAfterTheJobReturnedIsIgnored)
{
    m_Presenter.answers = {wxID_YES};
    auto* window = new TbqProgressWindow(m_Frame, kProgressWindowId, "", wxDefaultPosition, wxSize(300, 49),
                                         wxCAPTION);
    window->Run([](TvkMultiLevelProgress*) { PostCancel(); }, 1, true, false);
    PumpPending();
    EXPECT_TRUE(m_Presenter.messages.empty());
    EXPECT_TRUE(window->FindWindow(kProgressCancelId)->IsEnabled());
    window->Destroy();
}

// A Cancel queued before the job failed arrives once the job has left: it must neither ask
// nor abort anything.
TEST_F(ProgressWindowLayoutTest, CancelAfterTheJobFailedIsIgnored)
{
    m_Presenter.answers = {wxID_YES};
    auto* window = new TbqProgressWindow(m_Frame, kProgressWindowId, "", wxDefaultPosition, wxSize(300, 49),
                                         wxCAPTION);
    EXPECT_THROW(window->Run(
                     [](TvkMultiLevelProgress*) {
                         PostCancel();
                         throw TvkException("failed");
                     },
                     1, true, false),
                 TvkException);
    PumpPending();
    EXPECT_TRUE(m_Presenter.messages.empty());
    EXPECT_TRUE(window->FindWindow(kProgressCancelId)->IsEnabled());
    window->Destroy();
}

// An exception of a kind the window does not describe passes on to the crash dump; the window
// it leaves must not stay the running one.
TEST_F(ProgressWindowLayoutTest, AnUnknownFailureLeavesNoWindowRunning)
{
    EXPECT_THROW(RunWithProgressWindow(m_Frame, [](TvkMultiLevelProgress*) { throw 7; }, 1, false, false), int);
    EXPECT_EQ(TbqProgressWindow::GetRunning(), nullptr);
    EXPECT_TRUE(m_Frame->IsEnabled());
}

// A job may run a job of its own: the inner window runs it, its Cancel aborts only the inner
// job, and the outer window is the running one again afterwards.
TEST_F(ProgressWindowLayoutTest, ANestedJobRunsInItsOwnWindow)
{
    bool outerSeenAgain = false;
    RunWithProgressWindow(
        m_Frame,
        [&](TvkMultiLevelProgress*) {
            TbqProgressWindow* outer = &Running();
            EXPECT_THROW(RunWithProgressWindow(
                             outer,
                             [&](TvkMultiLevelProgress* inner) {
                                 EXPECT_NE(&Running(), outer);
                                 PostCancel();
                                 CheckUntilAborted(inner);
                             },
                             1, false, false),
                         TvkAbort);
            outerSeenAgain = &Running() == outer;
            EXPECT_TRUE(CancelButton().IsEnabled());
        },
        1, false, false);
    EXPECT_TRUE(outerSeenAgain);
    EXPECT_EQ(TbqProgressWindow::GetRunning(), nullptr);
    EXPECT_TRUE(m_Frame->IsEnabled());
}

// A modal dialog that runs a job stays modal, and every window is as enabled as before.
TEST_F(ProgressWindowLayoutTest, RunFromAModalDialogLeavesTheDialogModal)
{
    wxDialog dialog(m_Frame, wxID_ANY, "Dialog");
    RunModal(dialog, [&](wxDialog& shown) {
        const bool frameEnabled = m_Frame->IsEnabled();
        RunWithProgressWindow(&shown, [](TvkMultiLevelProgress*) {}, 1, false, false);
        EXPECT_TRUE(shown.IsModal());
        EXPECT_TRUE(shown.IsEnabled());
        EXPECT_EQ(m_Frame->IsEnabled(), frameEnabled);
        shown.EndModal(wxID_OK);
    });
    EXPECT_TRUE(m_Frame->IsEnabled());
}

class RecordingFrame : public wxFrame
{
public:
    RecordingFrame() : wxFrame(nullptr, wxID_ANY, "Top") {}
    void Iconize(bool iconize) override { requests.push_back(iconize); }
    std::vector<bool> requests;
};

TEST_F(ProgressWindowLayoutTest, MinimisingMinimisesTheTopWindow)
{
    auto* top = new RecordingFrame;
    top->Show();
    wxTheApp->SetTopWindow(top);
    RunWithProgressWindow(
        top,
        [](TvkMultiLevelProgress* progress) {
            for (const bool iconized : {true, false})
            {
                auto* event = new wxIconizeEvent(Running().GetId(), iconized);
                event->SetEventObject(&Running());
                wxQueueEvent(&Running(), event);
            }
            progress->PumpMessages();
        },
        1, false, false);
    EXPECT_EQ(top->requests, (std::vector<bool>{true, false}));
    wxTheApp->SetTopWindow(m_Frame);
    top->Destroy();
}

// What the jobs of the three entry forms saw.
struct SeenForms
{
    int value = 0;
    void* argument = nullptr;
    int forms = 0;
    bool inWindow = true;
};

void NoteForm(void* context)
{
    auto& seen = *static_cast<SeenForms*>(context);
    ++seen.forms;
    seen.inWindow = seen.inWindow && TbqProgressWindow::GetRunning() &&
                    GetPresentedJobProgress() == &Running().GetProgress();
}

TEST_F(ProgressWindowLayoutTest, TheThreeEntryFormsRunInTheWindowThroughThePresenter)
{
    SeenForms seen;
    RunWithProgressWindow1(m_Frame, &seen, [](void* context, TvkMultiLevelProgress*) { NoteForm(context); }, 1,
                           false, false);
    RunWithProgressWindow2(
        m_Frame, &seen,
        [](void* context, TvkMultiLevelProgress*, int value) {
            NoteForm(context);
            static_cast<SeenForms*>(context)->value = value;
        },
        7, 1, false, false);
    int argument = 0;
    RunWithProgressWindow3(
        m_Frame, &seen,
        [](void* context, TvkMultiLevelProgress*, void* given) {
            NoteForm(context);
            static_cast<SeenForms*>(context)->argument = given;
        },
        &argument, 1, false, false);
    EXPECT_EQ(seen.forms, 3);
    EXPECT_TRUE(seen.inWindow);
    EXPECT_EQ(seen.value, 7);
    EXPECT_EQ(seen.argument, &argument);
}

TEST_F(ProgressWindowLayoutTest, ScreenshotMidJob)
{
    RunWithProgressWindow(
        m_Frame,
        [](TvkMultiLevelProgress* progress) {
            Running().ShowPercent(37);
            progress->DoSetText(wxString::FromUTF8("正在渲染图像 3 / 8"), 0);
            progress->DoSetText(wxString::FromUTF8("正在混合"), 1);
            progress->DoSetText(wxString::FromUTF8("剩余时间: 00:01:20"), 2);
            TAKE_SCREENSHOT(&Running(), "progress_window_mid_job");
        },
        3, false, false);
}
}
