// MainFrame's output side: the commands that preview, create or hand over the panorama, the
// buttons of the create-panorama and preview pages, and the refreshers of their output texts,
// format descriptions, labels and choices.
#include "MainFrame.h"

#include "FileFormatOptionsDialog.h"
#include "TbqMenuUtilities.h"
#include "TbqPaths.h"
#include "TbqProcessRunnerV2.h"
#include "TbqTextFormatting.h"
#include "TbqViewerApps.h"
#include "TbqodControlLinkList.h"
#include "TbqodTextCtrlLink.h"
#include "TorxDataUnit.h"
#include "TorxExposureInfo.h"
#include "TorxFrameControls.h"
#include "TorxOutputFileCheck.h"
#include "TorxOutputTexts.h"
#include "TorxProject.h"
#include "TorxProjectStats.h"
#include "TorxShowInExplorer.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"
#include "TvkExtNotebook.h"
#include "TvkwxStaticHtml.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/thread.h>

#include <functional>
#include <iterator>
#include <utility>

namespace
{
constexpr int kAssistantPageId = 10005;
constexpr int kPreviewPageId = 10013;
constexpr int kCreatePanoramaPageId = 10014;
constexpr int kPreviewShowScriptId = 10144;
constexpr int kCreateShowScriptId = 10185;
// These three ids tie the popup built in OnViewOutput to the branches of RunViewOutputCommand; an
// entry added to the menu needs a branch there and a binding in ConnectOutputCommands.
constexpr int kViewDefaultId = 9850;
constexpr int kViewConfiguredId = 9851;
constexpr int kOpenOutputFolderId = 9852;
constexpr int kLayerNoteId = 10307;
constexpr int kOutputExtensionId = 10557;
constexpr int kOutputFileTextId = 10174;
constexpr int kNameNoteId = 10735;
constexpr int kStitcherChoiceId = 10181;
constexpr int kExposureChoiceId = 10540;
constexpr int kOutputLabelId = 10427;
constexpr int kFormatLabelId = 10428;
constexpr int kFormatHtmlId = 10109;
constexpr int kHdrFormatHtmlId = 10081;
// The size presets and the pixel counts they ask for; -1 is the largest size that loses no detail.
constexpr std::pair<int, double> kSizePresets[] = {{10236, -1.0}, {10237, 4000000.0}, {10238, 500000.0}};

// Without the notebook the call has no effect, so commands can go on without checking.
void SelectPage(wxWindow& frame, int pageId)
{
    if (auto* notebook = dynamic_cast<TvkExtNotebook*>(frame.FindWindow(kMainNotebookId)))
        notebook->SelectPage(pageId);
}

// A missing box counts as not ticked.
bool IsTicked(wxWindow& frame, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(frame.FindWindow(id));
    return box && box->GetValue();
}

// Refills the choice only when its items differ, keeping the selection while it is still valid.
bool SetChoiceItems(wxChoice& choice, const std::vector<wxString>& items)
{
    // The comparison covers the texts and their order, so the same entries in another order count
    // as different.
    const wxArrayString current = choice.GetStrings();
    if (std::vector<wxString>(current.begin(), current.end()) == items)
        return false;
    // Set drops the selection, so it has to be read first.
    const int selection = choice.GetSelection();
    choice.Set(items);
    // The selection is kept by position, not by text. With four new items, position 3 is selected
    // again, while position 4 is out of range and leaves the choice without a selection.
    if (selection >= 0 && selection < int(items.size()))
        choice.SetSelection(selection);
    return true;
}

// Returns true only if the page was replaced, which tells the caller that the text's height may
// differ and a new layout is due.
bool SetHtmlIfChanged(wxWindow& frame, int id, const wxString& html)
{
    auto* control = dynamic_cast<TvkwxStaticHtml*>(frame.FindWindow(id));
    if (!control || control->GetPage() == html)
        return false;
    control->SetPage(html);
    return true;
}

bool IsHdrEnabled(TorxProject& project)
{
    // Held for this one read only; callers act on a copy of the flag.
    TbqReadLocker lock(&project);
    return project.hdrSettings.enabled;
}
} // namespace

void MainFrame::ConnectOutputCommands()
{
    // Menu items and page buttons with the same purpose share a handler, as 10038 here and 10145
    // below do for the preview. The three view commands go to one handler, which tells them apart
    // by id.
    const std::pair<int, void (MainFrame::*)(wxCommandEvent&)> menus[] = {
        {10038, &MainFrame::OnPreview},
        {10039, &MainFrame::OnCreatePanorama},
        {10444, &MainFrame::OnSaveAndSendToBatch},
        {10062, &MainFrame::OnSendTempCopyToBatch},
        {10040, &MainFrame::OnComputeTempSpace},
        {kViewDefaultId, &MainFrame::OnViewOutputMenu},
        {kViewConfiguredId, &MainFrame::OnViewOutputMenu},
        {kOpenOutputFolderId, &MainFrame::OnViewOutputMenu},
    };
    for (const auto& [id, handler] : menus)
        Bind(wxEVT_MENU, handler, this, id);
    for (const auto& preset : kSizePresets)
        Bind(wxEVT_MENU, &MainFrame::OnOptimumSizePreset, this, preset.first);
    const std::pair<int, void (MainFrame::*)(wxCommandEvent&)> buttons[] = {
        {10145, &MainFrame::OnPreview},
        {10177, &MainFrame::OnCreatePanorama},
        {10338, &MainFrame::OnSaveAndSendToBatch},
        {10175, &MainFrame::OnChooseOutputFile},
        {10176, &MainFrame::OnViewOutput},
        {10182, &MainFrame::OnRestoreStitchDefaults},
        {10169, &MainFrame::OnSetOptimumSize},
        {10084, &MainFrame::OnFileFormatSettings},
        {10426, &MainFrame::OnHdrFileFormatSettings},
        {10541, &MainFrame::OnSelectImagesByExposure},
    };
    for (const auto& [id, handler] : buttons)
        Bind(wxEVT_BUTTON, handler, this, id);

    m_Updates->SetRoutine(UpdateKindOutputFileTexts, [this] { RefreshOutputFileTexts(); });
    m_Updates->SetRoutine(UpdateKindFileFormatTexts, [this] { RefreshFileFormatTexts(); });
    // The labels and the two choices have no update routine set here, so they are brought up to
    // date directly.
    RefreshOutputLabels();
    RefreshStitcherChoice();
    RefreshExposureChoice();
}

// The file texts and the format descriptions depend on the same settings, so both are requested
// together.
void MainFrame::RequestOutputTextUpdates()
{
    RequestUpdate(UpdateKindOutputFileTexts);
    RequestUpdate(UpdateKindFileFormatTexts);
}

// Replaces the way this side's popup menus are shown. Passing an empty function brings back the
// normal PopupMenu.
void MainFrame::SetOutputPopupShower(std::function<void(wxMenu& menu)> shower)
{
    m_OutputPopupShower = std::move(shower);
}

void MainFrame::SetOutputDragRunner(std::function<void(wxDataObject& data)> runner)
{
    m_OutputDragRunner = std::move(runner);
}

// Both popups of the output side go through here, so one replaced shower covers them. PopupMenu
// returns only after the menu is closed, and the chosen command reaches the frame through the
// bindings made in ConnectOutputCommands.
void MainFrame::ShowOutputPopup(wxMenu& menu)
{
    if (m_OutputPopupShower)
        m_OutputPopupShower(menu);
    else
        PopupMenu(&menu);
}

void MainFrame::OnPreview(wxCommandEvent&)
{
    SelectPage(*this, kPreviewPageId);
    const bool showScript = IsTicked(*this, kPreviewShowScriptId);
    // The two flags tell the kinds of output apart: true and false for a preview, false and false
    // for the final panorama, false and true for a hand-over to the batch stitcher.
    m_DataUnit->CheckBeforeStitch(this, true, false);
    m_DataUnit->CreatePanorama(this, true, showScript);
}

void MainFrame::OnCreatePanorama(wxCommandEvent&)
{
    SelectPage(*this, kCreatePanoramaPageId);
    // This page has its own box, separate from the preview's, so the script can be shown for one
    // kind of output and not for the other.
    const bool showScript = IsTicked(*this, kCreateShowScriptId);
    m_DataUnit->CheckBeforeStitch(this, false, false);
    m_DataUnit->CreatePanorama(this, false, showScript);
}

void MainFrame::OnSaveAndSendToBatch(wxCommandEvent&)
{
    SaveAndSendToBatch();
}

void MainFrame::SaveAndSendToBatch()
{
    // A project without a file name has no file to hand over yet, so it is saved first.
    if (m_DataUnit->GetProjectFileName().empty())
        m_DataUnit->SaveProject();
    m_DataUnit->CheckBeforeStitch(this, false, true);
    TorxProject& project = m_DataUnit->GetProject();
    bool batchAligns;
    {
        TbqReadLocker lock(&project);
        batchAligns = project.defaults.batchAlign;
    }
    // The hand-over may replace the project: the setting is the one of the project sent.
    m_DataUnit->SendToBatchStitcherCommand(this);
    // Uses the copy taken above and switches the page only after the hand-over.
    if (batchAligns)
        SelectPage(*this, kAssistantPageId);
}

void MainFrame::OnSendTempCopyToBatch(wxCommandEvent&)
{
    // A temporary copy is sent, so the project needs no file name and is not saved first, unlike
    // in SaveAndSendToBatch.
    m_DataUnit->CheckBeforeStitch(this, false, true);
    m_DataUnit->SendTempCopyToBatchStitcher();
}

void MainFrame::OnComputeTempSpace(wxCommandEvent&)
{
    m_DataUnit->ShowTempSpaceEstimate(false);
}

void MainFrame::OnChooseOutputFile(wxCommandEvent&)
{
    m_DataUnit->ChooseOutputFile();
}

void MainFrame::OnRestoreStitchDefaults(wxCommandEvent&)
{
    m_DataUnit->RestoreDefaultStitchSettings();
}

void MainFrame::OnSetOptimumSize(wxCommandEvent&)
{
    // The size is not set here; the presets in the menu arrive at OnOptimumSizePreset through
    // their own ids.
    ShowOutputPopup(*m_OutputSizePopupMenu);
}

void MainFrame::OnOptimumSizePreset(wxCommandEvent& event)
{
    // The id selects the pixel count: 10237, for instance, asks for 4000000 pixels. An id outside
    // the table sets nothing.
    for (const auto& [id, pixels] : kSizePresets)
    {
        if (id == event.GetId())
            m_DataUnit->SetOptimumSize(pixels);
    }
}

void MainFrame::OnFileFormatSettings(wxCommandEvent&)
{
    EditFileFormatSettings(false);
}

void MainFrame::OnHdrFileFormatSettings(wxCommandEvent&)
{
    EditFileFormatSettings(true);
}

// Serves the normal and the HDR format alike. If the dialog returns false, neither an undo step
// nor a refresh follows.
void MainFrame::EditFileFormatSettings(bool hdr)
{
    if (!ShowFileFormatOptionsDialog(this, &m_DataUnit->GetProject(), hdr))
        return;
    const wxString name = TranslateUtf8("文件格式设置");
    // The prefix lets the undo list distinguish the two kinds of format settings.
    m_DataUnit->GetUndoHandler().Add(hdr ? "HDR " + name : name, 0, false);
    RequestUpdate(UpdateKindFileFormatTexts);
    // The output texts include the file extension, which follows the format, so they are refreshed
    // along with the description.
    RequestUpdate(UpdateKindOutputFileTexts);
}

void MainFrame::OnViewOutput(wxCommandEvent&)
{
    // The menu is a member that is used again for each press. Its entries depend on the current
    // path, projection and HDR state, and without clearing they would pile up.
    ClearMenu(&m_ViewOutputMenu);
    const wxString path = m_DataUnit->GetOutputFilePath();
    TorxProject& project = m_DataUnit->GetProject();
    int projection;
    bool hdr;
    {
        // Both settings are copied under one lock, so they belong together, and the lock is gone
        // before the menu opens, which may stay up as long as the user likes.
        TbqReadLocker lock(&project);
        projection = project.outputSettings.projection;
        hdr = project.hdrSettings.enabled;
    }
    // An HDR project has several output files rather than one to view, so the file check and both
    // viewer entries are left out and only the folder is offered.
    if (!hdr)
    {
        CheckOutputFileExists(path);
        // Names go in as they are: a '&' in them is a character, not a mnemonic.
        m_ViewOutputMenu.Append(kViewDefaultId, wxString::Format(TranslateUtf8("在默认的查看器查看 .%s 文件..."),
                                                                 LiteralMenuLabel(ExtractFileExt(path))));
        TbqViewerApps viewers;
        m_DataUnit->GetViewerApps(viewers);
        const wxString program = viewers.GetApp(projection);
        // An empty name means that no viewer is set for this projection, and the entry is left
        // out. Otherwise the entry shows the bare program name, such as View for a path that ends
        // in View.exe.
        if (!program.empty())
            m_ViewOutputMenu.Append(kViewConfiguredId,
                                    wxString::Format(TranslateUtf8("在配置的查看器查看(%s)..."),
                                                     LiteralMenuLabel(RemoveSuffixIgnoringCase(
                                                         ExtractFileName(program), ".exe"))));
    }
    m_ViewOutputMenu.Append(kOpenOutputFolderId, TranslateUtf8("打开输出文件夹"));
    ShowOutputPopup(m_ViewOutputMenu);
}

void MainFrame::OnViewOutputMenu(wxCommandEvent& event)
{
    RunViewOutputCommand(event.GetId());
}

// Takes the plain id, so a command can be run without a menu event.
void MainFrame::RunViewOutputCommand(int id)
{
    // The path is asked for again instead of being kept from the time the menu was built, so the
    // command acts on the current output name.
    const wxString path = m_DataUnit->GetOutputFilePath();
    if (path.empty())
        return;
    TorxProject& project = m_DataUnit->GetProject();
    if (id == kViewDefaultId)
    {
        // Only an existing regular file goes to the desktop's viewer; one gone since the menu was
        // shown is told, not silently left unopened.
        CheckOutputFileExists(path);
        OpenWithViewer(wxString(), path);
    }
    else if (id == kViewConfiguredId)
    {
        // The projection selects the viewer program. It is copied so that the lock is released
        // before that program is started.
        int projection;
        {
            TbqReadLocker lock(&project);
            projection = project.outputSettings.projection;
        }
        TbqViewerApps viewers;
        m_DataUnit->GetViewerApps(viewers);
        viewers.OpenInViewer(path, projection);
    }
    else if (id == kOpenOutputFolderId)
    {
        // An HDR stitch writes several files beside each other: their folder opens. Otherwise the
        // file manager shows the one output selected.
        ShowInExplorer(IsHdrEnabled(project) ? IncludeTrailingBackslash(ExtractFilePath(path)) : path);
    }
}

// Turns the choice's position into an exposure level and includes exactly the images at that level
// in the stitch. The result replaces the earlier inclusion; it does not add to it.
void MainFrame::OnSelectImagesByExposure(wxCommandEvent&)
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(kExposureChoiceId));
    if (!choice)
        return;
    const int selection = choice->GetSelection();
    TorxExposureInfo info;
    m_DataUnit->GetStats().GetExposureInfo(info);
    // The choice gives -1 when nothing is selected. The upper test is needed because the levels
    // are read afresh and may be fewer than the entries the choice still shows.
    if (selection < 0 || selection >= int(info.distinctValues.size()))
        return;
    // The entries stand in the order of the distinct values, so position 2 means the third value.
    // The value is rounded just as the images' values are below; only that makes the exact
    // comparison of two doubles dependable.
    const double chosen = RoundExposureLevel(*std::next(info.distinctValues.begin(), selection));
    TorxProject& project = m_DataUnit->GetProject();
    // One update lock spans the whole loop, so the images' flags change together.
    TbqUpdateLocker lock(&project);
    for (const auto& image : project.images)
    {
        // Images without a value are excluded whatever was chosen. For rounded levels 0, 2 and 0
        // with 0 chosen, the first and third image are included and the second is taken out.
        const bool include = image->statisticsValueSet && RoundExposureLevel(image->statisticsValue) == chosen;
        image->SetBool(&image->includeInStitch, include);
    }
}

void MainFrame::RefreshOutputFileTexts()
{
    const TorxOutputFileTexts texts = BuildOutputFileTexts(m_DataUnit->GetProject(), m_DataUnit->GetProjectFileName());
    // The rows point into the texts above, which must therefore outlive the loop below.
    const std::pair<int, const wxString*> rows[] = {
        {kLayerNoteId, &texts.layerNote},    {10433, &texts.layers},         {10434, &texts.blendPlanes},
        {10425, &texts.panorama},            {10422, &texts.hdrLayers},      {10423, &texts.hdrBlendPlanes},
        {10424, &texts.hdrPanorama},         {kOutputExtensionId, &texts.extension},
    };
    for (const auto& [id, text] : rows)
        SetControlTextIfChanged(*this, id, *text);
    // The file Create writes follows the format, the project's file and its first image; a
    // name still being typed stays as the user left it.
    auto* name = dynamic_cast<TbqodTextCtrlLink*>(FindControlLinkById(m_Links, kOutputFileTextId));
    if (name && !name->IsModified())
        name->UpdateControl();
    if (wxWindow* note = FindWindow(kNameNoteId))
    {
        // The note is hidden through its sizer, so that the next layout gives its space to the
        // other controls. Comparing with the present state first avoids a new layout on every
        // refresh.
        wxSizer* sizer = note->GetContainingSizer();
        if (sizer && note->IsShown() != texts.showNameNote)
        {
            sizer->Show(note, texts.showNameNote);
            RequestUpdate(UpdateKindLayoutCurrentPage);
        }
    }
}

void MainFrame::RefreshFileFormatTexts()
{
    TorxProject& project = m_DataUnit->GetProject();
    bool changed = SetHtmlIfChanged(*this, kFormatHtmlId, BuildFileFormatHtml(project, false));
    // The operator always calls its right side, so the HDR description is updated even when the
    // first one has changed; a short-circuiting or would skip it.
    changed |= SetHtmlIfChanged(*this, kHdrFormatHtmlId, BuildFileFormatHtml(project, true));
    if (changed)
        RequestUpdate(UpdateKindLayoutCurrentPage);
}

void MainFrame::RefreshOutputLabels()
{
    // With HDR on, the name is a prefix for several files and the format applies to the LDR ones,
    // so both labels change their wording.
    const bool hdr = IsHdrEnabled(m_DataUnit->GetProject());
    bool changed = SetControlTextIfChanged(*this, kOutputLabelId, TranslateUtf8(hdr ? "输出文件前缀:" : "输出文件:"));
    changed |= SetControlTextIfChanged(*this, kFormatLabelId, TranslateUtf8(hdr ? "LDR 文件格式:" : "文件格式:"));
    if (changed)
        RequestUpdate(UpdateKindLayoutCurrentPage);
}

void MainFrame::RefreshStitcherChoice()
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(kStitcherChoiceId));
    if (!choice)
        return;
    // The list of stitchers depends on the HDR state, and a selection kept by position could then
    // name a different stitcher. The link's update below has the last word on what is selected.
    SetChoiceItems(*choice, BuildStitcherChoiceItems(IsHdrEnabled(m_DataUnit->GetProject())));
    if (TbqodControlLink* link = FindControlLinkById(m_Links, kStitcherChoiceId))
        link->UpdateControl();
}

void MainFrame::RefreshExposureChoice()
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(kExposureChoiceId));
    if (!choice)
        return;
    TorxExposureInfo info;
    m_DataUnit->GetStats().GetExposureInfo(info);
    const std::vector<wxString> items = BuildExposureChoiceItems(info.distinctValues);
    // With unchanged levels the user's selection stays as it is.
    if (!SetChoiceItems(*choice, items))
        return;
    RequestUpdate(UpdateKindAll);
    // After a refill the old position may mean another exposure, so the first level is selected
    // instead. This sends no event, and the images' inclusion changes only when the button is
    // pressed.
    if (!items.empty())
        choice->SetSelection(0);
}
