// The crash-report wizard: after a crash it tells the user, takes an optional comment and
// e-mail address and posts the dump to the report server.
#pragma once

#include "TvkwxWizard.h"

class TvkwxStaticHtml;
class wxTextCtrl;
class wxWizardPageSimple;

enum
{
    kPostMortemWizardId = 10003,
    kPostMortemIntroTextId = 10006,
    kPostMortemCommentsTextId = 10000,
    kPostMortemEmailTextId = 10002,
    kPostMortemBeforeSendTextId = 10010,
    kPostMortemAfterSendTextId = 10012,
    kPostMortemCommentId = 10007,
    kPostMortemEmailId = 10008,
};

class PostMortemWizard : public TvkwxWizard
{
public:
    enum Page
    {
        Intro,
        Comments,
        EmailAddress,
        BeforeSend,
        AfterSend,
        PageCount
    };

    PostMortemWizard(wxWindow* parent, const wxPoint& position, const wxString& dumpFile, const wxString& appName,
                     const wxString& host, int port, const wxString& path, const wxString& versionInfo);

    // Runs the wizard from its first page; true when it ended with Finish.
    bool Run();

    wxWizardPageSimple* GetPage(Page page) const { return m_Pages[page]; }

    // Reads the dump and posts it with the two texts; false with the reason in error.
    bool ReadDumpAndSend(wxString& error);
    // The BeforeSend page's text while sending, or the ready text.
    void SetSendingText(bool sending);

private:
    void OnPageChanging(wxWizardEvent& event);
    void OnPageChanged(wxWizardEvent& event);
    // A page with its text control and, for the two input pages, the control below it.
    wxWizardPageSimple* CreatePage(int textId, TvkwxStaticHtml*& text);

    wxWizardPageSimple* m_Pages[PageCount] = {};
    TvkwxStaticHtml* m_Texts[PageCount] = {};
    wxTextCtrl* m_Comment = nullptr;
    wxTextCtrl* m_Email = nullptr;
    wxString m_Host;
    wxString m_AppName;
    int m_Port = 80;
    wxString m_Path;
    wxString m_VersionInfo;
    wxString m_DumpFile;
    // The Next button as it reads ("下一个" with wxWidgets' Chinese catalogue), which the texts
    // that tell the user to press it name.
    wxString m_NextName;

    wxDECLARE_EVENT_TABLE();
};
