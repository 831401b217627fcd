// The crash-report wizard's pages, its send step and the buttons left after delivery.
#include "PostMortemWizard.h"

#include "OrvexTestReport.h"
#include "TorxCrashReport.h"
#include "TvkToolkitLanguage.h"
#include "TvkTranslation.h"
#include "TvkwxStaticHtml.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace
{
wxString Translated(const char* text)
{
    return TranslateText(wxString::FromUTF8(text));
}

wxString ReadyText(const wxString& nextName, const wxString& appName)
{
    return wxString::Format(Translated("系统性事故报告已经准备就绪。点击<b>%s</b>按钮来发送它给 %s 的作者。"), nextName,
                            appName);
}

// A button's label as it reads, without its mnemonic ("(&N)" too) and the arrow of a wizard's
// Back or Next.
wxString ButtonName(const wxWindow* button)
{
    // The toolkit finds a Chinese mnemonic only at the label's end, after the arrow.
    wxString name = button->GetLabel();
    name.Replace("<", wxString());
    name.Replace(">", wxString());
    return wxStripMenuCodes(name.Trim().Trim(false), wxStrip_Mnemonics | wxStrip_CJKMnemonics);
}
}

wxBEGIN_EVENT_TABLE(PostMortemWizard, TvkwxWizard)
    EVT_WIZARD_PAGE_CHANGED(kPostMortemWizardId, PostMortemWizard::OnPageChanged)
    EVT_WIZARD_PAGE_CHANGING(kPostMortemWizardId, PostMortemWizard::OnPageChanging)
wxEND_EVENT_TABLE()

PostMortemWizard::PostMortemWizard(wxWindow* parent, const wxPoint& position, const wxString& dumpFile,
                                   const wxString& appName, const wxString& host, int port, const wxString& path,
                                   const wxString& versionInfo)
    : m_Host(host), m_AppName(appName), m_Port(port), m_Path(path), m_VersionInfo(versionInfo), m_DumpFile(dumpFile)
{
    Create(parent, kPostMortemWizardId, Translated("事后剖析向导"), wxBitmapBundle(), position,
           wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER);
    const int textIds[PageCount] = {kPostMortemIntroTextId, kPostMortemCommentsTextId, kPostMortemEmailTextId,
                                    kPostMortemBeforeSendTextId, kPostMortemAfterSendTextId};
    for (int page = 0; page < PageCount; ++page)
        m_Pages[page] = CreatePage(textIds[page], m_Texts[page]);
    m_Comment = new wxTextCtrl(m_Pages[Comments], kPostMortemCommentId, wxString(), wxDefaultPosition,
                               wxDefaultSize, wxTE_MULTILINE);
    m_Pages[Comments]->GetSizer()->Add(m_Comment, 1, wxEXPAND | wxALL, 5);
    m_Email = new wxTextCtrl(m_Pages[EmailAddress], kPostMortemEmailId, wxString());
    m_Pages[EmailAddress]->GetSizer()->Add(m_Email, 0, wxEXPAND | wxALL, 5);
    for (int page = 0; page + 1 < PageCount; ++page)
        wxWizardPageSimple::Chain(m_Pages[page], m_Pages[page + 1]);
    // The wizard fits its sizer when it runs, which replaces a minimum size set on the window; a
    // page area of 500 x 300 keeps the window at least that large.
    SetPageSize(wxSize(500, 300));
    m_NextName = ButtonName(FindWindow(wxID_FORWARD));

    m_Texts[Intro]->SetPage(wxString::Format(
        Translated("%s 遇到一个问题并需要关闭。我们很抱歉给您带来不便。<br><br>如果你正在处理工作中，可能会丢失信息。<br><br>"
                   "请把有关这个问题告诉 %s 的作者!你可以发送错误报告给我们。报告不包含个人信息并能帮助我们解决问题。"
                   "<br><br>按<b>%s</b>继续。"),
        m_AppName, m_AppName, m_NextName));
    m_Texts[Comments]->SetPage(Translated("如果你有任何注释或额外信息，它可能帮助我们再生问题，请在以下输入它:"));
    m_Texts[EmailAddress]->SetPage(
        Translated("因为要解决这问题，我们需要一些附加信息。如果你想帮助我们并提供附加信息，请在以下输入你的电子邮件地址。"
                   "<br><br>\n如果你不想提供电子邮件地址，只需留空它。如果那样的话，报告将是匿名发送的。<br><br>\n"
                   "你的电子邮件地址(可选):"));
    m_Texts[AfterSend]->SetPage(
        wxString::Format(Translated("系统性事故报告已经发送完毕。<br><br>感谢你帮忙我们改善 %s!"), m_AppName));
    SetTitle(wxString::Format(Translated("问题在 %s"), m_AppName));
    SetSendingText(false);
}

wxWizardPageSimple* PostMortemWizard::CreatePage(int textId, TvkwxStaticHtml*& text)
{
    auto* page = new wxWizardPageSimple(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    text = new TvkwxStaticHtml(page, textId);
    sizer->Add(text, 0, wxEXPAND | wxALL, 5);
    page->SetSizer(sizer);
    GetPageAreaSizer()->Add(page);
    return page;
}

bool PostMortemWizard::Run()
{
    return RunWizard(m_Pages[Intro]);
}

void PostMortemWizard::SetSendingText(bool sending)
{
    m_Texts[BeforeSend]->SetPage(sending ? Translated("发送报告。它可能需要一些时间...") : ReadyText(m_NextName, m_AppName));
}

bool PostMortemWizard::ReadDumpAndSend(wxString& error)
{
    return ::ReadDumpAndSend(m_DumpFile, m_Host, m_Port, m_Path, m_Email->GetValue(), m_Comment->GetValue(),
                             m_VersionInfo, error);
}

void PostMortemWizard::OnPageChanging(wxWizardEvent& event)
{
    if (event.GetPage() != m_Pages[BeforeSend] || !event.GetDirection())
        return;
    // The request blocks this thread: the window takes no input meanwhile and shows why.
    Disable();
    SetSendingText(true);
    wxYield();
    wxString error;
    const bool sent = ReadDumpAndSend(error);
    SetSendingText(false);
    Enable();
    if (sent)
        return;
    // Next then tries again with the same texts.
    event.Veto();
    ReportTestEvent(error);
    ShowToolkitMessageBox(error, Translated("错误发送报告"), wxOK | wxICON_ERROR);
}

void PostMortemWizard::OnPageChanged(wxWizardEvent& event)
{
    // Once delivered, Finish is the only way out.
    if (event.GetPage() == m_Pages[AfterSend])
        for (const int id : {wxID_CANCEL, wxID_BACKWARD})
            if (wxWindow* button = FindWindow(id))
                button->Disable();
    event.Skip();
}
