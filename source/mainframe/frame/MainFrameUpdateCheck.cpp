// MainFrame's update check: the request to the update server, made on the menu command or at
// start-up at most once a week, and its result, shown once the frame is enabled, down to
// opening the download page and closing the program.
#include "MainFrame.h"

#include "OrvexVersion.h"
#include "TbqBackgroundHTTPClient.h"
#include "TbqConfig.h"
#include "TbqMessageBoxes.h"
#include "TbqProgramInfo.h"
#include "TbqTextFormatting.h"
#include "TbqWebPageOpener.h"
#include "TorxDataUnit.h"
#include "TorxTranslateUtf8.h"
#include "TorxUpdateQuery.h"
#include "TorxUpdateReply.h"
#include "TvkException.h"

namespace
{
constexpr int kCheckForUpdatesId = 10622;
// A reply is a few short pairs; anything longer is no answer of the update server.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;
} // namespace

void MainFrame::ConnectUpdateCheck()
{
    m_UpdateClient = std::make_unique<TbqBackgroundHTTPClient>();
    m_UpdateClient->SetMaxBodyBytes(kMaxReplyBytes);
    Bind(wxEVT_MENU, &MainFrame::OnCheckForUpdates, this, kCheckForUpdatesId);
    Bind(bqEVT_HTTP_RESULT, &MainFrame::OnUpdateCheckReply, this, kUpdateCheckNotifyId);
}

void MainFrame::OnCheckForUpdates(wxCommandEvent&)
{
    StartUpdateCheck(true, false);
}

void MainFrame::RunAutomaticUpdateCheck()
{
    TbqConfig& config = m_DataUnit->GetConfig();
    // Without a server nothing is asked, so the week has not begun either.
    if (config.GetValue("UpdateCheckHost").ToString().empty())
        return;
    const int today = DaysSinceEpoch();
    const TorxAutomaticCheck decision = DecideAutomaticCheck(
        config.GetValue("AutoCheckForUpdates").AsBool(), today, config.GetValue("PreviousAutoCheckForUpdates").AsInt());
    if (decision.check)
        StartUpdateCheck(false, true);
    if (decision.storeToday)
        config.SetValue("PreviousAutoCheckForUpdates", today);
}

void MainFrame::StartUpdateCheck(bool manual, bool automatic)
{
    if (m_UpdateState == UpdateStateRunning)
    {
        // The running check reports to the user as well; no second request.
        m_UpdateManual = m_UpdateManual || manual;
        return;
    }
    TbqConfig& config = m_DataUnit->GetConfig();
    m_UpdateManual = manual;
    m_UpdateAutomatic = automatic;
    m_UpdateState = UpdateStateRunning;
    const wxString path = BuildUpdateCheckPath(automatic, config.GetValue("CheckForBetaUpdates").AsBool());
    m_UpdateClient->SetNotifyTarget(this, kUpdateCheckNotifyId);
    try
    {
        // An empty host opens no socket: the reply event comes with status 0.
        m_UpdateClient->Start(config.GetValue("UpdateCheckHost").ToString(),
                              config.GetValue("UpdateCheckPort").AsInt(), path);
    }
    catch (...)
    {
        // No reply will come: a later check must not wait for this one.
        m_UpdateState = UpdateStateNone;
        throw;
    }
}

void MainFrame::OnUpdateCheckReply(wxThreadEvent&)
{
    int status = 0;
    wxString text;
    m_UpdateClient->GetResult(status, text);
    const TorxUpdateReply reply = EvaluateUpdateReply(status, text);
    m_UpdateState = reply.state;
    if (reply.state == UpdateStateAvailable)
    {
        m_NewVersionText = reply.versionText;
        m_DownloadAddress = "https://" + m_DataUnit->GetConfig().GetValue("UpdateCheckHost").ToString() +
                            BuildUpdateQuery("/downloadupgrade.html", reply.versionNumber);
    }
    // An automatic check reports only an update.
    else if (!m_UpdateManual)
        m_UpdateState = UpdateStateNone;
    ShowUpdateCheckResult();
}

void MainFrame::ShowUpdateCheckResult()
{
    if (m_UpdateState == UpdateStateNone || m_UpdateState == UpdateStateRunning || !IsEnabled())
        return;
    const int state = m_UpdateState;
    m_UpdateState = UpdateStateNone;
    if (state == UpdateStateFailed)
        ShowErrorMessage(TranslateUtf8("未能检查更新，或者参见 ") + ORVEX_WEB_ADDRESS +
                         TranslateUtf8(" 是否有新的可用版本。"));
    else if (state == UpdateStateCurrent)
        ShowInfoMessage(wxString::Format(TranslateUtf8("你的 %s 副本是最新的。"), kProductName));
    else
    {
        try
        {
            OfferUpdate();
        }
        catch (const TvkAbort&)
        {
            // The user kept the unsaved project: the program goes on as before.
        }
    }
}

void MainFrame::OfferUpdate()
{
    TbqMessageDialogQuestion question;
    question.text = wxString::Format(TranslateUtf8("一个新的版本， %s %s 是可用的!你是否要立即升级?"), kProductName,
                                     m_NewVersionText);
    question.iconStyle = wxICON_QUESTION;
    question.buttons = {{wxID_OK, wxString::FromUTF8("是(&Y)"), true}, {wxID_CANCEL, wxString::FromUTF8("否(&N)")}};
    if (m_UpdateAutomatic)
        question.checkBoxLabel = TranslateUtf8("不再检查更新");
    const TbqMessageDialogAnswer answer = AskMessageDialog(question);
    if (m_UpdateAutomatic && answer.ticked)
        m_DataUnit->GetConfig().SetValue("AutoCheckForUpdates", false);
    if (answer.id != wxID_OK)
        return;
    m_DataUnit->AskSaveChanges();
    // Saved or given up: closing must not ask again.
    m_DataUnit->SetModified(false);
    OpenWebPage(m_DownloadAddress);
    Close(false);
}

int MainFrame::GetUpdateCheckState() const
{
    return m_UpdateState;
}
