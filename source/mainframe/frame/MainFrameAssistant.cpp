// MainFrame's project assistant: the page's buttons, the status texts of the assistant and of
// the Exposure/HDR page, the link words of the frame's HTML texts and the generate and optimise
// commands those words run.
#include "MainFrame.h"

#include "TbqConfig.h"
#include "TbqLockableObservable.h"
#include "TbqMessageBoxes.h"
#include "TbqUndoHandler.h"
#include "TbqWindowControls.h"
#include "TorxAlignQuestion.h"
#include "TorxAssistantStatus.h"
#include "TorxDataUnit.h"
#include "TorxExposureStatus.h"
#include "TorxLinkWords.h"
#include "TorxProgressJobs.h"
#include "TorxProject.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"
#include "TvkwxStaticHtml.h"

#include <wx/grid.h>

#include <vector>

namespace
{
constexpr int kLoadImagesId = 10324;
constexpr int kAlignButtonId = 10061;
constexpr int kCreateButtonId = 10053;
constexpr int kSimpleModeId = 10048;
constexpr int kAdvancedModeId = 10050;
constexpr int kAlignMenuId = 10724;
constexpr int kAssistantStatusId = 10001;
constexpr int kExposureStatusId = 10536;
constexpr int kExposurePageId = 10412;
constexpr int kCropPageId = 10009;
constexpr int kImageParamsPageId = 10010;
constexpr int kControlPointsPageId = 10011;
constexpr int kCreatePanoramaPageId = 10014;
constexpr int kImageParamsGridId = 10119;
// The exposure column, and the column kept in view beside it.
constexpr int kExposureColumn = 15;
constexpr int kExposureViewColumn = 18;
// The buttons beside the output's LDR and HDR formats: their command edits the format's settings.
constexpr int kFileFormatSettingsId = 10084;
constexpr int kHdrFileFormatSettingsId = 10426;
constexpr int kControlPointAssistantTab = 1;
// The HTML texts whose links are link words: crop reminder, assistant, the two format
// descriptions, Exposure/HDR status.
constexpr int kLinkTextIds[] = {10187, kAssistantStatusId, 10109, 10081, kExposureStatusId};

bool SelectPage(wxWindow& frame, int pageId)
{
    auto* notebook = dynamic_cast<TvkExtNotebook*>(frame.FindWindow(kMainNotebookId));
    return notebook && notebook->SelectPage(pageId);
}

void FocusIfEnabled(wxWindow& frame, int id)
{
    wxWindow* window = frame.FindWindow(id);
    if (window && window->IsEnabled())
        window->SetFocus();
}

// Runs the command of the button as its click would; nothing when the button is absent.
void PressButton(wxWindow& frame, int id)
{
    wxWindow* button = frame.FindWindow(id);
    if (!button)
        return;
    wxCommandEvent press(wxEVT_BUTTON, id);
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
}

// Shows or hides the status text; whether its visibility changed.
bool ShowStatus(TvkwxStaticHtml& status, bool show)
{
    if (status.IsShown() == show)
        return false;
    status.Show(show);
    return true;
}

struct GenerateJobArgs
{
    TorxDataUnit* unit;
    std::vector<int> images;
};

void GenerateControlPointsJob(void* context, TvkMultiLevelProgress* progress)
{
    auto* args = static_cast<GenerateJobArgs*>(context);
    // Generating alone never pre-aligns: the positions stay the user's.
    bool preAligned = false;
    args->unit->GenerateControlPointsWithSettings(progress, false, args->images, preAligned);
}
} // namespace

void MainFrame::ConnectAssistantCommands()
{
    Bind(wxEVT_BUTTON, &MainFrame::OnLoadImages, this, kLoadImagesId);
    Bind(wxEVT_BUTTON, &MainFrame::OnAlignImagesButton, this, kAlignButtonId);
    Bind(wxEVT_BUTTON, &MainFrame::OnGoToCreatePanorama, this, kCreateButtonId);
    Bind(wxEVT_BUTTON, &MainFrame::OnSimpleMode, this, kSimpleModeId);
    Bind(wxEVT_BUTTON, &MainFrame::OnAdvancedMode, this, kAdvancedModeId);
    Bind(wxEVT_MENU, &MainFrame::OnAlignImages, this, kAlignMenuId);
    for (int id : kLinkTextIds)
        Bind(vkEVT_STATIC_HTML_LINK_CLICKED, &MainFrame::OnHtmlLink, this, id);
}

void MainFrame::OnLoadImages(wxCommandEvent&)
{
    SendKillFocusToTextCtrl();
    m_DataUnit->AddImages(this);
    UpdateAll();
    FocusIfEnabled(*this, kAlignButtonId);
}

void MainFrame::OnAlignImages(wxCommandEvent&)
{
    m_DataUnit->CheckSourceImageSizes();
    m_DataUnit->AskBracketedExposureHandling(this);
    m_DataUnit->AlignImages(this);
    UpdateAll();
}

void MainFrame::OnAlignImagesButton(wxCommandEvent& event)
{
    SendKillFocusToTextCtrl();
    OnAlignImages(event);
    FocusIfEnabled(*this, kCreateButtonId);
    RequestUpdate(UpdateKindSelectionMenuLabels);
    ShowPanoramaEditor();
    if (!HasUnconnectedImages(m_DataUnit->GetProject()) || !AskToAddControlPoints(m_DataUnit->GetConfig()))
        return;
    SelectPage(*this, kControlPointsPageId);
    m_ControlPointsFrame->ShowTab(kControlPointAssistantTab);
}

void MainFrame::OnGoToCreatePanorama(wxCommandEvent&)
{
    SelectPage(*this, kCreatePanoramaPageId);
}

void MainFrame::OnSimpleMode(wxCommandEvent&)
{
    if (m_DataUnit->GetProject().UsesAdvancedSettings())
        AskOkCancelOrAbort(TranslateUtf8("该方案的一些高级设置已经被更改。切换到简单模式将重置所有高级设置到它们的默认值。"
                                         "是否要继续?"));
    m_DataUnit->SetAdvancedMode(false);
}

void MainFrame::OnAdvancedMode(wxCommandEvent&)
{
    m_DataUnit->SetAdvancedMode(true);
}

void MainFrame::OnHtmlLink(wxCommandEvent& event)
{
    // Not skipped: a link of these texts never reaches a browser.
    FollowLink(event.GetString());
}

void MainFrame::OnLinkClicked(const wxString& href)
{
    Raise();
    // The control-point window's words run commands as the frame's own do, past its gate.
    if (CommitPendingEdits())
        FollowLink(href);
}

void MainFrame::FollowLink(const wxString& href)
{
    switch (ParseLinkWord(href))
    {
    case TorxLinkWord::GenerateControlPoints:
        GenerateControlPoints(false);
        break;
    case TorxLinkWord::ControlPointAssistant:
        m_ControlPointsFrame->ShowTab(kControlPointAssistantTab);
        break;
    case TorxLinkWord::PanoramaEditor:
        ShowPanoramaEditor();
        break;
    case TorxLinkWord::CropTab:
        SelectPage(*this, kCropPageId);
        break;
    case TorxLinkWord::Optimize:
        RunOptimizer(false);
        break;
    case TorxLinkWord::FileFormatParams:
        PressButton(*this, kFileFormatSettingsId);
        break;
    case TorxLinkWord::ImageParametersExposure:
        ShowImageParametersExposure();
        break;
    case TorxLinkWord::HdrFileFormatParams:
        PressButton(*this, kHdrFileFormatSettingsId);
        break;
    case TorxLinkWord::LinkHdr:
        m_DataUnit->LinkBracketedExposures(false);
        break;
    case TorxLinkWord::UnlinkAll:
        m_DataUnit->UnlinkAllImages();
        break;
    case TorxLinkWord::None:
        break;
    }
}

void MainFrame::ShowPanoramaEditor()
{
    m_PanoramaEditor->SetActive(true);
    m_PanoramaEditor->Show(true);
    m_PanoramaEditor->Raise();
    if (m_DataUnit->GetConfig().GetValue("ShowBalloons").AsBool())
        m_PanoramaEditor->ShowHelpBalloon(true);
}

void MainFrame::ShowImageParametersExposure()
{
    bool simple = false;
    {
        TbqReadLocker lock(&m_DataUnit->GetProject());
        simple = m_DataUnit->GetProject().simpleProject;
    }
    if (simple)
    {
        m_DataUnit->SetAdvancedMode(true);
        UpdateAll();
    }
    // A grid without the exposure columns or without rows has nothing to show.
    auto* grid = dynamic_cast<wxGrid*>(FindWindow(kImageParamsGridId));
    if (grid && grid->GetNumberCols() > kExposureViewColumn && grid->GetNumberRows() > 0)
    {
        grid->SelectCol(kExposureColumn, false);
        grid->MakeCellVisible(0, kExposureViewColumn);
    }
    SelectPage(*this, kImageParamsPageId);
}

void MainFrame::GenerateControlPoints(bool selectedOnly)
{
    GenerateJobArgs args{m_DataUnit, selectedOnly ? m_Updater->GetSelectedImages() : std::vector<int>()};
    RunWithProgressWindow1(this, &args, &GenerateControlPointsJob, 1, false, false);
    m_DataUnit->GetUndoHandler().Add(TranslateUtf8("生成控制点"), 0, false);
}

void MainFrame::RunOptimizer(bool initialize)
{
    {
        // Waits for a writer still at work on the project.
        TbqReadLocker lock(&m_DataUnit->GetProject());
    }
    m_DataUnit->RunOptimizer(this, initialize);
}

void MainFrame::RefreshAssistantStatus()
{
    auto* status = dynamic_cast<TvkwxStaticHtml*>(FindWindow(kAssistantStatusId));
    if (!status)
        return;
    const wxString text = BuildAssistantStatusText(ReadAssistantFacts(m_DataUnit->GetProject(), m_DataUnit->GetStats()));
    status->SetPage(text);
    if (ShowStatus(*status, !text.empty()))
        RequestUpdate(UpdateKindLayoutCurrentPage);
}

void MainFrame::RefreshExposureStatus()
{
    auto* status = dynamic_cast<TvkwxStaticHtml*>(FindWindow(kExposureStatusId));
    if (!status)
        return;
    const wxString text = BuildExposureStatusText(ReadExposureFacts(m_DataUnit->GetProject(), m_DataUnit->GetStats()));
    if (text == status->GetPage())
        return;
    status->SetPage(text);
    if (ShowStatus(*status, !text.empty()))
        RequestUpdate(UpdateKindLayoutCurrentPage);
    if (wxWindow* page = FindWindow(kExposurePageId))
        page->Refresh();
}
