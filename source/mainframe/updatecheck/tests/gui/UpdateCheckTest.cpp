// The update check against a local stand-in of the update server: the request's query, the
// replies as a table for a manual and an automatic check, the weekly spacing, a result that
// waits for the frame to be enabled, a second request while one runs, no server at all, and
// the way from the question to the download page and the closed window.
#include "HttpStub.h"
#include "MainFrameTestSupport.h"
#include "ModalDialogs.h"
#include "TbqConfig.h"
#include "TbqMessageDialog.h"
#include "TbqTextFormatting.h"
#include "TorxDataUnit.h"
#include "TvkwxStaticHtml.h"
#include "WebPageRecorder.h"

#include <wx/checkbox.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char kFailed[] = "未能检查更新，或者参见 https://orvex.example/ 是否有新的可用版本。";
const char kCurrent[] = "你的 Orvex Pro 副本是最新的。";
const char kQuestion[] = "一个新的版本， Orvex Pro 9.0 是可用的!你是否要立即升级?";
const char kUpdateBody[] = "action=checkversionresponse&hasupdate=1&versionnum=90000&time=1&versiontxt=9.0";

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The request path's query as Python's parse_qsl reads it, in order.
Pairs QueryPairs(const std::string& path)
{
    const auto printed = oracle::RunPython("import sys, urllib.parse as u\n"
                                           "for k, v in u.parse_qsl(sys.stdin.read().split('?', 1)[1], "
                                           "keep_blank_values=True):\n"
                                           "    print(k + '\\t' + v)\n",
                                           path);
    Pairs pairs;
    std::string text = printed.value_or("");
    for (std::size_t start = 0; start < text.size();)
    {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        pairs.emplace_back(line.substr(0, line.find('\t')), line.substr(line.find('\t') + 1));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return pairs;
}

class UpdateCheckTest : public MainFrameFixture
{
protected:
    TbqConfig& Config() { return m_Unit->GetConfig(); }

    // A stand-in server with a log of its own.
    std::unique_ptr<httpstub::Stub> StartServer(const httpstub::Options& options)
    {
        const std::string folder = m_Folder.Native("stub" + std::to_string(++m_Servers));
        std::filesystem::create_directories(folder);
        auto stub = std::make_unique<httpstub::Stub>(folder, options);
        EXPECT_NE(stub->Port(), 0);
        return stub;
    }

    void UseServer(const std::string& host, int port)
    {
        Config().SetValue("UpdateCheckHost", wxString::FromUTF8(host));
        Config().SetValue("UpdateCheckPort", port);
    }

    // A check started and awaited until its result was shown or dropped. An automatic one is
    // due (last one seven days ago) and allowed.
    void CheckAndWait(bool automatic)
    {
        if (automatic)
        {
            Config().SetValue("AutoCheckForUpdates", true);
            Config().SetValue("PreviousAutoCheckForUpdates", DaysSinceEpoch() - 7);
            m_Frame->RequestUpdate(UpdateKindStartupTasks);
            PumpUntil([&] { return Config().GetValue("PreviousAutoCheckForUpdates").AsInt() == DaysSinceEpoch(); },
                      "the automatic check");
        }
        else
        {
            wxCommandEvent command(wxEVT_MENU, 10622);
            m_Frame->GetEventHandler()->ProcessEvent(command);
        }
        PumpUntil([&] { return !m_Frame || m_Frame->GetUpdateCheckState() == 0; }, "the update check's end");
    }

    std::vector<std::string> Shown()
    {
        std::vector<std::string> texts;
        for (const PresentedMessage& message : m_Presenter.messages)
            texts.push_back(message.text.utf8_string());
        m_Presenter.messages.clear();
        return texts;
    }

    int m_Servers = 0;
};

struct ReplyCase
{
    const char* name;
    int status;
    std::string body;
    const char* manual;    // what a manual check shows
    bool updateQuestion;   // both checks ask whether to update
};

TEST_F(UpdateCheckTest, RepliesAsAManualAndAnAutomaticCheckSeeThem)
{
    const ReplyCase cases[] = {
        {"an update", 200, kUpdateBody, kQuestion, true},
        {"current", 200, "action=checkversionresponse&hasupdate=0", kCurrent, false},
        {"wrong action", 200, "action=checkupdate&hasupdate=0", kFailed, false},
        {"non-numeric version", 200, "action=checkversionresponse&hasupdate=1&versionnum=9.0&time=1", kFailed, false},
        {"non-numeric hasupdate", 200, "action=checkversionresponse&hasupdate=no", kFailed, false},
        {"status 500", 500, "action=checkversionresponse&hasupdate=0", kFailed, false},
        {"65 KiB", 200, "action=checkversionresponse&hasupdate=0&pad=" + std::string(65 * 1024, 'x'), kFailed, false},
    };
    OpenFrame();
    const std::string os = wxGetOsDescription().utf8_string();
    for (const ReplyCase& c : cases)
    {
        for (bool automatic : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (automatic ? ", automatic" : ", manual"));
            httpstub::Options options;
            options.status = c.status;
            options.body = c.body;
            const auto stub = StartServer(options);
            UseServer("127.0.0.1", stub->Port());
            std::vector<std::string> asked;
            bool yesWhileTicked = true;
            bool yesUnticked = false;
            {
                // The automatic question has the do-not-check-again box and so is the real dialog.
                ModalScript script;
                if (automatic && c.updateQuestion)
                    script.Add([&](wxDialog& dialog) {
                        asked.push_back(static_cast<TvkwxStaticHtml*>(dialog.FindWindow(kMessageDialogTextId))
                                            ->GetPage()
                                            .utf8_string());
                        auto* box = static_cast<wxCheckBox*>(dialog.FindWindow(kMessageDialogCheckBoxId));
                        yesUnticked = dialog.FindWindow(wxID_OK)->IsEnabled();
                        box->SetValue(true);
                        wxCommandEvent tick(wxEVT_CHECKBOX, kMessageDialogCheckBoxId);
                        tick.SetEventObject(box);
                        tick.SetInt(1);
                        box->GetEventHandler()->ProcessEvent(tick);
                        yesWhileTicked = dialog.FindWindow(wxID_OK)->IsEnabled();
                        ClickButton(dialog, wxID_CANCEL);
                    });
                CheckAndWait(automatic);
                EXPECT_EQ(script.Started(), automatic && c.updateQuestion ? 1 : 0);
            }
            const std::vector<httpstub::Request> requests = stub->Requests();
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].method, "GET");
            EXPECT_EQ(requests[0].path.substr(0, requests[0].path.find('?')), "/checkversion.html");
            EXPECT_EQ(QueryPairs(requests[0].path), (Pairs{{"currentversion", "80303"},
                                                            {"appplatform", "linux64"},
                                                            {"osplatform", "linux64"},
                                                            {"osdescription", os},
                                                            {"auto", automatic ? "1" : "0"},
                                                            {"wantbeta", "0"}}));
            if (!automatic)
            {
                EXPECT_EQ(Shown(), std::vector<std::string>{c.manual});
            }
            else if (c.updateQuestion)
            {
                EXPECT_EQ(Shown(), std::vector<std::string>{});
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_NE(asked[0].find("9.0"), std::string::npos) << asked[0];
                EXPECT_TRUE(yesUnticked);
                EXPECT_FALSE(yesWhileTicked);
                // No, with the box ticked: no more automatic checks, nothing else.
                EXPECT_FALSE(Config().GetValue("AutoCheckForUpdates").AsBool());
            }
            else
            {
                EXPECT_EQ(Shown(), std::vector<std::string>{});
                EXPECT_TRUE(Config().GetValue("AutoCheckForUpdates").AsBool());
            }
            EXPECT_TRUE(m_Frame);
        }
    }
    // The manual question offers Yes, disabled while a box would be ticked, and No.
    const auto stub = StartServer({200, kUpdateBody});
    UseServer("127.0.0.1", stub->Port());
    CheckAndWait(false);
    ASSERT_EQ(m_Presenter.messages.size(), 1u);
    EXPECT_EQ(m_Presenter.messages[0].buttons,
              (std::vector<TbqMessageButton>{{wxID_OK, wxString::FromUTF8("是(&Y)"), true},
                                             {wxID_CANCEL, wxString::FromUTF8("否(&N)"), false}}));
}

// The weekly spacing, the switch, a clock set back, no server, a result held while the frame is
// disabled and a second request while one runs.
TEST_F(UpdateCheckTest, AutomaticChecksAreSpacedAndResultsWaitForTheEnabledFrame)
{
    OpenFrame();
    httpstub::Options options;
    options.body = "action=checkversionresponse&hasupdate=0";
    const auto stub = StartServer(options);
    UseServer("127.0.0.1", stub->Port());
    const int today = DaysSinceEpoch();
    struct Case
    {
        const char* name;
        bool allowed;
        int previous;
        std::size_t requests; // by the stub, counted from the start
        int stored;
    };
    const Case cases[] = {
        {"six days ago", true, today - 6, 0, today - 6},
        {"seven days ago", true, today - 7, 1, today},
        {"the clock went back", true, today + 3, 1, today},
        {"not allowed", false, today - 30, 1, today - 30},
    };
    for (const Case& c : cases)
    {
        Config().SetValue("AutoCheckForUpdates", c.allowed);
        Config().SetValue("PreviousAutoCheckForUpdates", c.previous);
        m_Frame->RequestUpdate(UpdateKindStartupTasks);
        PumpPending();
        PumpUntil([&] { return m_Frame->GetUpdateCheckState() == 0; }, c.name);
        EXPECT_EQ(stub->Requests().size(), c.requests) << c.name;
        EXPECT_EQ(Config().GetValue("PreviousAutoCheckForUpdates").AsInt(), c.stored) << c.name;
        // An automatic check that found the program current says nothing.
        EXPECT_EQ(Shown(), std::vector<std::string>{}) << c.name;
    }
    // Automatic checks switched off: the menu command still asks.
    CheckAndWait(false);
    EXPECT_EQ(Shown(), std::vector<std::string>{kCurrent});
    EXPECT_EQ(stub->Requests().size(), 2u);

    // A reply while a modal dialog has disabled the frame waits for the frame's activation.
    {
        const wxWindowDisabler disabler;
        wxCommandEvent command(wxEVT_MENU, 10622);
        m_Frame->GetEventHandler()->ProcessEvent(command);
        PumpUntil([&] { return m_Frame->GetUpdateCheckState() == 2; }, "the reply");
        PumpPending();
        EXPECT_EQ(Shown(), std::vector<std::string>{});
        EXPECT_EQ(m_Frame->GetUpdateCheckState(), 2);
    }
    wxActivateEvent activate(wxEVT_ACTIVATE, true, m_Frame->GetId());
    activate.SetEventObject(m_Frame.get());
    m_Frame->GetEventHandler()->ProcessEvent(activate);
    EXPECT_EQ(Shown(), std::vector<std::string>{kCurrent});
    EXPECT_EQ(m_Frame->GetUpdateCheckState(), 0);
}

TEST_F(UpdateCheckTest, ASecondRequestWhileOneRunsOnlyMakesItReport)
{
    OpenFrame();
    httpstub::Options options;
    options.body = "action=checkversionresponse&hasupdate=0";
    options.hold = true;
    const auto stub = StartServer(options);
    UseServer("127.0.0.1", stub->Port());
    // An automatic check, held by the server; the menu command meanwhile starts nothing.
    Config().SetValue("PreviousAutoCheckForUpdates", DaysSinceEpoch() - 8);
    m_Frame->RequestUpdate(UpdateKindStartupTasks);
    PumpUntil([&] { return stub->Requests().size() == 1; }, "the held request");
    wxCommandEvent command(wxEVT_MENU, 10622);
    m_Frame->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(m_Frame->GetUpdateCheckState(), 1);
    stub->Release();
    PumpUntil([&] { return m_Frame->GetUpdateCheckState() == 0; }, "the update check's end");
    EXPECT_EQ(stub->Requests().size(), 1u);
    // The automatic check now reports what a manual one would.
    EXPECT_EQ(Shown(), std::vector<std::string>{kCurrent});
    const std::vector<httpstub::Request> requests = stub->Requests();
    EXPECT_EQ(QueryPairs(requests[0].path).at(4), (std::pair<std::string, std::string>{"auto", "1"}));
}

TEST_F(UpdateCheckTest, WithoutAServerNothingIsAskedAndOnlyAManualCheckSaysSo)
{
    OpenFrame();
    const auto stub = StartServer({});
    UseServer("", stub->Port());
    const int previous = DaysSinceEpoch() - 10;
    Config().SetValue("PreviousAutoCheckForUpdates", previous);
    m_Frame->RequestUpdate(UpdateKindStartupTasks);
    PumpPending();
    EXPECT_EQ(m_Frame->GetUpdateCheckState(), 0);
    EXPECT_EQ(Config().GetValue("PreviousAutoCheckForUpdates").AsInt(), previous);
    CheckAndWait(false);
    EXPECT_EQ(Shown(), std::vector<std::string>{kFailed});
    EXPECT_TRUE(stub->Requests().empty());
}

// Yes: the unsaved project is asked about, the download page opens and the program closes.
TEST_F(UpdateCheckTest, YesOpensTheDownloadPageAndClosesTheWindow)
{
    OpenFrame();
    const WebPageRecorder pages;
    const auto stub = StartServer({200, kUpdateBody});
    UseServer("127.0.0.1", stub->Port());
    m_Unit->SetModified(true);
    m_Presenter.answers = {wxID_OK, wxID_NO};
    CheckAndWait(false);
    PumpUntil([&] { return !m_Frame; }, "the closed window");
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], kQuestion);
    EXPECT_EQ(shown[1].rfind("当前方案已被改变。", 0), 0u) << shown[1];
    EXPECT_FALSE(m_Unit->IsModified());
    ASSERT_EQ(pages.Opened().size(), 1u);
    const std::string address = pages.Opened()[0].utf8_string();
    const std::string start = "https://127.0.0.1/downloadupgrade.html?";
    EXPECT_EQ(address.rfind(start, 0), 0u) << address;
    EXPECT_EQ(QueryPairs(address), (Pairs{{"currentversion", "80303"},
                                          {"appplatform", "linux64"},
                                          {"osplatform", "linux64"},
                                          {"osdescription", wxGetOsDescription().utf8_string()},
                                          {"downloadversion", "90000"}}));
    EXPECT_EQ(address.substr(address.size() - 22), "&downloadversion=90000");
}
} // namespace
