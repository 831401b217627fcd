// The batch builder window: controls and links, the template choice, the list's requests and
// the engine's reports, choosing files, generating and closing.
#include "BatchBuilderFrame.h"

#include "DetectPanoramaSettingsDialog.h"
#include "TbqConfig.h"
#include "TbqFileSystem.h"
#include "TbqFileUtilities.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TbqProgressWindow.h"
#include "TbqStringSplitting.h"
#include "TbqTextEncoding.h"
#include "TbqVariant.h"
#include "TbqWindowControls.h"
#include "TorxBatchList.h"
#include "TorxBatchBuilderProjectSmartListCtrl.h"
#include "TorxControlState.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TorxProjectFiles.h"
#include "TorxTranslateUtf8.h"
#include "TorxUserFolders.h"
#include "TvkException.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

// Turns the image groups proposed by the grouping engine into project files and one batch list
// that names them. The project list sends its requests through ListRequestCallback, and the engine
// reports back through BuilderCallback; both work on the one project array held by m_Builder.
// Changes to that array or to the bound values in m_Data lead to UpdateControls, which decides
// whether generating is possible. Generate writes the projects, saves the list, offers it to the
// batch stitcher and drops the proposals it used. Create has to run first, since it makes the
// controls, the links and the observers the rest relies on.
wxIMPLEMENT_DYNAMIC_CLASS(BatchBuilderFrame, wxDialog);

namespace
{
constexpr int kBorder = 5;

// Set by ShowBatchBuilderFrame, and cleared in OnClose or, failing that, in the destructor. It
// does not own the window: wxWidgets deletes that after Destroy.
BatchBuilderFrame* g_BatchBuilderFrame = nullptr;

wxString Trimmed(const wxString& text)
{
    return wxString(text).Trim(true).Trim(false);
}
}

BatchBuilderFrame* GetBatchBuilderFrame()
{
    return g_BatchBuilderFrame;
}

void ShowBatchBuilderFrame(wxWindow* parent, TorxDataUnit* dataUnit, bool offerCurrentProject)
{
    if (!g_BatchBuilderFrame)
    {
        // The pointer is stored only after Create has returned, so a Create that throws leaves it
        // null and the next call starts afresh. While a window exists, the data unit and
        // offerCurrentProject of a later call are ignored.
        auto* frame = new BatchBuilderFrame;
        frame->Create(parent, dataUnit, offerCurrentProject);
        g_BatchBuilderFrame = frame;
    }
    g_BatchBuilderFrame->Show();
}

// The members die before the wxDialog base destroys the child controls. The list must therefore
// let go of the project array, and the links must be deleted, while both sides still exist. m_List
// and m_DataUnit are null if Create was never called, which the default constructor allows.
BatchBuilderFrame::~BatchBuilderFrame()
{
    m_Builder.SetCallback(nullptr, nullptr);
    if (m_List)
        m_List->SetProjects(nullptr);
    if (m_DataUnit)
        SaveBatchFinderSettings(m_Builder.GetSettings(), m_DataUnit->GetConfig());
    m_Builder.GetProjects().RemoveObserver(&ProjectsChanged, this);
    m_Data.RemoveListener(nullptr, &DataChanged, this);
    DeleteControlLinks(m_Links);
    // After OnClose a new window may already have taken the pointer, so it is cleared only if it
    // still names this one.
    if (g_BatchBuilderFrame == this)
        g_BatchBuilderFrame = nullptr;
}

bool BatchBuilderFrame::Create(wxWindow* parent, TorxDataUnit* dataUnit, bool offerCurrentProject)
{
    m_DataUnit = dataUnit;
    m_OfferCurrentProject = offerCurrentProject;
    wxDialog::Create(parent, kBatchBuilderId, TranslateUtf8("批量构造器"), wxDefaultPosition, wxSize(400, 300),
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog");
    // SetSizeHints needs the finished sizer and makes its smallest size the window's minimum. The
    // 500 by 500 set afterwards is only a starting size, as m_FormPos.Restore follows it.
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    SetSize(500, 500);

    m_List->SetProjects(&m_Builder.GetProjects());
    m_List->SetCallback(&ListRequestCallback, this);
    std::vector<wxString> extensions;
    SplitCommaList(GetImageFileExtensions(), extensions, true);
    m_Builder.GetSettings().imageExtensions.insert(extensions.begin(), extensions.end());
    m_Builder.SetCallback(&BuilderCallback, this);
    // Fills the choice before the links are made, because a link to templateIndex needs the
    // entries it selects from. It also sets m_OtherIndex, which UpdateControls compares with.
    FillTemplateChoice();
    m_FormPos.Attach(this, &m_DataUnit->GetConfig(), "BatchBuilder", true, true);
    m_FormPos.Restore();

    m_Data.templateIndex = 0;
    const TbqodControlTableEntry table[] = {
        {kBatchBuilderTemplateId, &m_Data.templateIndex, bqodInt},
        {kBatchBuilderTemplatePathId, &m_Data.templatePath, bqodString},
        {kBatchBuilderListNameId, &m_Data.batchListName, bqodString},
    };
    CreateControlLinks(m_Links, table, static_cast<int>(std::size(table)), this, &m_Data, nullptr);
    m_Data.AddListener(nullptr, &DataChanged, this);
    m_Builder.GetProjects().AddObserver(&ProjectsChanged, this);
    // The explicit call sets the first state of the template row and the generate button; the
    // listeners only hear of later changes.
    UpdateControls();
    LoadBatchFinderSettings(m_Builder.GetSettings(), m_DataUnit->GetConfig());
    ResetBatchList(true);
    return true;
}

void BatchBuilderFrame::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The list alone has proportion 1, so it takes all the extra height when the window grows,
    // while the panel keeps its own.
    m_List = new TorxBatchBuilderProjectSmartListCtrl(this, kBatchBuilderListId, wxDefaultPosition, wxSize(300, 200),
                                                      wxBORDER_SIMPLE);
    top->Add(m_List, 1, wxEXPAND | wxALL, kBorder);

    auto* panel = new wxPanel(this, kBatchBuilderPanelId, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    m_Grid = new wxFlexGridSizer(2, 0, 0);
    m_Grid->AddGrowableCol(1);
    const int centred = wxALIGN_CENTER_VERTICAL | wxALL;
    // Adds one label cell and one cell holding a nested row of text field and button, which keeps
    // the grid at two columns. Column 1 is growable, so the text field widens with the window.
    auto fileRow = [&](wxStaticText* label, int textId, int buttonId) {
        m_Grid->Add(label, 0, centred, kBorder);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxTextCtrl(panel, textId, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER), 1, centred,
                 kBorder);
        row->Add(new wxButton(panel, buttonId, TranslateUtf8("浏览...")), 0, centred, kBorder);
        m_Grid->Add(row, 0, wxEXPAND);
    };
    m_Grid->Add(new wxStaticText(panel, wxID_STATIC, TranslateUtf8("使用模板:")), 0, centred, kBorder);
    m_TemplateChoice = new wxChoice(panel, kBatchBuilderTemplateId);
    m_Grid->Add(m_TemplateChoice, 0, centred, kBorder);
    // This label has its own id because UpdateControls uses it to find the grid row it shows or
    // hides.
    fileRow(new wxStaticText(panel, kBatchBuilderTemplatePathLabelId, " "), kBatchBuilderTemplatePathId,
            kBatchBuilderBrowseTemplateId);
    fileRow(new wxStaticText(panel, wxID_STATIC, TranslateUtf8("保存到批量列表:")), kBatchBuilderListNameId,
            kBatchBuilderBrowseListId);
    panelSizer->Add(m_Grid, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* generate = new wxButton(panel, kBatchBuilderGenerateId, TranslateUtf8("生成方案"));
    buttons->Add(generate, 0, centred, kBorder);
    buttons->Add(new wxButton(panel, kBatchBuilderCloseId, TranslateUtf8("关闭(&C)")), 0, centred, kBorder);
    panelSizer->Add(buttons, 0, wxALIGN_RIGHT);
    panel->SetSizer(panelSizer);
    top->Add(panel, 0, wxEXPAND);
    generate->SetDefault();
    // Escape acts as the close button, so it takes the same path through OnCloseButton and
    // OnClose.
    SetEscapeId(kBatchBuilderCloseId);
    SetSizer(top);

    Bind(wxEVT_CLOSE_WINDOW, &BatchBuilderFrame::OnClose, this);
    Bind(wxEVT_BUTTON, &BatchBuilderFrame::OnBrowseTemplate, this, kBatchBuilderBrowseTemplateId);
    Bind(wxEVT_BUTTON, &BatchBuilderFrame::OnBrowseBatchList, this, kBatchBuilderBrowseListId);
    Bind(wxEVT_BUTTON, &BatchBuilderFrame::OnGenerate, this, kBatchBuilderGenerateId);
    Bind(wxEVT_BUTTON, &BatchBuilderFrame::OnCloseButton, this, kBatchBuilderCloseId);
}

// Builds the entries and records where each kind begins, which GenerateProjectsJob needs to decode
// the selection. With the current project offered and two templates found, 0 is the empty project,
// 1 the current one, 2 and 3 the templates and 4 the free choice. Without the offer the templates
// start at 1, the free choice is 3 and m_CurrentProjectIndex is -1.
void BatchBuilderFrame::FillTemplateChoice()
{
    m_TemplateFiles.clear();
    wxArrayString entries;
    m_NewEmptyIndex = static_cast<int>(entries.Add(TranslateUtf8("新建空的方案")));
    m_CurrentProjectIndex =
        m_OfferCurrentProject ? static_cast<int>(entries.Add(TranslateUtf8("使用当前方案作为模板"))) : -1;
    m_FirstTemplateIndex = static_cast<int>(entries.size());
    const wxString folder = m_DataUnit->GetConfig().GetValue("TemplateDir").ToString();
    if (!folder.empty() && wxDirExists(folder))
    {
        try
        {
            ListFiles(folder, "*.orp", m_TemplateFiles, false, true);
        }
        catch (const TvkAbort&)
        {
            // A folder that cannot be read offers no templates.
            m_TemplateFiles.clear();
        }
    }
    // Sorted before the labels are added, since entry m_FirstTemplateIndex + i must stand for
    // m_TemplateFiles[i].
    std::sort(m_TemplateFiles.begin(), m_TemplateFiles.end(), TbqUtf16Less());
    for (const wxString& file : m_TemplateFiles)
        entries.Add(RemoveFileExt(ExtractFileName(file)));
    m_OtherIndex = static_cast<int>(entries.Add(TranslateUtf8("其它:")));
    m_TemplateChoice->Set(entries);
    m_TemplateChoice->SetSelection(std::clamp(m_Data.templateIndex, 0, m_OtherIndex));
}

void BatchBuilderFrame::DataChanged(void* frame, const void*)
{
    static_cast<BatchBuilderFrame*>(frame)->UpdateControls();
}

void BatchBuilderFrame::ProjectsChanged(void* frame, TvkObservableArrayBase*, int, int, int)
{
    static_cast<BatchBuilderFrame*>(frame)->UpdateControls();
}

void BatchBuilderFrame::UpdateControls()
{
    // Generating needs a non-blank list name, at least one proposal and, for the free choice only,
    // a template file that exists. The file is looked up again on each call, so one that has
    // disappeared is noticed at the next change.
    const bool other = m_Data.templateIndex == m_OtherIndex;
    if (ShowFlexGridSizerRow(FindWindow(kBatchBuilderPanelId), m_Grid, other, kBatchBuilderTemplatePathLabelId))
        Layout();
    // The proposals are checked after a removal is done, when the array reports it.
    const bool templateReady = !other || wxFileExists(Trimmed(m_Data.templatePath));
    const bool ready = templateReady && !Trimmed(m_Data.batchListName).empty() &&
                       m_Builder.GetProjects().NumElements() > 0;
    SetControlState(this, kBatchBuilderGenerateId, true, ready, false, false);
}

void BatchBuilderFrame::ResetBatchList(bool newName)
{
    wxString name;
    if (newName)
    {
        const wxDateTime now = wxDateTime::Now();
        // GetMonth counts from 0, hence the + 1. On 5 March 2024 at 14:07 the name ends in
        // "2024-03-05 14-07"; the time has a hyphen instead of a colon because the name becomes a
        // file name.
        name = wxString::Format(TranslateUtf8("批量列表 %04d-%02d-%02d %02d-%02d"), now.GetYear(),
                                now.GetMonth() + 1, now.GetDay(), now.GetHour(), now.GetMinute());
    }
    m_Data.SetString(&m_Data.batchListName, name);
    TorxBatchBuilderProjects& projects = m_Builder.GetProjects();
    if (projects.NumElements() > 0)
        projects.Remove(0, projects.NumElements());
}

// --- Requests and reports ---

void BatchBuilderFrame::ListRequestCallback(void* frame, int code, int index, int)
{
    static_cast<BatchBuilderFrame*>(frame)->OnListRequest(code, index);
}

void BatchBuilderFrame::OnListRequest(int code, int index)
{
    if (code == 0)
    {
        wxString folder;
        TorxBatchBuilderProjects& projects = m_Builder.GetProjects();
        // The dialog starts in the folder of the row's first image. An index equal to the project
        // count, meaning no row, or a project without images leaves the folder empty.
        if (index >= 0 && index < projects.NumElements() && projects.Get(index)->Count() > 0)
            folder = ExtractFilePath(projects.Get(index)->Get(0));
        std::vector<wxString> chosen;
        m_DataUnit->ChooseSourceImages(this, chosen, false, folder);
        std::sort(chosen.begin(), chosen.end(), TbqUtf16Less());
        wxString refusals;
        LeaveOutUnstorableImages(chosen, refusals);
        if (!chosen.empty())
            m_List->AddImages(chosen);
        // Thrown only after the accepted images were added, so a few refused files do not cost the
        // user the rest of the selection.
        if (!refusals.empty())
            throw TvkException(refusals);
    }
    else if (code == 1)
    {
        if (ShowDetectPanoramaSettingsDialog(this, m_Builder.GetSettings(), m_DataUnit))
            m_Builder.Start();
    }
    else if (code == 2)
        m_Builder.Stop(false);
}

void BatchBuilderFrame::BuilderCallback(void* frame, int code, double value)
{
    static_cast<BatchBuilderFrame*>(frame)->OnBuilderCallback(code, value);
}

void BatchBuilderFrame::OnBuilderCallback(int code, double value)
{
    if (code == 0)
    {
        m_List->SetProgress(0);
        m_List->SetDetecting(true);
    }
    else if (code == 1)
    {
        m_List->SetDetecting(false);
        bool aborted = false;
        bool failed = false;
        wxString message;
        // An aborted detection ends without a message; only a failure is shown. The list leaves
        // its detecting state first, so it is usable again in both cases.
        m_Builder.GetResult(aborted, failed, message);
        if (failed)
            ShowErrorMessage(message);
    }
    else if (code == 2)
        m_List->SetProgress(static_cast<int>(std::floor(value + 0.5)));
}

// --- Files ---

wxString BatchBuilderFrame::BatchListBase()
{
    // The folder's own components: the base's last component stands for a file name.
    return IncludeTrailingBackslash(m_DataUnit->GetBatchListFolder()) + "x";
}

wxString BatchBuilderFrame::GetBatchListPath()
{
    // The name is resolved against the batch list folder, not the working directory: with the
    // folder "lists", the name "tour" becomes "lists/tour.orxbatch". An absolute name keeps its
    // own folder.
    return ChangeFileExt(MakeAbsolutePath(m_Data.batchListName, BatchListBase()), "orxbatch");
}

void BatchBuilderFrame::OnBrowseTemplate(wxCommandEvent&)
{
    wxString path;
    m_DataUnit->ChooseProjectFile(path, false);
    m_Data.SetString(&m_Data.templatePath, path);
}

void BatchBuilderFrame::OnBrowseBatchList(wxCommandEvent&)
{
    wxString path = GetBatchListPath();
    m_DataUnit->SaveBatchList(path);
    const wxString relative = MakeRelativePath(path, BatchListBase());
    // A list inside the batch list folder is stored by its relative name, for example
    // "tour/a.orxbatch". If the relative form would climb out with "..", the absolute path is kept
    // instead.
    m_Data.SetString(&m_Data.batchListName, relative.StartsWith("..") ? path : relative);
}

// --- Generating ---

void BatchBuilderFrame::GenerateProjectsJob(TvkMultiLevelProgress* progress)
{
    TorxProject templateProject(false);
    // The test for >= 0 matters because m_CurrentProjectIndex is -1 when the current project is
    // not offered; a selection of -1 would otherwise match it.
    if (m_Data.templateIndex >= 0 && m_Data.templateIndex == m_CurrentProjectIndex)
        templateProject = m_DataUnit->GetProject();
    else
    {
        wxString file;
        const int index = m_Data.templateIndex;
        // The empty project starts from the user's default project file if there is one, else from
        // the plain TorxProject made above. For a listed template the offset is taken off: with
        // the first template at 2, index 3 reads m_TemplateFiles[1].
        if (index == m_NewEmptyIndex || index < 0)
        {
            if (wxFileExists(GetDefaultProjectPath()))
                file = GetDefaultProjectPath();
        }
        else if (index == m_OtherIndex)
            file = m_Data.templatePath;
        else if (index - m_FirstTemplateIndex < static_cast<int>(m_TemplateFiles.size()))
            file = m_TemplateFiles[index - m_FirstTemplateIndex];
        if (!file.empty())
            ReadProjectFile(ReadTextFileLines(file), kProjectFile, templateProject, true, false, file);
    }
    TbqConfig& config = m_DataUnit->GetConfig();
    TorxFisheyeAssumptions fisheye;
    fisheye.maxFocalLength = config.GetValue("AssumeFisheyeMaxFocalLength").AsInt();
    fisheye.maxEquivFocalLength = config.GetValue("AssumeFisheyeMaxEquivFocalLength").AsInt();
    fisheye.maxMultiplier = config.GetValue("AssumeFisheyeMaxMultiplier").AsDouble();
    // Emptied before the run, so that the batch list and a later TakeBack in Generate concern only
    // the files of this run.
    m_GeneratedFiles.Clear();
    m_Builder.GenerateProjects(progress, templateProject, m_GeneratedFiles, fisheye);
}

void BatchBuilderFrame::Generate()
{
    // Worked out once at the start: the question, the saving and the hand-over must all use the
    // same file, and the name it comes from is emptied below.
    const wxString path = GetBatchListPath();
    // Windows opened in the same minute propose the same name: a list already there goes
    // only with the user's yes, asked before any project is written.
    if (FileExists(path) &&
        !AskWarningOkCancel(wxString::Format(TranslateUtf8("输出文件 %s 已经存在。你是否要覆写它?"), path)))
        throw TvkAbort();
    RunWithProgressWindow(
        this, [this](TvkMultiLevelProgress* progress) { GenerateProjectsJob(progress); }, 1, false, false);
    TorxBatchQueue queue;
    AppendProjectFiles(queue, m_GeneratedFiles.GetPaths());
    try
    {
        SaveBatchList(queue, path);
    }
    catch (...)
    {
        // No list names the projects: the next run, whose proposals are the same, would write
        // them again under numbered names.
        m_GeneratedFiles.TakeBack();
        throw;
    }
    if (AskOkCancel(TranslateUtf8("是否要立即发送生成的批量列表到批量拼接器? 如果批量拼接器当前已激活，这将替换任务列表。")))
        m_DataUnit->HandToBatchStitcher(path, false);
    // A running detection appends while the job and the question wait: only the proposals that
    // became project files, the first ones, go.
    m_Data.SetString(&m_Data.batchListName, wxString());
    TorxBatchBuilderProjects& projects = m_Builder.GetProjects();
    // With 3 files written and 5 proposals now in the array, the first 3 go and the 2 that came in
    // meanwhile stay. The min keeps the range valid if the array has become shorter than the
    // number of files.
    const int generated = std::min(static_cast<int>(m_GeneratedFiles.GetCount()), projects.NumElements());
    if (generated > 0)
        projects.Remove(0, generated);
}

void BatchBuilderFrame::OnGenerate(wxCommandEvent&)
{
    Generate();
}

// --- Closing ---

void BatchBuilderFrame::OnCloseButton(wxCommandEvent&)
{
    Close();
}

void BatchBuilderFrame::OnClose(wxCloseEvent&)
{
    // Reports of a job ending now would reach a window that is going.
    m_Builder.SetCallback(nullptr, nullptr);
    // Stopped before the array is emptied, because a running detection appends to it.
    m_Builder.Stop(true);
    TorxBatchBuilderProjects& projects = m_Builder.GetProjects();
    if (projects.NumElements() > 0)
        projects.Remove(0, projects.NumElements());
    m_FormPos.Save();
    Hide();
    // Destroy deletes a top-level window only later, from the event loop. Clearing the pointer now
    // makes ShowBatchBuilderFrame build a new window in the meantime instead of showing this one.
    if (g_BatchBuilderFrame == this)
        g_BatchBuilderFrame = nullptr;
    // Consumed: wxDialog's default handling would emulate Cancel on a window already going.
    Destroy();
}
