// The data unit's checks of the source images as a whole: relocating missing files with the
// user's folders, opening a project whose files moved, and linking bracketed exposure sets.
#include "ChooserPresenter.h"
#include "DataUnitTestSupport.h"
#include "RowATestSupport.h"
#include "TbqPaths.h"
#include "TorxImageFileProbe.h"
#include "TorxImageInfo.h"
#include "TorxProject.h"
#include "TvkException.h"

#include <optional>

namespace
{
// Checks how the data unit treats the source images together, with real image files in a temporary
// folder and a presenter whose queued replies stand for the user. The relocation tests use a
// project that names two files in a folder that does not exist, answer the questions in turn and
// compare where the images point afterwards. The bracket tests use nine images with repeating
// exposure times and compare links, undo label or settings. Replies are used in order, and an
// answer that is missing ends the search or cancels the dialog.
constexpr int kYes = wxID_YES;
constexpr int kNo = wxID_NO;

// The first is asked at the start, the second after a folder that held none of the missing files,
// the third after one that held some but not all. Question puts the name of the missing image in
// front.
const char kFirstQuestion[] = "一个或更多源图像未被找到。你要定位该图像在不同的文件夹吗?";
const char kNoneThere[] = "在给定的文件夹找不到图像。你要再试其它文件夹吗?";
const char kStillMissing[] = "仍有一个或更多图像错误。你要再试其它文件夹吗?";

// Nine images in three bracket sets of exposure values -2, 0, 2.
void AddBracketedImages(TorxProject& project)
{
    // Each time is a quarter of the one before, which is two stops. Taken with i % 3, they repeat
    // after every third image, so images 0, 3 and 6 each begin a set.
    const double times[] = {4, 1, 0.25};
    for (int i = 0; i < 9; ++i)
        project.AppendImage()->metadata.exposureTime = times[i % 3];
}
}

class SourceImagesTest : public DataUnitFixture
{
protected:
    // Setting the function returns the one in place until now; it is kept because the function is
    // shared by the whole process and the destructor has to put it back.
    SourceImagesTest() : m_PreviousProbe(SetImageInfoFunction(nullptr))
    {
        InstallImageInfoProbe();
        // IMG_100 now lies in b/, IMG_101 in c/; e/ holds none of them.
        for (const char* folder : {"b", "c", "e"})
            std::filesystem::create_directories(m_Folder.Native(folder));
        std::filesystem::copy_file(rowa::kRowA + "IMG_100.jpg", m_Folder.Native("b/IMG_100.jpg"));
        std::filesystem::copy_file(rowa::kRowA + "IMG_101.jpg", m_Folder.Native("c/IMG_101.jpg"));
        std::filesystem::copy_file(rowa::kRowA + "IMG_102.jpg", m_Folder.Native("c/IMG_102.jpg"));
        // Created only here, once the probe is installed and the files are in place.
        m_Unit = MakeDataUnit();
    }
    ~SourceImagesTest() override { SetImageInfoFunction(m_PreviousProbe); }

    // IMG_100 and IMG_101 in the folder gone/, which does not exist, and IMG_102 where it is.
    void FillProject(TorxProject& project)
    {
        // The last file exists, so it shows that a search leaves images alone that are not
        // missing.
        for (const std::string& path : {m_Folder.Native("gone/IMG_100.jpg"), m_Folder.Native("gone/IMG_101.jpg"),
                                       m_Folder.Native("c/IMG_102.jpg")})
        {
            TorxImage* image = project.AppendImage();
            image->fileName.Set(wxString::FromUTF8(path));
            image->width = 1200;
            image->height = 900;
        }
    }

    // Cuts the temporary folder and the separator after it from each path, leaving for example
    // "b/IMG_100.jpg". Every image must therefore lie below that folder.
    std::vector<std::string> Files(TorxProject& project)
    {
        std::vector<std::string> files;
        for (const auto& image : project.images)
            files.push_back(image->fileName.Get().utf8_string().substr(m_Folder.Native().size() + 1));
        return files;
    }

    // The message names the last missing image. That is IMG_101 in every case, because IMG_100
    // comes before it and is either missing too or found first.
    std::string Question(const char* question) const { return "未能加载图像: IMG_101.jpg\n\n" + std::string(question); }

    TorxImageInfoFunction m_PreviousProbe;
    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(SourceImagesTest, MissingFilesAreLookedForInTheFoldersTheUserNames)
{
    using Folder = std::optional<std::string>;
    // Replies answer the questions and folders the folder dialogs, both in order; nullopt is a
    // folder dialog that is cancelled.
    struct Case
    {
        const char* name;
        std::vector<int> replies;
        std::vector<Folder> folders;
        std::vector<const char*> questions;
        int folderDialogs;
        std::vector<std::string> files;
    };
    const std::vector<std::string> unchanged{"gone/IMG_100.jpg", "gone/IMG_101.jpg", "c/IMG_102.jpg"};
    // In the longest case e/ has neither file, which leads to the second question; b/ has IMG_100,
    // which leads to the third; c/ has IMG_101, and the search ends without asking again. That
    // makes three questions and three folder dialogs. The "b/" of the last case shows that a slash
    // at the end is not doubled in the new path.
    const Case cases[] = {
        {"No leaves them missing", {kNo}, {}, {kFirstQuestion}, 0, unchanged},
        {"nobody to answer leaves them missing", {}, {}, {kFirstQuestion}, 0, unchanged},
        {"the folder dialog cancelled", {kYes}, {std::nullopt}, {kFirstQuestion}, 1, unchanged},
        {"a folder with none of them, then No", {kYes, kNo}, {"e"}, {kFirstQuestion, kNoneThere}, 1, unchanged},
        {"one found, then the other",
         {kYes, kYes, kYes},
         {"e", "b", "c"},
         {kFirstQuestion, kNoneThere, kStillMissing},
         3,
         {"b/IMG_100.jpg", "c/IMG_101.jpg", "c/IMG_102.jpg"}},
        {"one found, then No", {kYes, kNo}, {"b/"}, {kFirstQuestion, kStillMissing}, 1,
         {"b/IMG_100.jpg", "gone/IMG_101.jpg", "c/IMG_102.jpg"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A project of its own, not that of the unit: the search works on the project it is given.
        TorxProject project(false);
        FillProject(project);
        ChooserPresenter presenter;
        for (int reply : c.replies)
            presenter.replies.push_back({reply});
        for (const Folder& folder : c.folders)
            presenter.folderAnswers.push_back(folder ? std::optional<wxString>(m_Folder.Path(*folder)) : std::nullopt);

        m_Unit->LocateSourceImages(project, false);

        // Asserted because the loop indexes both lists by the expected count.
        ASSERT_EQ(presenter.questions.size(), c.questions.size());
        for (std::size_t i = 0; i < c.questions.size(); ++i)
        {
            EXPECT_EQ(presenter.questions[i].message.utf8_string(), Question(c.questions[i])) << i;
            EXPECT_EQ(presenter.questions[i].icon, wxICON_QUESTION);
            EXPECT_EQ(presenter.questions[i].buttons.size(), 2u) << "Yes and No";
        }
        ASSERT_EQ(presenter.folderRequests.size(), static_cast<std::size_t>(c.folderDialogs));
        // Only the first dialog is compared.
        if (c.folderDialogs > 0)
        {
            TbqFolderDialogRequest expected;
            expected.prompt = U("探索错误图像在以下文件夹:");
            expected.folder = m_Folder.Path("gone/");
            EXPECT_EQ(presenter.folderRequests[0], expected) << "the last missing image's folder";
        }
        EXPECT_EQ(Files(project), c.files);
    }
}

TEST_F(SourceImagesTest, MissingFilesFailWhenAsked)
{
    TorxProject project(false);
    FillProject(project);
    ChooserPresenter presenter;
    // With true the call throws instead of asking, and the message again names the last missing
    // image.
    EXPECT_EQ(ThrownMessage([&] { m_Unit->LocateSourceImages(project, true); }),
              U("未能加载图像: IMG_101.jpg\n\n一个或更多源图像未被找到。"));
    EXPECT_TRUE(presenter.questions.empty());

    TorxProject complete(false);
    FillProject(complete);
    // From the back, because removing image 0 first would shift the others down, and
    // RemoveImage(1) would then take IMG_102, the one that has to stay.
    complete.RemoveImage(1);
    complete.RemoveImage(0);
    m_Unit->LocateSourceImages(complete, true);
    EXPECT_EQ(Files(complete), std::vector<std::string>{"c/IMG_102.jpg"});
}

TEST_F(SourceImagesTest, OpeningAProjectLooksForItsMissingFilesAndKeepsARelocationUnsaved)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        bool modified;
        // The answer that ends the search: No, or Yes with the folder dialog then cancelled.
        int lastReply = kNo;
    };
    const Case cases[] = {
        {"both found", {"b", "c"}, {"b/IMG_100.jpg", "c/IMG_101.jpg", "c/IMG_102.jpg"}, true},
        {"none found", {"e"}, {"gone/IMG_100.jpg", "gone/IMG_101.jpg", "c/IMG_102.jpg"}, false},
        {"one found, then the folder dialog cancelled", {"b"}, {"b/IMG_100.jpg", "gone/IMG_101.jpg", "c/IMG_102.jpg"},
         true, kYes},
    };
    // A separate unit writes the file once, with the old folders in it. Each case opens this same
    // file, which stays as it is because the offer to save is declined.
    TorxDataUnit writer(false, Services());
    FillProject(writer.GetProject());
    writer.SaveProjectToFile(m_Folder.Path("p.orp"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new unit for each case, so that neither the undo entries nor the modified state of the
        // case before count.
        m_Unit = MakeDataUnit();
        ChooserPresenter presenter;
        for (const std::string& folder : c.folders)
        {
            presenter.replies.push_back({kYes});
            presenter.folderAnswers.push_back(m_Folder.Path(folder));
        }
        // Not needed when both files are found, since the search is then over. After Yes as last
        // reply there is no folder left to answer with, so the folder dialog is cancelled.
        presenter.replies.push_back({c.lastReply});

        m_Unit->OpenProject(m_Folder.Path("p.orp"), false);

        EXPECT_EQ(Files(m_Unit->GetProject()), c.files);
        // The relocation belongs to the opening and adds no undo step of its own, although it
        // marks the project as modified.
        EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), 1);
        // The file still names the old folders: closing must offer to save the new ones.
        EXPECT_EQ(m_Unit->IsModified(), c.modified);
        // Drops the questions of the search and any reply left over from it, so that only the
        // question on closing is counted and answered.
        presenter.questions.clear();
        presenter.replies = {{wxID_NO}};
        m_Unit->NewProject(false, true);
        ASSERT_EQ(presenter.questions.size(), c.modified ? 1u : 0u);
        if (c.modified)
        {
            EXPECT_EQ(presenter.questions[0].message, U("当前方案已被改变。保存改变到 p.orp 吗?"));
        }
    }
}

TEST_F(SourceImagesTest, BracketSetsAreLinkedAfterTheQuestion)
{
    struct Case
    {
        const char* name;
        bool ask;
        std::vector<int> replies;
        bool linked;
    };
    const Case cases[] = {
        {"OK", true, {wxID_OK}, true},
        {"Cancel", true, {wxID_CANCEL}, false},
        {"without asking", false, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Unit = MakeDataUnit();
        AddBracketedImages(m_Unit->GetProject());
        // Filling the project may leave undo entries; without them the label checked below can
        // only come from the linking.
        m_Unit->GetUndoHandler().Clear(true);
        ChooserPresenter presenter;
        for (int reply : c.replies)
            presenter.replies.push_back({reply});
        // Cancel is reported as an exception, not as a return value.
        if (c.linked)
            m_Unit->LinkBracketedExposures(c.ask);
        else
            EXPECT_THROW(m_Unit->LinkBracketedExposures(c.ask), TvkAbort);

        ASSERT_EQ(presenter.questions.size(), c.ask ? 1u : 0u);
        if (c.ask)
        {
            EXPECT_EQ(presenter.questions[0].message,
                      U("方案似乎包含 3 组 3 包围曝光。你是否要链接到包围曝光的位置，并把每个组合视为一个单独的图像吗?\n\n"
                        "需要包围图像已经被精确地对准，只有当使用三脚架时才能达到。对于手持拍摄，请选择\"取消\"。"));
        }
        std::vector<int> links;
        for (int i = 0; i < 9; ++i)
            if (m_Unit->GetProject().images[i]->linkToPrevious)
                links.push_back(i);
        // The first image of each set, 0, 3 and 6, stays free, and the two after it are linked to
        // the one before. After Cancel there are no links and no undo label.
        EXPECT_EQ(links, c.linked ? (std::vector<int>{1, 2, 4, 5, 7, 8}) : std::vector<int>{});
        EXPECT_EQ(UndoLabel(m_Unit->GetUndoHandler()), c.linked ? U("链接 HDR 包围曝光") : wxString());
    }
}

TEST_F(SourceImagesTest, WithoutRepeatingExposuresNothingIsLinked)
{
    TorxProject& project = m_Unit->GetProject();
    // Four different times: no sequence occurs twice, so there are no sets to link.
    for (double time : {4.0, 1.0, 0.25, 2.0})
        project.AppendImage()->metadata.exposureTime = time;
    // The call fails with a message even though asking is allowed; only its start and end are
    // compared.
    const wxString message = ThrownMessage([&] { m_Unit->LinkBracketedExposures(true); });
    EXPECT_TRUE(message.StartsWith(U("没有发现 HDR 曝光组合。\n\n要使用这个功能"))) << message;
    EXPECT_TRUE(message.EndsWith(U("该结果是不适当的。\n\n"))) << message;
}

// A presenter that answers the bracket question with a link mode and an HDR method.
class BracketPresenter : public ChooserPresenter
{
public:
    bool ShowBracketedExposuresDialog(wxWindow*, const wxString& text, int& linkMode, int& hdrMethod) override
    {
        // Recorded before the answer is written, because both numbers are references and would
        // otherwise show the reply and not what the dialog was given.
        shown.push_back({text, linkMode, hdrMethod});
        if (!answer)
            return false;
        linkMode = answer->first;
        hdrMethod = answer->second;
        return true;
    }

    struct Shown
    {
        wxString text;
        int linkMode, hdrMethod;
    };
    // Left empty it means Cancel; otherwise it holds the link mode and then the HDR method.
    std::optional<std::pair<int, int>> answer;
    std::vector<Shown> shown;
};

TEST_F(SourceImagesTest, BracketHandlingIsAskedUnlessTheProjectSaysNotTo)
{
    struct Case
    {
        const char* name;
        bool doNotAsk;
        bool bracketed;
        std::optional<std::pair<int, int>> answer;
        bool asked;
        bool aborted;
        int linkMode, hdrMethod;
    };
    // The answer 2 and 0 differs from the starting values 0 and 1 in both places, so it shows
    // whether it was stored. The two cases that must not ask carry it as well, to reveal a dialog
    // that was shown after all.
    const Case cases[] = {
        {"answered", false, true, std::pair{2, 0}, true, false, 2, 0},
        {"cancelled", false, true, std::nullopt, true, true, 0, 1},
        {"do not ask", true, true, std::pair{2, 0}, false, false, 0, 1},
        {"no bracket sets", false, false, std::pair{2, 0}, false, false, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Unit = MakeDataUnit();
        TorxProject& project = m_Unit->GetProject();
        // A single image cannot form repeating sets.
        if (c.bracketed)
            AddBracketedImages(project);
        else
            project.AppendImage();
        project.defaults.hdrDoNotAsk = c.doNotAsk;
        // These two are what the dialog has to be offered, and what must remain when it is
        // cancelled or not shown.
        project.defaults.hdrDefaultLinkMode = 0;
        project.hdrSettings.method = 1;
        BracketPresenter presenter;
        presenter.answer = c.answer;
        if (c.aborted)
            EXPECT_THROW(m_Unit->AskBracketedExposureHandling(nullptr), TvkAbort);
        else
            m_Unit->AskBracketedExposureHandling(nullptr);
        ASSERT_EQ(presenter.shown.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            EXPECT_EQ(presenter.shown[0].text, U("方案似乎包含 3 组 3 包围曝光。你要做什么?"));
            EXPECT_EQ(presenter.shown[0].linkMode, 0);
            EXPECT_EQ(presenter.shown[0].hdrMethod, 1);
        }
        EXPECT_EQ(project.defaults.hdrDefaultLinkMode, c.linkMode);
        EXPECT_EQ(project.hdrSettings.method, c.hdrMethod);
    }
}
