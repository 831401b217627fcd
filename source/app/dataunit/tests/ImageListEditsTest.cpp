// The data unit's image list edits: remove, replace, move, sort, reverse and unlink, each one
// undo step with its label, nothing for nothing to do, and nothing left by a failure.
#include "ChooserPresenter.h"
#include "DataUnitTestSupport.h"
#include "TorxControlPoint.h"
#include "TorxImage.h"
#include "TorxImageInfo.h"
#include "TorxImageMetadata.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkException.h"

#include <functional>
#include <set>

namespace
{
// Every file exists with the size its name spells, "<width>x<height>-<anything>", except in
// the folder /partial/: re-edited copies of only the images "d" and "b".
bool ProbeByName(const wxString& path, int* width, int* height, int* rotation, bool, TorxImageMetadata*)
{
    // The name alone decides the size: "/new/30x40-a.jpg" gives 30 before the first x and 40
    // between it and the next dash. No file is opened, so tests can name paths that do not exist.
    long w = 0, h = 0;
    const wxString name = path.AfterLast('/');
    // The order "d", "b", "e" of the first three images matters here: replacing 0, 1 and 2 from
    // this folder succeeds twice and fails at the third, after two good probes.
    if (path.StartsWith("/partial/") && !name.EndsWith("-d.jpg") && !name.EndsWith("-b.jpg"))
        return false;
    // A name without an x, such as "none.jpg", comes back whole from BeforeFirst and is no number,
    // so the probe fails. Width and height are written only after both numbers parse.
    if (!name.BeforeFirst('x').ToLong(&w) || !name.AfterFirst('x').BeforeFirst('-').ToLong(&h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    // Callers may pass null when they do not need the rotation.
    if (rotation)
        *rotation = 0;
    return true;
}

// Folders are cut off, so replacing "/old/40x30-d.jpg" by "/new/40x30-d.jpg" leaves this list
// equal. A change of folder shows only in the full path or in ProjectText.
std::vector<std::string> FileNames(TorxProject& project)
{
    std::vector<std::string> names;
    for (const auto& image : project.images)
        names.push_back(image->fileName.Get().AfterLast('/').utf8_string());
    return names;
}
}

class ImageListEditsTest : public DataUnitFixture
{
protected:
    // The name probe is in place before Reset names the first image. The function it displaces is
    // kept and put back by the destructor, since the setting outlives the fixture and would reach
    // later tests.
    ImageListEditsTest() : m_PreviousProbe(SetImageInfoFunction(&ProbeByName)) { Reset(); }
    ~ImageListEditsTest() override { SetImageInfoFunction(m_PreviousProbe); }

    // A fresh data unit with five linked images named out of order and a point between the
    // last two, the history holding that state alone.
    void Reset()
    {
        m_Unit = MakeDataUnit();
        // The order is neither sorted nor sorted backwards, so sorting (a b c d e) and reversing
        // (c a e b d) each give a list of their own that cannot be mistaken for the start.
        for (const char* name : {"40x30-d.jpg", "40x30-b.jpg", "40x30-e.jpg", "40x30-a.jpg", "40x30-c.jpg"})
        {
            TorxImage* image = Project().AppendImage();
            image->SetFileName("/old/" + wxString(name));
            image->width = 40;
            image->height = 30;
            // The count already includes the new image: it is 1 for the first, which stays
            // unlinked, and 2 to 5 for the others.
            image->linkToPrevious = Project().GetImageCount() > 1;
        }
        // The point sits at 20, 10 in image 3, which is 40x30. The rescaling test works out its
        // expected coordinates from these numbers.
        TorxControlPoint point;
        point.image1 = 3;
        point.image2 = 4;
        point.x1 = 20;
        point.y1 = 10;
        Project().AddControlPoint(&point);
        // Drops the steps the set-up may have made but leaves one entry for the present state.
        // Tests that expect no step therefore compare with a count of 1, not 0.
        Undo().Clear(true);
    }

    TorxProject& Project() { return m_Unit->GetProject(); }
    TbqUndoHandler& Undo() { return m_Unit->GetUndoHandler(); }
    // The project as its file text, so one comparison covers everything the file stores, links and
    // control points included, not just the image names.
    std::string ProjectText() { return WriteProjectFile(Project(), kProjectFile, "").utf8_string(); }

    TorxImageInfoFunction m_PreviousProbe;
    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(ImageListEditsTest, EachEditIsOneUndoStepWithItsLabel)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        const char* name;
        std::function<void(TorxDataUnit&)> command;
        // Empty: no step at all.
        const char* label;
        Names images;
    };
    const Names all{"40x30-d.jpg", "40x30-b.jpg", "40x30-e.jpg", "40x30-a.jpg", "40x30-c.jpg"};
    // In "remove 1 and 3" the higher index must go first. Taking 1 out first would leave d e a c,
    // where index 3 is "c", and the wrong image would go. The folder replacement expects the
    // unchanged names because only the folder differs; its undo step shows that something
    // happened.
    const Case cases[] = {
        {"move up", [](TorxDataUnit& u) { u.MoveImageUp(2); }, "上移图像",
         {"40x30-d.jpg", "40x30-e.jpg", "40x30-b.jpg", "40x30-a.jpg", "40x30-c.jpg"}},
        {"move down", [](TorxDataUnit& u) { u.MoveImageDown(0); }, "下移图像",
         {"40x30-b.jpg", "40x30-d.jpg", "40x30-e.jpg", "40x30-a.jpg", "40x30-c.jpg"}},
        {"the first up is nothing", [](TorxDataUnit& u) { u.MoveImageUp(0); }, "", all},
        {"the last down is nothing", [](TorxDataUnit& u) { u.MoveImageDown(4); }, "", all},
        {"sort", [](TorxDataUnit& u) { u.SortImages(); }, "排序图像",
         {"40x30-a.jpg", "40x30-b.jpg", "40x30-c.jpg", "40x30-d.jpg", "40x30-e.jpg"}},
        {"reverse", [](TorxDataUnit& u) { u.ReverseImages(); }, "反序图像",
         {"40x30-c.jpg", "40x30-a.jpg", "40x30-e.jpg", "40x30-b.jpg", "40x30-d.jpg"}},
        {"unlink", [](TorxDataUnit& u) { u.UnlinkAllImages(); }, "解除全部链接", all},
        {"remove 1 and 3: 3 goes first", [](TorxDataUnit& u) { u.RemoveImages({1, 3}); }, "移除 2 图像",
         {"40x30-d.jpg", "40x30-e.jpg", "40x30-c.jpg"}},
        {"remove one", [](TorxDataUnit& u) { u.RemoveImages({4}); }, "移除图像",
         {"40x30-d.jpg", "40x30-b.jpg", "40x30-e.jpg", "40x30-a.jpg"}},
        {"remove none", [](TorxDataUnit& u) { u.RemoveImages({}); }, "", all},
        {"replace one", [](TorxDataUnit& u) { u.ReplaceImage(1, "/new/40x30-z.jpg"); }, "替换图像",
         {"40x30-d.jpg", "40x30-z.jpg", "40x30-e.jpg", "40x30-a.jpg", "40x30-c.jpg"}},
        {"replace from a folder", [](TorxDataUnit& u) { u.ReplaceImages({0, 2}, "/new"); }, "替换图像", all},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a new unit, so no case sees the order or history left by the one
        // before.
        Reset();
        const std::string before = ProjectText();
        const int entries = Undo().GetEntryCount();
        c.command(*m_Unit);
        EXPECT_EQ(FileNames(Project()), c.images);
        // An empty label is a string whose first character is the terminator, which reads as false
        // and picks the branch for commands with nothing to do.
        if (*c.label)
        {
            EXPECT_EQ(Undo().GetEntryCount(), entries + 1);
            EXPECT_EQ(UndoLabel(Undo()), U(c.label));
            // A single undo has to restore the whole text. A command split into two steps would
            // already fail the count above, and one that forgot part of its change fails here.
            Undo().Undo();
            EXPECT_EQ(ProjectText(), before) << "undo brings the list back";
        }
        else
        {
            EXPECT_EQ(Undo().GetEntryCount(), entries);
            EXPECT_EQ(ProjectText(), before);
        }
    }
}

TEST_F(ImageListEditsTest, ReplacingRescalesThePointsAndWarnsWhenTheAspectChanges)
{
    struct Case
    {
        const char* name;
        std::function<void(TorxDataUnit&)> command;
        const char* warning;
        // Where the point should lie in the replaced image 3, counted from 20, 10 in 40x30. At
        // 20x15 both halve to 10, 5. At 30x40, x is 20 * 30 / 40 = 15, while y is 10 * 40 / 30 =
        // 13.3 and is expected as 14, the next whole number up.
        int x1, y1;
    };
    // Two texts for one condition: the first for replacing a single image, the second for a folder
    // replacement in which at least one image changed its aspect.
    const char* const one = "替换图像与原来的图像有不同的纵横比。控制点已按比例匹配到新的尺寸，但结果很可能不是你想要的。";
    const char* const some = "至少一个图像已经以不同的纵横比的图像所替换。控制点已按比例匹配到新的尺寸，但结果很可能不是你想要的。";
    const Case cases[] = {
        {"turned to portrait", [](TorxDataUnit& u) { u.ReplaceImage(3, "/new/30x40-a.jpg"); }, one, 15, 14},
        {"half the size", [](TorxDataUnit& u) { u.ReplaceImage(3, "/new/20x15-a.jpg"); }, nullptr, 10, 5},
        {"from a folder, same size", [](TorxDataUnit& u) { u.ReplaceImages({3, 4}, "/new/"); }, nullptr, 20, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        // The presenter is not handed to the command, so it has to exist before the command runs.
        // A new one per case starts without questions.
        ChooserPresenter presenter;
        c.command(*m_Unit);
        if (c.warning)
        {
            // An assertion, not an expectation, because the next lines read the first element.
            ASSERT_EQ(presenter.questions.size(), 1u);
            EXPECT_EQ(presenter.questions[0].message, U(c.warning));
            EXPECT_EQ(presenter.questions[0].icon, wxICON_WARNING);
        }
        else
            EXPECT_TRUE(presenter.questions.empty());
        EXPECT_EQ(Project().controlPoints[0]->x1, c.x1);
        EXPECT_EQ(Project().controlPoints[0]->y1, c.y1);
        EXPECT_EQ(UndoLabel(Undo()), U("替换图像"));
    }

    Reset();
    ChooserPresenter presenter;
    // The files of the folder spell another aspect ratio only through their names: rename.
    Project().images[4]->SetFileName("/old/30x40-c.jpg");
    // Image 4 still has the 40x30 given in Reset, but its file in the new folder probes as 30x40,
    // while image 3 keeps its size. Two replaced images, one of them changed in aspect, give a
    // single question. The folder works without a closing slash here and with one in the table
    // above.
    m_Unit->ReplaceImages({3, 4}, "/new");
    ASSERT_EQ(presenter.questions.size(), 1u);
    EXPECT_EQ(presenter.questions[0].message, U(some));
    EXPECT_EQ(Project().images[3]->fileName.Get(), "/new/40x30-a.jpg");
    EXPECT_EQ(Project().images[4]->fileName.Get(), "/new/30x40-c.jpg");
}

TEST_F(ImageListEditsTest, FailuresAndCancelsLeaveProjectAndHistoryAsTheyWere)
{
    struct ThrowingPresenter : ChooserPresenter
    {
        // Fails with an ordinary error instead of a cancel, so the table can tell the two ways out
        // of the dialog apart.
        bool PresentFileDialog(const TbqFileDialogRequest&, TbqFileDialogAnswer&) override
        {
            throw TvkException("the dialog failed");
        }
    };
    struct Case
    {
        const char* name;
        bool throwingDialog;
        std::function<void(TorxDataUnit&)> command;
        // Empty: a cancel (TvkAbort).
        const char* message;
    };
    const Case cases[] = {
        {"add cancelled", false, [](TorxDataUnit& u) { u.AddImages(nullptr); }, ""},
        {"add with a failing dialog", true, [](TorxDataUnit& u) { u.AddImages(nullptr); }, "the dialog failed"},
        {"swap outside the list", false, [](TorxDataUnit& u) { u.MoveImageUp(7); }, "企图交换不存在的图像"},
        {"remove outside the list", false, [](TorxDataUnit& u) { u.RemoveImages({9}); }, "企图移除图像在非法位置"},
        {"replace by a file that cannot be probed", false,
         [](TorxDataUnit& u) { u.ReplaceImage(0, "/new/none.jpg"); }, "未能打开文件 /new/none.jpg 对于读取"},
        {"replace from a folder whose third file cannot be probed", false,
         [](TorxDataUnit& u) { u.ReplaceImages({0, 1, 2}, "/partial"); }, "未能打开文件 /partial/40x30-e.jpg 对于读取"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        const std::string before = ProjectText();
        // The folder's file names before the command; comparing them afterwards shows that a
        // failed edit leaves no extra file behind.
        const std::set<std::string> files = m_Folder.Names();
        std::unique_ptr<ChooserPresenter> presenter =
            c.throwingDialog ? std::make_unique<ThrowingPresenter>() : std::make_unique<ChooserPresenter>();
        // A cancel must arrive as TvkAbort, while a failure must carry its exact message.
        if (*c.message)
            EXPECT_EQ(ThrownMessage([&] { c.command(*m_Unit); }), U(c.message));
        else
            EXPECT_THROW(c.command(*m_Unit), TvkAbort);
        EXPECT_EQ(ProjectText(), before);
        EXPECT_EQ(Undo().GetEntryCount(), 1);
        EXPECT_EQ(m_Folder.Names(), files);
    }
}

TEST_F(ImageListEditsTest, IndexListsAreCheckedWholeBeforeAnyImageChanges)
{
    using Names = std::vector<std::string>;
    // Repeats and order do not matter: each named image goes once.
    for (const std::vector<int>& indices : {std::vector<int>{3, 1}, std::vector<int>{1, 3, 3, 1}})
    {
        Reset();
        // Both lists must act as 1 and 3. Were the second 3 not dropped, removing "a" would move
        // "c" to index 3 and the repeat would take "c" as well.
        m_Unit->RemoveImages(indices);
        EXPECT_EQ(FileNames(Project()), (Names{"40x30-d.jpg", "40x30-e.jpg", "40x30-c.jpg"}));
        // The label counts images removed, 2, and not the four entries of the second list.
        EXPECT_EQ(UndoLabel(Undo()), U("移除 2 图像"));
    }

    struct Case
    {
        const char* name;
        std::function<void(TorxDataUnit&)> command;
    };
    // Each list pairs a valid index with a bad one. Working from the highest index down, 2 would
    // be removed before -1 is met, and 0 would be replaced before 9 is met, so the unchanged text
    // shows that the check covers the whole list first.
    const Case cases[] = {
        {"remove with one index below the list", [](TorxDataUnit& u) { u.RemoveImages({-1, 2}); }},
        {"replace from a folder with one index past the list", [](TorxDataUnit& u) { u.ReplaceImages({0, 9}, "/new"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        const std::string before = ProjectText();
        EXPECT_THROW(c.command(*m_Unit), TvkException);
        EXPECT_EQ(ProjectText(), before);
        EXPECT_EQ(Undo().GetEntryCount(), 1);
    }
}
