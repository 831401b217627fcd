// The safety net around the application's event handlers and the log target of the windowed
// modes: what each kind of failure shows, for handlers of event tables, Bind and Connect, and
// where logged errors go on the GUI thread and on workers.
#include "AnsweringPresenter.h"
#include "CrashHandler.h"
#include "EventPump.h"
#include "FunctionPool.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "TbqProgressWindow.h"
#include "OrvexApp.h"
#include "TorxEventSafetyNet.h"
#include "TorxGuiLog.h"
#include "TvkException.h"
#include "TvkWorkerLogTarget.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/log.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace
{
wxDEFINE_EVENT(kTableEvent, wxCommandEvent);
wxDEFINE_EVENT(kBoundEvent, wxCommandEvent);
wxDEFINE_EVENT(kConnectedEvent, wxCommandEvent);

// A handler of each kind, all doing the test's action; it notes what the crash dump knew.
class NetTestHandler : public wxEvtHandler
{
public:
    NetTestHandler()
    {
        Bind(kBoundEvent, [this](wxCommandEvent&) { Act(); });
        Connect(wxID_ANY, kConnectedEvent, wxCommandEventHandler(NetTestHandler::OnConnected));
    }

    std::function<void()> action;
    const void* registeredDuringAction = nullptr;
    bool actionFinished = false;

private:
    void Act()
    {
        registeredDuringAction = platform::GetCrashDiagnostics().registeredObject.load();
        action();
        actionFinished = true;
    }
    void OnTable(wxCommandEvent&) { Act(); }
    void OnConnected(wxCommandEvent&) { Act(); }

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(NetTestHandler, wxEvtHandler)
    EVT_COMMAND(wxID_ANY, kTableEvent, NetTestHandler::OnTable)
wxEND_EVENT_TABLE()

// The application object of the program in place of the test program's, with the windowed
// modes' net and log target; everything is put back afterwards.
class SafetyNetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_TestApp = wxAppConsole::GetInstance();
        SetWindowedTraitsFactory(&CreateOrvexAppTraits);
        SetEventSafetyNet(&RunInEventSafetyNet);
        m_App = std::make_unique<OrvexApp>();
        wxApp::SetInstance(m_App.get());
        m_Log.reset(m_App->GetTraits()->CreateLogTarget());
        m_PreviousLog = wxLog::SetActiveTarget(m_Log.get());
    }

    void TearDown() override
    {
        if (!m_App)
            return;
        wxLog::SetActiveTarget(m_PreviousLog);
        SetWorkerLogTarget(nullptr);
        SetEventSafetyNet(nullptr);
        SetWindowedTraitsFactory(nullptr);
        m_App.reset();
        wxApp::SetInstance(m_TestApp);
    }

    // Sends the event of the kind to the handler as the toolkit's dispatch does.
    void Dispatch(wxEventType kind)
    {
        wxCommandEvent event(kind);
        m_Handler.ProcessEvent(event);
    }

    std::vector<std::string> ShownTexts() const
    {
        std::vector<std::string> texts;
        for (const PresentedMessage& shown : m_Presenter.messages)
        {
            EXPECT_EQ(shown.iconStyle, wxICON_ERROR);
            texts.push_back(shown.text.utf8_string());
        }
        return texts;
    }

    AnsweringPresenter m_Presenter;
    NetTestHandler m_Handler;
    std::unique_ptr<OrvexApp> m_App;
    std::unique_ptr<wxLog> m_Log;

private:
    wxAppConsole* m_TestApp = nullptr;
    wxLog* m_PreviousLog = nullptr;
};

struct FailureCase
{
    const char* name;
    void (*action)();
    std::vector<std::string> shown;
    bool finishes;
};

const FailureCase kFailures[] = {
    {"abort", [] { throw TvkAbort(); }, {}, false},
    {"exception", [] { throw TvkException(wxString::FromUTF8("找不到文件 \"a.orp\"")); }, {"找不到文件 \"a.orp\""}, false},
    {"out_of_memory", [] { throw std::bad_alloc(); }, {"不足够的内存去完成该操作。"}, false},
    {"standard_exception", [] { throw std::runtime_error("\xB4\xED\xCE\xF3"); }, {"错误"}, false},
    {"logged_error", [] { wxLogError(wxString::FromUTF8("无法打开文件 \"%s\""), "/nope"); }, {"无法打开文件 \"/nope\""}, false},
    {"logged_warning", [] { wxLogWarning("only a warning"); }, {}, true},
    // A failed internal check shows what to do, never the check's own text.
    {"assertion", [] { TVK_ASSERT(1 + 1 == 3); },
     {"此操作因 Orvex 的一项内部检查失败而停止。请保存你的方案，重新启动 Orvex 后再试一次。"}, false},
};

TEST_F(SafetyNetTest, EveryHandlerKindShowsItsFailureOnceAndClearsTheCrashWindow)
{
    for (const FailureCase& failure : kFailures)
    {
        for (const wxEventType kind : {kTableEvent, kBoundEvent, kConnectedEvent})
        {
            SCOPED_TRACE(std::string(failure.name) + " " + std::to_string(kind));
            m_Presenter.messages.clear();
            m_Handler.action = failure.action;
            m_Handler.registeredDuringAction = nullptr;
            m_Handler.actionFinished = false;
            EXPECT_NO_THROW(Dispatch(kind));
            // A warning is shown by the toolkit's log as usual; an error never reaches it.
            std::vector<RecordedMessage> logged;
            wxTEST_DIALOG(wxLog::FlushActive(), RecordMessageBox(logged, wxID_OK, true));
            EXPECT_EQ(logged.size(), failure.finishes ? 1u : 0u);
            EXPECT_EQ(ShownTexts(), failure.shown);
            EXPECT_EQ(m_Handler.actionFinished, failure.finishes);
            EXPECT_EQ(m_Handler.registeredDuringAction, &m_Handler);
            EXPECT_EQ(platform::GetCrashDiagnostics().registeredObject.load(), nullptr);
            EXPECT_EQ(platform::GetCrashDiagnostics().windowId.load(), -1);
        }
    }
}

// Outside a handler's net no catch is there to show the failure: it is shown from the loop.
TEST_F(SafetyNetTest, AnErrorLoggedOutsideTheNetIsShownFromTheLoop)
{
    EXPECT_NO_THROW(wxLogError(wxString::FromUTF8("磁盘已满")));
    EXPECT_TRUE(m_Presenter.messages.empty());
    PumpUntil([this] { return !m_Presenter.messages.empty(); }, "the error box");
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"磁盘已满"});
}

// A call queued by CallAfter reaches no handler method, yet what it throws must be shown as a
// handler's failure is, not carried through the toolkit's loop.
TEST_F(SafetyNetTest, AQueuedCallsFailureIsShownOnce)
{
    wxTheApp->CallAfter([] { throw TvkException(wxString::FromUTF8("找不到文件")); });
    EXPECT_NO_THROW(PumpUntil([this] { return !m_Presenter.messages.empty(); }, "the error box"));
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"找不到文件"});
}

// The windowed application object must let the toolkit's loop process queued events, or the
// progress window, which starts its job by one, would wait for ever (the script's watchdog
// ends it).
TEST_F(SafetyNetTest, AProgressJobStartsUnderTheWindowedApplication)
{
    ModalScript watchdog;
    bool ran = false;
    EXPECT_NO_THROW(RunWithProgressWindow(nullptr, [&](TvkMultiLevelProgress*) { ran = true; }, 1, false, false));
    EXPECT_TRUE(ran);
}

// A progress job lets waiting events through while it runs: an error that one of them logs
// belongs to that event, not to the job, and is shown rather than failing the job.
TEST_F(SafetyNetTest, AnErrorLoggedByAnEventDuringAProgressJobIsShownNotThrownIntoTheJob)
{
    ModalScript watchdog;
    bool logged = false;
    EXPECT_NO_THROW(RunWithProgressWindow(
        nullptr,
        [&](TvkMultiLevelProgress* progress) {
            wxTheApp->CallAfter([&] {
                logged = true;
                wxLogError(wxString::FromUTF8("磁盘已满"));
            });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMilliseconds);
            while (!logged && std::chrono::steady_clock::now() < deadline)
                progress->PumpMessages();
        },
        1, false, false));
    EXPECT_TRUE(logged);
    PumpUntil([this] { return !m_Presenter.messages.empty(); }, "the error box");
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"磁盘已满"});
}

TEST_F(SafetyNetTest, AnErrorLoggedOnAWorkerFailsThePoolsCaller)
{
    FunctionPool pool("Test", 1, 1, [](int, TvkMultiLevelProgress*) { wxLogError(wxString::FromUTF8("磁盘已满")); });
    try
    {
        pool.Run(nullptr);
        ADD_FAILURE() << "the logged error did not fail the job";
    }
    catch (const TvkException& failure)
    {
        EXPECT_EQ(failure.GetMessage().utf8_string(), "磁盘已满");
    }
    EXPECT_TRUE(m_Presenter.messages.empty());
}

// Console modes install no net: a handler's failure reaches the caller of the dispatch.
TEST_F(SafetyNetTest, WithoutTheNetFailuresPassOn)
{
    SetEventSafetyNet(nullptr);
    m_Handler.action = [] { throw TvkException("plain"); };
    for (const wxEventType kind : {kTableEvent, kBoundEvent, kConnectedEvent})
        EXPECT_THROW(Dispatch(kind), TvkException);
    EXPECT_TRUE(m_Presenter.messages.empty());
}

TEST(OrvexAppTraitsTest, TheLogTargetIsTheWindowedOne)
{
    OrvexAppTraits traits;
    std::unique_ptr<wxLog> target(traits.CreateLogTarget());
    EXPECT_NE(dynamic_cast<TorxGuiLog*>(target.get()), nullptr);
    EXPECT_NE(GetWorkerLogTarget(), nullptr);
    SetWorkerLogTarget(nullptr);
}
}
