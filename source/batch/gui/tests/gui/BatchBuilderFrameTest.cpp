// The batch builder window: its template choice, the template path row and the generate
// button's conditions, the batch list name from the chooser, generating projects and the list,
// the hand-over, failures that keep the proposals, and closing.
#include "BatchBuilderFrame.h"
#include "DetectPanoramaSettingsDialog.h"
#include "ChooserPresenter.h"
#include "DialogTestSupport.h"
#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "Screenshot.h"
#include "TbqBatchStitcherLink.h"
#include "TbqConfig.h"
#include "TbqTextEncoding.h"
#include "TestPaths.h"
#include "ThrownMessage.h"
#include "TorxBatchBuilderProjectSmartListCtrl.h"
#include "TorxBatchList.h"
#include "TorxDataUnit.h"
#include "TorxImageFileProbe.h"
#include "TorxImageInfo.h"
#include "TorxImageMetadata.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TorxProjectFiles.h"
#include "TorxUserFolders.h"
#include "TvkException.h"

#include <wx/choice.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace
{
// Drives the real batch builder window through its controls, from proposals over generated project
// files to the batch list and its hand-over. The fixture gives each test its own folders for
// shots, templates and lists and replaces the sender by one that records command lines, so no
// batch stitcher is started. Questions and file choosers are answered by a presenter that lives in
// the test. Detection runs beside the GUI thread, so tests pump events until it ends, or hold it
// inside a probe to fix the order of events.
class BatchBuilderFrameTest : public DialogFixture
{
protected:
    // The current probe is saved and replaced ahead of the skip check because TearDown runs for a
    // skipped test as well and puts the saved one back.
    void SetUp() override
    {
        DialogFixture::SetUp();
        // Generated projects take their shots' sizes from the probe the program installs when it
        // starts: a shot of no size would make them unreadable.
        m_PreviousProbe = SetImageInfoFunction(nullptr);
        InstallImageInfoProbe();
        if (IsSkipped())
            return;
        // Generated projects go beside their first image: copies keep them out of the sources.
        for (int number = 100; number < 104; ++number)
            std::filesystem::copy_file(testpaths::SourceFolder() + "/examples/rowA/IMG_" + std::to_string(number) +
                                           ".jpg",
                                       m_Shots.Native("IMG_" + std::to_string(number) + ".jpg"));
        m_Top.emplace();
        m_Unit->GetConfig().SetValue("TemplateDir", m_Templates.Path());
        m_Unit->GetConfig().SetValue("BatchListDir", m_Lists.Path());
        // Records the command line in place of sending it. The function captures the fixture, so
        // TearDown has to replace it before the fixture goes.
        SetBatchStitcherSender([this](const wxString& commandLine, TvkMultiLevelProgress*) {
            m_Sent.push_back(commandLine);
            return 0;
        });
    }
    void TearDown() override
    {
        // A test may end with its window open, or early at a failed assertion. The window is
        // closed and its pending events are run while its parent, the sender and the probe are
        // still in place.
        if (BatchBuilderFrame* frame = GetBatchBuilderFrame())
            frame->Close();
        PumpPending();
        SetBatchStitcherSender({});
        m_Top.reset();
        SetImageInfoFunction(m_PreviousProbe);
        DialogFixture::TearDown();
    }

    // Returns the window that is open afterwards, which is the earlier one if a test left it open:
    // showing it again makes no second window.
    BatchBuilderFrame* Open(bool offerCurrentProject)
    {
        ShowBatchBuilderFrame(m_Top->Get(), m_Unit.get(), offerCurrentProject);
        PumpPending();
        return GetBatchBuilderFrame();
    }
    void CloseFrame()
    {
        // Needs an open window. The pumping lets the delayed destruction happen, after which
        // GetBatchBuilderFrame gives null.
        GetBatchBuilderFrame()->Close();
        PumpPending();
    }
    std::vector<wxString> Choices(BatchBuilderFrame* frame)
    {
        auto* choice = static_cast<wxChoice*>(frame->FindWindow(kBatchBuilderTemplateId));
        std::vector<wxString> items;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            items.push_back(choice->GetString(i));
        return items;
    }
    void Select(BatchBuilderFrame* frame, int index)
    {
        auto* choice = static_cast<wxChoice*>(frame->FindWindow(kBatchBuilderTemplateId));
        choice->SetSelection(index);
        // wxChoice sends no event for SetSelection, so the event a user's choice would cause is
        // built and processed by hand.
        wxCommandEvent event(wxEVT_CHOICE, kBatchBuilderTemplateId);
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->GetEventHandler()->ProcessEvent(event);
        PumpPending();
    }
    // The feather width serves as the template's mark: a generated project that carries it took
    // its settings from this file.
    void WriteTemplate(const std::string& name, int featherWidth)
    {
        TorxProject project(false);
        project.outputSettings.featherWidth = featherWidth;
        WriteProjectToFile(m_Templates.Path(name), project);
    }
    // One of the copies 100 to 103 that SetUp made; other numbers name no file.
    wxString Shot(int number) const { return m_Shots.Path("IMG_" + std::to_string(number) + ".jpg"); }
    bool GenerateEnabled(BatchBuilderFrame* frame) { return frame->FindWindow(kBatchBuilderGenerateId)->IsEnabled(); }

    // Optional, so that SetUp can make it after the skip check and TearDown can end it before the
    // base fixture is torn down.
    std::optional<ScopedTopFrame> m_Top;
    TorxImageInfoFunction m_PreviousProbe = nullptr;
    TemporaryFolder m_Shots;
    TemporaryFolder m_Templates;
    TemporaryFolder m_Lists;
    std::vector<wxString> m_Sent;
};

TEST_F(BatchBuilderFrameTest, TheTemplateChoiceListsTheTemplateFolder)
{
    // Written in the order b, a, while the list is expected as a, b. The hidden file, the text
    // file, the folder and the template inside it must not show up.
    WriteTemplate("b.orp", 20);
    WriteTemplate("a.orp", 20);
    WriteTemplate(".hidden.orp", 20);
    WriteBytes(m_Templates.Native("c.txt"), "x");
    std::filesystem::create_directory(m_Templates.Native("sub"));
    WriteTemplate("sub/d.orp", 20);
    const wxString empty = U("新建空的方案");
    const wxString current = U("使用当前方案作为模板");
    const wxString other = U("其它:");
    struct Case
    {
        const char* name;
        bool offer;
        wxString folder;
        std::vector<wxString> items;
    };
    // The entry for the current project depends only on the flag passed at opening, and the entry
    // for another file stays last even without a template folder.
    const Case cases[] = {
        {"from the main window", true, m_Templates.Path(), {empty, current, "a", "b", other}},
        {"from the batch stitcher", false, m_Templates.Path(), {empty, "a", "b", other}},
        {"no template folder", true, "", {empty, current, other}},
        {"a missing template folder", false, m_Templates.Path("missing"), {empty, other}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Unit->GetConfig().SetValue("TemplateDir", c.folder);
        BatchBuilderFrame* frame = Open(c.offer);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(Choices(frame), c.items);
        EXPECT_EQ(static_cast<wxChoice*>(frame->FindWindow(kBatchBuilderTemplateId))->GetSelection(), 0);
        EXPECT_EQ(Utf8(frame->GetTitle()), "批量构造器");
        EXPECT_EQ(frame->GetId(), kBatchBuilderId);
        EXPECT_FALSE(GenerateEnabled(frame)) << "no proposals yet";
        // Asked with the opposite flag, the open window must stay the same object and not be
        // replaced.
        ShowBatchBuilderFrame(m_Top->Get(), m_Unit.get(), !c.offer);
        EXPECT_EQ(GetBatchBuilderFrame(), frame) << "one window at a time";
        CloseFrame();
        EXPECT_EQ(GetBatchBuilderFrame(), nullptr);
    }
}

TEST_F(BatchBuilderFrameTest, GenerateWaitsForTemplateNameAndProposals)
{
    WriteTemplate("a.orp", 20);
    BatchBuilderFrame* frame = Open(true);
    const wxString name = frame->GetData().batchListName;
    EXPECT_TRUE(name.StartsWith(U("批量列表 "))) << name;
    // The name ends in the time of opening, which the test cannot know, so only its length is
    // compared with a sample of the same form.
    EXPECT_EQ(name.length(), wxString(U("批量列表 2026-12-15 09-30")).length());
    frame->GetList()->NewProject({Shot(100)});
    EXPECT_TRUE(GenerateEnabled(frame));

    wxWindow* pathLabel = frame->FindWindow(kBatchBuilderTemplatePathLabelId);
    EXPECT_FALSE(pathLabel->IsShown());
    Select(frame, frame->GetOtherIndex());
    // The path row appears with the last choice only, and that choice alone does not enable the
    // button: the file named there has to exist.
    EXPECT_TRUE(pathLabel->IsShown());
    EXPECT_TRUE(frame->FindWindow(kBatchBuilderTemplatePathId)->IsShown());
    EXPECT_FALSE(GenerateEnabled(frame)) << "no template file yet";
    EnterText(frame->FindWindow(kBatchBuilderTemplatePathId), m_Templates.Path("missing.orp"));
    EXPECT_FALSE(GenerateEnabled(frame));
    // Spaces around the path must not count, although the check just before refused a file that
    // does not exist.
    EnterText(frame->FindWindow(kBatchBuilderTemplatePathId), " " + m_Templates.Path("a.orp") + " ");
    EXPECT_TRUE(GenerateEnabled(frame));
    EnterText(frame->FindWindow(kBatchBuilderListNameId), "   ");
    EXPECT_FALSE(GenerateEnabled(frame)) << "a name of spaces";
    EnterText(frame->FindWindow(kBatchBuilderListNameId), "x");
    EXPECT_TRUE(GenerateEnabled(frame));
    // With the current project offered, index 2 is the template a: 0 is the empty project, 1 the
    // current one, 3 the other file.
    Select(frame, 2);
    EXPECT_FALSE(pathLabel->IsShown());
    // Removing the proposal straight from the model, not through the list, must reach the button
    // as well.
    frame->GetBuilder().GetProjects().Remove(0, 1);
    EXPECT_FALSE(GenerateEnabled(frame)) << "no proposals left";
}

TEST_F(BatchBuilderFrameTest, TheBatchListNameIsRelativeInsideTheListFolder)
{
    BatchBuilderFrame* frame = Open(false);
    const std::string folder = m_Lists.Native();
    struct Case
    {
        std::string chosen;
        std::string name;
        std::string path;
    };
    // Inside the list folder the name is shortened to the relative part, subfolder included;
    // outside it the full path stays. A name without extension gets one, in the name shown and in
    // the path.
    const Case cases[] = {
        {folder + "/a.orxbatch", "a.orxbatch", folder + "/a.orxbatch"},
        {folder + "/sub/a.orxbatch", "sub/a.orxbatch", folder + "/sub/a.orxbatch"},
        {"/elsewhere/a.orxbatch", "/elsewhere/a.orxbatch", "/elsewhere/a.orxbatch"},
        {folder + "/b", "b.orxbatch", folder + "/b.orxbatch"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        // A new presenter for each case, so its record holds exactly the one request of this
        // click.
        ChooserPresenter presenter;
        presenter.Choose({wxString::FromUTF8(c.chosen)}, m_Lists.Path());
        ClickButton(*frame, kBatchBuilderBrowseListId);
        EXPECT_EQ(Utf8(frame->GetData().batchListName), c.name);
        EXPECT_EQ(Utf8(frame->GetBatchListPath()), c.path);
        ASSERT_EQ(presenter.requests.size(), 1u);
        EXPECT_EQ(Utf8(presenter.requests[0].title), "保存批量列表");
    }
    // Typed names go through the same path rule: a foreign extension is replaced, so x.txt and x
    // lead to the same file.
    for (const auto& [typed, path] : std::vector<std::pair<const char*, std::string>>{
             {"x", folder + "/x.orxbatch"}, {"x.txt", folder + "/x.orxbatch"}, {"y.orxbatch", folder + "/y.orxbatch"}})
    {
        EnterText(frame->FindWindow(kBatchBuilderListNameId), typed);
        EXPECT_EQ(Utf8(frame->GetBatchListPath()), path) << typed;
    }
    // Nothing was scripted for this presenter, so the chooser ends as cancelled and the click
    // throws TvkAbort. The name typed last has to survive.
    ChooserPresenter cancelling;
    EXPECT_THROW(ClickButton(*frame, kBatchBuilderBrowseListId), TvkAbort);
    EXPECT_EQ(Utf8(frame->GetData().batchListName), "y.orxbatch") << "Cancel changes nothing";
}

TEST_F(BatchBuilderFrameTest, GeneratingWritesProjectsAndTheListThenHandsItOver)
{
    WriteTemplate("a.orp", 33);
    WriteTemplate("b.orp", 44);
    BatchBuilderFrame* frame = Open(false);
    // Both answers run in one window, so the second round also shows that a finished generation
    // leaves it ready for new proposals.
    for (const int answer : {wxID_OK, wxID_CANCEL})
    {
        SCOPED_TRACE(answer);
        frame->GetList()->NewProject({Shot(100), Shot(101), Shot(102), Shot(103)});
        frame->GetList()->NewProject({Shot(100), Shot(101)});
        // Without the current project in the choice, index 1 is the template a, whose feather
        // width is 33. The width 44 would mean that b was taken.
        Select(frame, 1);
        EnterText(frame->FindWindow(kBatchBuilderListNameId), answer == wxID_OK ? "sub/first" : "second");
        std::filesystem::create_directories(m_Lists.Native("sub"));
        // Read before generating, because a successful run clears the name from which the path is
        // made.
        const wxString listPath = frame->GetBatchListPath();
        EXPECT_TRUE(GenerateEnabled(frame));
        ChooserPresenter presenter;
        presenter.replies.push_back({answer});
        m_Sent.clear();
        frame->Generate();
        ASSERT_EQ(presenter.questions.size(), 1u);
        EXPECT_EQ(Utf8(presenter.questions[0].message),
                  "是否要立即发送生成的批量列表到批量拼接器? 如果批量拼接器当前已激活，这将替换任务列表。");

        // The names are taken from the window and not assumed: both proposals begin with shot 100,
        // and in the second round the files of the first are still there.
        const std::vector<wxString> files = frame->GetGeneratedFiles();
        ASSERT_EQ(files.size(), 2u);
        // The proposals hold four and two images, so the counts also prove that the files keep the
        // order of the proposals.
        const std::vector<int> counts = {4, 2};
        for (std::size_t i = 0; i < files.size(); ++i)
        {
            TorxProject project(false);
            ReadProjectFile(ReadTextFileLines(files[i]), kProjectFile, project, true, false, files[i]);
            ASSERT_EQ(project.GetImageCount(), counts[i]) << files[i];
            EXPECT_EQ(project.images[0]->fileName.Get(), Shot(100));
            EXPECT_EQ(project.images[1]->fileName.Get(), Shot(101));
            EXPECT_EQ(project.outputSettings.featherWidth, 33) << "a.orp's settings";
        }
        const TorxBatchJobs jobs = ReadBatchList(listPath);
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(jobs[0]->fileName, files[0]);
        EXPECT_EQ(jobs[1]->fileName, files[1]);
        // The list is checked as well-formed XML when the tool is installed; without it the test
        // goes on.
        if (!oracle::FindOnPath("xmllint").empty())
        {
            EXPECT_EQ(oracle::Execute({oracle::FindOnPath("xmllint"), "--noout", listPath.utf8_string()}).exitCode, 0);
        }
        if (answer == wxID_OK)
        {
            // Accepting sends one command line with the list's path in it; declining sends none.
            // The list itself was written and read back above in both cases.
            ASSERT_EQ(m_Sent.size(), 1u);
            EXPECT_TRUE(m_Sent[0].StartsWith("-batch")) << m_Sent[0];
            EXPECT_NE(m_Sent[0].Find(listPath), wxNOT_FOUND) << m_Sent[0];
        }
        else
        {
            EXPECT_TRUE(m_Sent.empty());
        }
        // Either answer ends the run: proposals and name are cleared whether or not the list was
        // handed over.
        EXPECT_EQ(frame->GetBuilder().GetProjects().NumElements(), 0);
        EXPECT_EQ(frame->GetData().batchListName, "");
        EXPECT_FALSE(GenerateEnabled(frame));
    }
}

TEST_F(BatchBuilderFrameTest, DetectionProposesTheGroupsOfTheTree)
{
    if (!ToolExists("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    // A with the four shots; B with the first two and the third taken an hour later.
    TemporaryFolder tree;
    for (const char* folder : {"A", "B"})
        std::filesystem::create_directory(tree.Native(folder));
    for (int number = 100; number < 104; ++number)
        std::filesystem::copy_file(Shot(number).utf8_string(), tree.Native("A/IMG_" + std::to_string(number) + ".jpg"));
    for (int number = 100; number < 103; ++number)
        std::filesystem::copy_file(Shot(number).utf8_string(), tree.Native("B/IMG_" + std::to_string(number) + ".jpg"));
    // Moves the capture time of the third shot in B by one hour, so that grouping by time splits
    // it from the other two.
    ASSERT_EQ(RunTool({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal+=1:0:0", tree.Native("B/IMG_102.jpg")}),
              0);

    // The program's start installs the probe that reads the shots' camera data.
    const TorxImageInfoFunction previousProbe = SetImageInfoFunction(nullptr);
    InstallImageInfoProbe();
    BatchBuilderFrame* frame = Open(false);
    // The settings dialog blocks the call that opens it, so what is to be done in it has to be
    // scripted beforehand.
    ModalScript script;
    script.Add([&](wxDialog& dialog) {
        auto* choice = static_cast<wxChoice*>(dialog.FindWindow(kDetectModeId));
        choice->SetSelection(2);
        wxCommandEvent event(wxEVT_CHOICE, kDetectModeId);
        event.SetEventObject(choice);
        event.SetInt(2);
        choice->GetEventHandler()->ProcessEvent(event);
        EnterText(dialog.FindWindow(kDetectSourceFolderId), tree.Path());
        // At two images per project the late shot in B stands alone and is not proposed. That is
        // why B is expected with two files.
        EnterText(dialog.FindWindow(kDetectImagesId), "2");
        ClickButton(dialog, kDetectOkId);
    });
    frame->OnListRequest(1, -1);
    EXPECT_EQ(script.Started(), 1);
    // The job may already be over at this point on a fast machine, so either state is accepted.
    EXPECT_TRUE(frame->GetList()->IsDetecting() || !frame->GetBuilder().IsRunning());
    PumpUntil([frame] { return !frame->GetBuilder().IsRunning(); }, "the detection's end");
    EXPECT_FALSE(frame->GetList()->IsDetecting());
    TorxBatchBuilderProjects& projects = frame->GetBuilder().GetProjects();
    ASSERT_EQ(projects.NumElements(), 2);
    std::vector<wxString> a;
    for (int number = 100; number < 104; ++number)
        a.push_back(tree.Path("A/IMG_" + std::to_string(number) + ".jpg"));
    EXPECT_EQ(projects.Get(0)->Files(), a);
    EXPECT_EQ(projects.Get(1)->Files(), (std::vector<wxString>{tree.Path("B/IMG_100.jpg"), tree.Path("B/IMG_101.jpg")}));
    // Thumbnails arrive after the detection, one by one. The row, its bitmap list and the first
    // bitmap are each tested, since none of them needs to be there yet.
    PumpUntil(
        [frame] {
            const TorxBatchBuilderRowLayout* row = frame->GetList()->GetRowLayout(0);
            return row && !row->bitmaps.empty() && row->bitmaps[0].IsOk();
        },
        "the first thumbnail");
    ClickButton(*frame, kBatchBuilderCloseId);
    PumpPending();
    // The grouping settings reach the configuration when the window closes, so they are read only
    // after the pending events have run.
    EXPECT_EQ(m_Unit->GetConfig().GetValue("BatchFinder/Mode").AsInt(), 2);
    EXPECT_EQ(m_Unit->GetConfig().GetValue("BatchFinder/SourceFolder").ToString(), tree.Path());
    // An assertion that leaves the test earlier skips this line; TearDown puts back its own saved
    // probe in any case.
    SetImageInfoFunction(previousProbe);
}

TEST_F(BatchBuilderFrameTest, AddedImagesComeSortedFromTheImageChooser)
{
    BatchBuilderFrame* frame = Open(false);
    TorxBatchBuilderProjectSmartListCtrl* list = frame->GetList();
    ChooserPresenter presenter;
    // Chosen as 101, 100 and expected as 100, 101: the order of the chooser must not become the
    // order of the project.
    presenter.Choose({Shot(101), Shot(100)}, m_Shots.Path());
    // With no proposals row 0 is the extra row at the end, so the images make a project. The same
    // call further down meets that project in row 0 and adds to it.
    list->SetFocusedItem(0, false);
    frame->OnListRequest(0, 0);
    TorxBatchBuilderProjects& projects = frame->GetBuilder().GetProjects();
    ASSERT_EQ(projects.NumElements(), 1) << "the extra row makes a new project";
    EXPECT_EQ(projects.Get(0)->Files(), (std::vector<wxString>{Shot(100), Shot(101)}));

    presenter.Choose({Shot(103)}, m_Shots.Path());
    list->SetFocusedItem(0, false);
    frame->OnListRequest(0, 0);
    EXPECT_EQ(projects.Get(0)->Files(), (std::vector<wxString>{Shot(100), Shot(101), Shot(103)}));
    ASSERT_EQ(presenter.requests.size(), 2u);
    EXPECT_EQ(Utf8(presenter.requests[0].title), "添加图像");
    EXPECT_EQ(presenter.requests[1].folder, m_Shots.Path() + "/") << "the project's own folder";

    // Both scripted choices are used up, so this chooser ends as cancelled, and the project must
    // keep its three images.
    EXPECT_THROW(frame->OnListRequest(0, 0), TvkAbort);
    EXPECT_EQ(projects.Get(0)->Count(), 3);
}

TEST_F(BatchBuilderFrameTest, Picture)
{
    BatchBuilderFrame* frame = Open(true);
    std::vector<wxString> ten;
    // The four shots repeat to make ten images, enough for the row to be squeezed and show its
    // count cell if the window is not wide enough.
    for (int i = 0; i < 10; ++i)
        ten.push_back(Shot(100 + i % 4));
    frame->GetList()->NewProject(ten);
    frame->GetList()->NewProject({Shot(100), Shot(101)});
    frame->GetList()->NewProject({Shot(102), Shot(103)});
    frame->GetList()->SetFocusedItem(0, false);
    frame->GetList()->ScrollTo(0, false);
    // The rows grow and the cells move on the real clock, each movement bounded.
    PumpUntil(
        [frame] {
            return frame->GetList()->GetAnimator().GetGroupCount() == 0 &&
                   frame->GetList()->GetThumbnailAnimator().GetGroupCount() == 0;
        },
        "the rows in place");
    EXPECT_TRUE(GenerateEnabled(frame));
    TAKE_SCREENSHOT(frame, "batchbuilder_proposals");
}

TEST_F(BatchBuilderFrameTest, NewEmptyProjectsCarryTheModelsDefaults)
{
    // Without a default project file the empty template has to fall back on the model's own
    // values. Removing a file that does not exist is no error.
    std::filesystem::remove(GetDefaultProjectPath().utf8_string());
    BatchBuilderFrame* frame = Open(false);
    frame->GetList()->NewProject({Shot(102)});
    ChooserPresenter presenter;
    frame->Generate();
    ASSERT_EQ(frame->GetGeneratedFiles().size(), 1u);
    TorxProject written(false);
    const wxString file = frame->GetGeneratedFiles()[0];
    ReadProjectFile(ReadTextFileLines(file), kProjectFile, written, true, false, file);
    // Compared with a newly made project and not with a number, so a changed default needs no
    // change here.
    EXPECT_EQ(written.outputSettings.featherWidth, TorxProject(false).outputSettings.featherWidth);
    EXPECT_EQ(written.GetImageCount(), 1);
}

TEST_F(BatchBuilderFrameTest, FailuresKeepTheProposalsAndSendNothing)
{
    WriteTemplate("a.orp", 33);
    BatchBuilderFrame* frame = Open(false);
    frame->GetList()->NewProject({Shot(100), Shot(101)});
    Select(frame, frame->GetOtherIndex());
    EnterText(frame->FindWindow(kBatchBuilderTemplatePathId), m_Templates.Path("a.orp"));
    // Gone between choosing and generating: it cannot be read (as root too).
    std::filesystem::rename(m_Templates.Native("a.orp"), m_Templates.Native("moved.orp"));
    ChooserPresenter presenter;
    // The error names the template, and the checks after it show that no list was written and the
    // proposal is still there.
    EXPECT_EQ(MessageOf([&] { frame->Generate(); }),
              Utf8(wxString::Format(U("未能打开文件 %s 对于读取"), m_Templates.Path("a.orp"))));
    EXPECT_FALSE(wxFileExists(frame->GetBatchListPath()));
    EXPECT_EQ(frame->GetBuilder().GetProjects().NumElements(), 1);

    EnterText(frame->FindWindow(kBatchBuilderTemplatePathId), m_Templates.Path("moved.orp"));
    // A file where the list's folder should be: the list cannot be written (as root too).
    WriteBytes(m_Lists.Native("blocked"), "x");
    EnterText(frame->FindWindow(kBatchBuilderListNameId), "blocked/list");
    const std::string message = MessageOf([&] { frame->Generate(); });
    // Only the beginning is compared, because more text may follow, such as the system's reason.
    EXPECT_EQ(message.rfind(Utf8(wxString::Format(U("不能打开文件 %s 写入"), m_Lists.Path("blocked/list.orxbatch"))), 0),
              0u)
        << message;
    // Covers both failed runs: neither the question about handing over nor a command line may come
    // from them.
    EXPECT_TRUE(m_Sent.empty());
    EXPECT_TRUE(presenter.questions.empty()) << "nothing offered";
    EXPECT_EQ(frame->GetBuilder().GetProjects().NumElements(), 1);
    EXPECT_EQ(Utf8(frame->GetData().batchListName), "blocked/list");
    // The projects written for the list are taken back, as a cancel does: the next run writes
    // them under the same names, not as numbered copies.
    EXPECT_FALSE(std::filesystem::exists(m_Shots.Native("IMG_100 Panorama.orp")));
    EXPECT_TRUE(frame->GetGeneratedFiles().empty());
    // The same window then generates under a usable name. The expected file name without a number
    // shows that the failed run left nothing in its way.
    EnterText(frame->FindWindow(kBatchBuilderListNameId), "list");
    frame->Generate();
    EXPECT_EQ(frame->GetGeneratedFiles(), (std::vector<wxString>{m_Shots.Path("IMG_100 Panorama.orp")}));
}

TEST_F(BatchBuilderFrameTest, ACancelledGenerationTakesItsFilesBackAndTheNextWritesNoNumberedCopies)
{
    std::filesystem::remove(GetDefaultProjectPath().utf8_string());
    // No camera data in the second proposal's file: the camera dialog comes, and is cancelled.
    WriteBytes(m_Shots.Native("notes.jpg"), "no image");
    // Taken after notes.jpg was written, so the set holds the shots and this file and can be
    // compared with the folder after the cancel.
    const std::set<std::string> shots = m_Shots.Names();
    BatchBuilderFrame* frame = Open(false);
    frame->GetList()->NewProject({Shot(100), Shot(101)});
    frame->GetList()->NewProject({m_Shots.Path("notes.jpg")});
    // The first proposal is written before the cancel and has to be taken back; this one comes
    // after the cancelled camera dialog and is never reached.
    frame->GetList()->NewProject({Shot(102), Shot(103)});
    const wxString listPath = frame->GetBatchListPath();
    {
        // The block ends this presenter before the next one is made for the second run.
        ChooserPresenter presenter;
        EXPECT_THROW(frame->Generate(), TvkAbort);
    }
    EXPECT_EQ(m_Shots.Names(), shots) << "no project file left behind";
    EXPECT_TRUE(frame->GetGeneratedFiles().empty());
    EXPECT_FALSE(wxFileExists(listPath));
    EXPECT_EQ(frame->GetBuilder().GetProjects().NumElements(), 3) << "the proposals stay";

    // Drops the proposal that brings up the camera dialog, so the second run can finish with the
    // two others.
    frame->GetBuilder().GetProjects().Remove(1, 1);
    ChooserPresenter presenter;
    frame->Generate();
    std::set<std::string> expected = shots;
    expected.insert({"IMG_100 Panorama.orp", "IMG_102 Panorama.orp"});
    EXPECT_EQ(m_Shots.Names(), expected) << "the same names again, no numbered copies";
    const TorxBatchJobs jobs = ReadBatchList(listPath);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0]->fileName, m_Shots.Path("IMG_100 Panorama.orp"));
    EXPECT_EQ(jobs[1]->fileName, m_Shots.Path("IMG_102 Panorama.orp"));
}

// The run takes back only what it wrote: an entry already under a project's name, whatever
// it is, was there before and stays, with what it points to.
TEST_F(BatchBuilderFrameTest, ACancelledGenerationLeavesAFileItDidNotWrite)
{
    // What stands under the project's name before the run. The dangling link is a case of its own
    // because a plain test for existence follows links and would call the name free.
    enum class Kind
    {
        File,
        LinkToAFile,
        DanglingLink
    };
    WriteBytes(m_Shots.Native("notes.jpg"), "no image");
    TemporaryFolder elsewhere;
    const std::string target = elsewhere.Native("kept.orp");
    const std::string taken = m_Shots.Native("IMG_100 Panorama.orp");
    for (const Kind kind : {Kind::File, Kind::LinkToAFile, Kind::DanglingLink})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // Clears the entry left by the round before. Removing a link leaves its target, so the
        // target is removed separately.
        std::filesystem::remove(taken);
        std::filesystem::remove(target);
        if (kind == Kind::File)
            WriteBytes(taken, "the photographer's own project");
        else
            std::filesystem::create_symlink(target, taken);
        // The dangling link gets no target: a file that turns up there later was written through
        // the link.
        if (kind == Kind::LinkToAFile)
            WriteBytes(target, "the photographer's own project");
        // Includes the entry under the taken name but not the numbered copy that the first
        // proposal will get, so equality afterwards means the copy is gone and the entry is not.
        const std::set<std::string> before = m_Shots.Names();
        BatchBuilderFrame* frame = Open(false);
        frame->GetList()->NewProject({Shot(100), Shot(101)});
        frame->GetList()->NewProject({m_Shots.Path("notes.jpg")});
        {
            ChooserPresenter presenter;
            EXPECT_THROW(frame->Generate(), TvkAbort);
        }
        EXPECT_EQ(m_Shots.Names(), before) << "the run's numbered copy gone, the entry there before kept";
        // The entry must also have kept its kind: a link replaced by a plain file of the same name
        // would pass the comparison of names.
        EXPECT_EQ(std::filesystem::is_symlink(taken), kind != Kind::File);
        // For the dangling link the target must still be missing, which reads as empty.
        EXPECT_EQ(ReadBytes(kind == Kind::File ? taken : target),
                  kind == Kind::DanglingLink ? "" : "the photographer's own project")
            << "nothing written through a link either";
        // The cancelled proposals stay in the window, so the next round has to begin with a new
        // one.
        CloseFrame();
    }
}

// Runs a step of the test when the camera dialog comes, then cancels it.
class CameraDialogHookPresenter : public ChooserPresenter
{
public:
    // The step runs while the generation waits for the dialog, with the projects before it already
    // written. Returning false is the cancel. onCameraDialog must be set, as it is called without
    // a check.
    bool ShowExifDialog(wxWindow*, double, double&, double&, double&, bool&, int, double, int, const wxString&,
                        const wxString&) override
    {
        onCameraDialog();
        return false;
    }
    std::function<void()> onCameraDialog;
};

// Another program puts its own file in place of a project the run wrote, before the run is
// cancelled: the run takes back only the file it wrote, so the other program's file stays.
TEST_F(BatchBuilderFrameTest, ACancelledGenerationLeavesAFileThatReplacedOneItWrote)
{
    WriteBytes(m_Shots.Native("notes.jpg"), "no image");
    const std::string written = m_Shots.Native("IMG_100 Panorama.orp");
    BatchBuilderFrame* frame = Open(false);
    frame->GetList()->NewProject({Shot(100), Shot(101)});
    frame->GetList()->NewProject({m_Shots.Path("notes.jpg")});
    CameraDialogHookPresenter presenter;
    presenter.onCameraDialog = [&] {
        // A failed assertion here leaves only the lambda, not the test; the run is then cancelled
        // all the same.
        ASSERT_TRUE(std::filesystem::exists(written)) << "the first project is written";
        // As an editor saves: a new file renamed over the name.
        WriteBytes(m_Shots.Native("replacement"), "another program's project");
        // The rename puts another file under the name, not other contents into the file that the
        // run wrote. Telling the two apart takes more than the name.
        std::filesystem::rename(m_Shots.Native("replacement"), written);
    };
    // The second proposal has no camera data, so its dialog comes after the first project is on
    // disk. There the hook swaps the file and cancels.
    EXPECT_THROW(frame->Generate(), TvkAbort);
    EXPECT_EQ(ReadBytes(written), "another program's project");
    EXPECT_TRUE(frame->GetGeneratedFiles().empty());
}

// A scanned or chosen image whose name a project file cannot hold is refused by its name; the
// other images stay proposed, and their project is generated.
TEST_F(BatchBuilderFrameTest, AnImageWhoseNameHoldsAQuoteIsRefusedByNameAndTheRestKept)
{
    TemporaryFolder tree;
    std::filesystem::create_directory(tree.Native("A"));
    // The quoted name stands between two usable ones, so a scan that stopped at it would lose
    // IMG_102.jpg.
    const std::string quoted = "A/IMG_\"101\".jpg";
    for (const std::string& name : {std::string("A/IMG_100.jpg"), quoted, std::string("A/IMG_102.jpg")})
        std::filesystem::copy_file(Shot(100).utf8_string(), tree.Native(name));
    const std::string refusal = "无效值: " + tree.Native(quoted);
    BatchBuilderFrame* frame = Open(false);
    TorxBatchBuilderProjects& projects = frame->GetBuilder().GetProjects();
    // Made before the detection starts, because the refusal of a scanned image arrives as a
    // message while events are pumped.
    ChooserPresenter presenter;
    TorxBatchFinderSettings& settings = frame->GetBuilder().GetSettings();
    settings.mode = 0;
    settings.sourceFolder = tree.Path();
    frame->GetBuilder().Start();
    PumpUntil([frame] { return !frame->GetBuilder().IsRunning(); }, "the detection's end");
    ASSERT_EQ(projects.NumElements(), 1);
    EXPECT_EQ(projects.Get(0)->Files(), (std::vector<wxString>{tree.Path("A/IMG_100.jpg"), tree.Path("A/IMG_102.jpg")}));
    ASSERT_EQ(presenter.questions.size(), 1u);
    EXPECT_EQ(Utf8(presenter.questions[0].message), refusal);

    presenter.Choose({tree.Path(quoted), Shot(101)}, tree.Path("A"));
    frame->GetList()->SetFocusedItem(0, false);
    // Images chosen by hand are refused by an exception instead, with the same text. The good
    // image chosen along with it is added before the exception leaves the call.
    EXPECT_EQ(MessageOf([&] { frame->OnListRequest(0, 0); }), refusal);
    EXPECT_EQ(projects.Get(0)->Files(),
              (std::vector<wxString>{tree.Path("A/IMG_100.jpg"), tree.Path("A/IMG_102.jpg"), Shot(101)}));

    // Drops the refusal kept from the scan before generating asks its own question.
    presenter.questions.clear();
    frame->Generate();
    ASSERT_EQ(frame->GetGeneratedFiles().size(), 1u);
    // The project is named after its first image and lies beside it.
    EXPECT_TRUE(std::filesystem::exists(tree.Native("A/IMG_100 Panorama.orp")));
}

TEST_F(BatchBuilderFrameTest, ABatchListOfTheSameNameIsReplacedOnlyWithTheUsersOk)
{
    BatchBuilderFrame* frame = Open(false);
    // A second window opened in the same minute proposes this name again; the test gives it
    // the name itself, whatever the clock does meanwhile.
    const wxString name = frame->GetData().batchListName;
    const wxString listPath = frame->GetBatchListPath();
    frame->GetList()->NewProject({Shot(100), Shot(101)});
    {
        ChooserPresenter presenter;
        frame->Generate();
        // No file of that name existed, so nothing was asked about replacing one.
        EXPECT_EQ(presenter.questions.size(), 1u) << "only the hand-over question";
    }
    CloseFrame();
    // The bytes are kept for comparison after the refused overwrite; the check below makes sure
    // that an empty file is not compared with itself.
    const std::string firstList = ReadBytes(listPath.utf8_string());
    ASSERT_FALSE(firstList.empty());

    frame = Open(false);
    // Both windows now have the same name and therefore the same list path.
    frame->GetData().SetString(&frame->GetData().batchListName, name);
    frame->GetList()->NewProject({Shot(102), Shot(103)});
    const std::string question =
        Utf8(wxString::Format(U("输出文件 %s 已经存在。你是否要覆写它?"), listPath));
    {
        ChooserPresenter presenter;
        // The overwrite question comes first. Cancelling it stops the run before a project is
        // written, so shot 102 must have no project file and the proposal must remain.
        presenter.replies.push_back({wxID_CANCEL});
        EXPECT_THROW(frame->Generate(), TvkAbort);
        ASSERT_EQ(presenter.questions.size(), 1u);
        EXPECT_EQ(Utf8(presenter.questions[0].message), question);
        EXPECT_EQ(presenter.questions[0].icon, wxICON_WARNING);
    }
    EXPECT_EQ(ReadBytes(listPath.utf8_string()), firstList) << "the first window's list stays";
    EXPECT_FALSE(wxFileExists(m_Shots.Path("IMG_102 Panorama.orp"))) << "nothing written before the answer";
    EXPECT_EQ(frame->GetBuilder().GetProjects().NumElements(), 1);

    ChooserPresenter presenter;
    // One reply is scripted for two questions: it answers the overwrite, and the hand-over gets
    // the presenter's own answer.
    presenter.replies.push_back({wxID_OK});
    frame->Generate();
    ASSERT_EQ(presenter.questions.size(), 2u) << "the replacement, then the hand-over";
    EXPECT_EQ(Utf8(presenter.questions[0].message), question);
    const TorxBatchJobs jobs = ReadBatchList(listPath);
    // One job, not two: the old list was replaced, not extended.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->fileName, m_Shots.Path("IMG_102 Panorama.orp"));
}

// A probe that holds the detection job inside its first call until the test lets it go.
struct HeldProbe
{
    // The lock guards the two flags that the waiting depends on. returned is atomic because the
    // test reads it without the lock.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool entered = false;
    static inline bool released = false;
    static inline std::atomic<bool> returned = false;

    // Every shot is dated alike, so that grouping by time makes one project of a folder.
    static bool Probe(const wxString&, int*, int*, int*, bool, TorxImageMetadata* metadata)
    {
        std::unique_lock hold(lock);
        // Only the first call is held. Later ones pass, also while it waits, since the wait gives
        // up the lock: a call from the GUI thread during generating does not block.
        if (!entered)
        {
            entered = true;
            changed.notify_all();
            // The condition is tested before sleeping, so a Release that came earlier is not
            // missed, and a wake-up without a Release goes back to waiting.
            changed.wait(hold, [] { return released; });
            returned = true;
        }
        // The metadata pointer may be null. The time is filled in although the result is false.
        if (metadata)
            metadata->captureTime = 0;
        return false;
    }
    static void Release()
    {
        // Can be called more than once: the flag stays set until Reset, so the release at the end
        // of a test does no harm after one in its middle.
        std::scoped_lock hold(lock);
        released = true;
        changed.notify_all();
    }
    static void Reset()
    {
        // Must run while no job is inside the probe, or the flags of the running test would be
        // cleared under it.
        std::scoped_lock hold(lock);
        entered = false;
        released = false;
        returned = false;
    }
    static bool Entered()
    {
        std::scoped_lock hold(lock);
        return entered;
    }
};

// Installs the held probe for a test; a test that ends early lets the job go, so that closing
// the window does not wait for ever.
class HeldProbeScope
{
public:
    HeldProbeScope()
    {
        // The flags of an earlier test are cleared before the probe can be called, or its first
        // call would pass without being held.
        HeldProbe::Reset();
        m_Previous = SetImageInfoFunction(&HeldProbe::Probe);
    }
    ~HeldProbeScope()
    {
        // Runs at the end of the test body, before TearDown closes a window that is still open.
        // The job has to be free by then, because closing waits for it.
        HeldProbe::Release();
        SetImageInfoFunction(m_Previous);
    }
    // A copy would release the job and put the old probe back at the end of its own life, in the
    // middle of the test.
    HeldProbeScope(const HeldProbeScope&) = delete;
    HeldProbeScope& operator=(const HeldProbeScope&) = delete;

private:
    TorxImageInfoFunction m_Previous = nullptr;
};

TEST_F(BatchBuilderFrameTest, ClosingDuringAHeldDetectionWaitsForTheJob)
{
    const HeldProbeScope held;
    BatchBuilderFrame* frame = Open(false);
    TorxBatchFinderSettings& settings = frame->GetBuilder().GetSettings();
    settings.mode = 2;
    settings.sourceFolder = m_Shots.Path();
    settings.numImagesPerProject = 2;
    settings.secondsBetweenShots = 55;
    frame->GetBuilder().Start();
    // From here on the job is known to be inside the probe, so closing meets a running detection
    // and not one that is over or not yet begun.
    PumpUntil(&HeldProbe::Entered, "the job held in the probe");
    ASSERT_TRUE(HeldProbe::Entered());
    EXPECT_TRUE(frame->GetList()->IsDetecting());

    // Close blocks the GUI thread until the job ends, so another thread must let the job go. The
    // flag holds it back until the close is about to begin.
    std::atomic<bool> closing = false;
    // Started after the last assertion that can leave the test: a thread still joinable at its
    // destruction would end the program.
    std::thread releaser([&closing] {
        closing.wait(false);
        HeldProbe::Release();
    });
    closing = true;
    closing.notify_all();
    frame->Close();
    // Read before the releaser is joined: a close that did not wait returns while the job runs.
    const bool jobEnded = HeldProbe::returned;
    releaser.join();
    EXPECT_TRUE(jobEnded) << "the window went before the job ended";
    EXPECT_EQ(GetBatchBuilderFrame(), nullptr);
    // Late reports of the stopped job find no window and change nothing.
    PumpPending();
    // The settings are stored although the window was closed in the middle of a detection.
    EXPECT_EQ(m_Unit->GetConfig().GetValue("BatchFinder/SecondsBetweenShots").AsInt(), 55);
    EXPECT_EQ(m_Unit->GetConfig().GetValue("BatchFinder/SourceFolder").ToString(), m_Shots.Path());
}

// Runs a step of the test when the question after generating comes, then answers as scripted.
class QuestionHookPresenter : public ChooserPresenter
{
public:
    // The step runs before the answer is given, while the caller waits inside the question. An
    // unset step is passed over.
    int Present(const wxString& message, int icon, bool html, const std::vector<TbqMessageButton>& buttons) override
    {
        if (onQuestion)
            onQuestion();
        return ChooserPresenter::Present(message, icon, html, buttons);
    }
    std::function<void()> onQuestion;
};

TEST_F(BatchBuilderFrameTest, ProposalsFoundWhileGeneratingStay)
{
    TemporaryFolder tree;
    for (int number : {102, 103})
        std::filesystem::copy_file(Shot(number).utf8_string(), tree.Native("IMG_" + std::to_string(number) + ".jpg"));
    // Declared before the window is opened, so that the detection started below cannot reach the
    // real probe.
    const HeldProbeScope held;
    BatchBuilderFrame* frame = Open(false);
    TorxBatchBuilderProjects& projects = frame->GetBuilder().GetProjects();
    // This proposal is the one that is generated. The detection is held, so its own proposal
    // cannot be in the model yet when Generate begins.
    frame->GetList()->NewProject({Shot(100), Shot(101)});
    TorxBatchFinderSettings& settings = frame->GetBuilder().GetSettings();
    settings.mode = 2;
    settings.sourceFolder = tree.Path();
    settings.numImagesPerProject = 2;
    frame->GetBuilder().Start();
    PumpUntil(&HeldProbe::Entered, "the job held in the probe");

    // The detection delivers its proposal after the projects were generated, before the answer.
    QuestionHookPresenter presenter;
    // Releases the job and pumps events inside the question until the second proposal has arrived.
    // Generate therefore returns to a model that is larger than the one it wrote.
    presenter.onQuestion = [&projects] {
        HeldProbe::Release();
        PumpUntil([&projects] { return projects.NumElements() == 2; }, "the proposal found while generating");
    };
    frame->Generate();
    EXPECT_EQ(presenter.questions.size(), 1u);
    // One file for the first proposal; the one that came during the question was not generated.
    EXPECT_EQ(frame->GetGeneratedFiles().size(), 1u);
    EXPECT_TRUE(m_Sent.empty());
    EXPECT_TRUE(frame->GetData().batchListName.empty());
    // Clearing the whole model after generating would lose the late proposal, which never became a
    // file.
    ASSERT_EQ(projects.NumElements(), 1) << "the generated proposal goes, the new one stays";
    EXPECT_EQ(projects.Get(0)->Files(), (std::vector<wxString>{tree.Path("IMG_102.jpg"), tree.Path("IMG_103.jpg")}));
    // The window must not be left to TearDown with the job still running, and the probe goes at
    // the end of this body.
    PumpUntil([frame] { return !frame->GetBuilder().IsRunning(); }, "the detection's end");
}

TEST_F(BatchBuilderFrameTest, ClosingStoresTheGroupingSettings)
{
    BatchBuilderFrame* frame = Open(false);
    // Written to the settings in memory; that alone does not reach the configuration, the close
    // below does.
    frame->GetBuilder().GetSettings().secondsBetweenShots = 77;
    frame->GetList()->NewProject({Shot(100)});
    ClickButton(*frame, kBatchBuilderCloseId);
    PumpPending();
    EXPECT_EQ(GetBatchBuilderFrame(), nullptr);
    EXPECT_EQ(m_Unit->GetConfig().GetValue("BatchFinder/SecondsBetweenShots").AsInt(), 77);
    EXPECT_TRUE(m_Unit->GetConfig().HasValue("FormPos/BatchBuilder/Width"));
    // The new window reads the grouping settings back, while the proposal made before the close is
    // not kept.
    BatchBuilderFrame* again = Open(false);
    EXPECT_EQ(again->GetBuilder().GetProjects().NumElements(), 0) << "a new window starts empty";
    EXPECT_EQ(again->GetBuilder().GetSettings().secondsBetweenShots, 77);
}
}
