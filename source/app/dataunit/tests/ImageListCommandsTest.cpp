// The data unit's image list commands on copies of the rowA shots: adding with the offer of
// the other shots of a series, the values of a new image, and one undo step per command.
#include "ChooserPresenter.h"
#include "DataUnitTestSupport.h"
#include "RowATestSupport.h"
#include "TbqConfig.h"
#include "TbqPaths.h"
#include "TorxImage.h"
#include "TorxImageFileProbe.h"
#include "TorxImageInfo.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TorxRelatedImages.h"
#include "TvkException.h"

#include <sys/stat.h>

#include <functional>
#include <set>

namespace
{
// Runs the image list commands on copies of four shots, with a ChooserPresenter that answers the
// dialogs from replies queued beforehand and keeps the questions asked. After a command the tests
// compare the project's images, the undo label and the number of undo entries. Others call
// FindRelatedImages directly on small folders of prepared files, which checks the rules for a
// series without a project. Tests that need an outside program to prepare files are skipped where
// it is missing.
const char* const kShots[] = {"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"};

// The folder is dropped but the project's order is kept, so the comparisons also check where the
// new images were placed.
std::vector<std::string> FileNames(TorxProject& project)
{
    std::vector<std::string> names;
    for (const auto& image : project.images)
        names.push_back(ExtractFileName(image->fileName.Get()).utf8_string());
    return names;
}
}

class ImageListCommandsTest : public DataUnitFixture
{
protected:
    // Setting the probe to null hands back the one in place, which is kept for the destructor;
    // only then is the real probe installed. The shots are copied because some tests rewrite their
    // metadata or put other files beside them.
    ImageListCommandsTest() : m_PreviousProbe(SetImageInfoFunction(nullptr))
    {
        InstallImageInfoProbe();
        std::filesystem::create_directories(m_Folder.Native("rowA"));
        for (const char* name : kShots)
            std::filesystem::copy_file(rowa::kRowA + name, m_Folder.Native("rowA/") + name);
        m_Unit = MakeDataUnit();
    }
    // The probe is set through a free function and outlives the fixture, so without this the next
    // test would start with it.
    ~ImageListCommandsTest() override { SetImageInfoFunction(m_PreviousProbe); }

    wxString Shot(const char* name) const { return m_Folder.Path(std::string("rowA/") + name); }
    TorxProject& Project() { return m_Unit->GetProject(); }
    TbqUndoHandler& Undo() { return m_Unit->GetUndoHandler(); }

    // Enters the command behind the file dialog, so no file choice has to be scripted. The offer
    // of related shots can still come up when a single path is given.
    void Add(const std::vector<wxString>& paths, double yaw = 0, double pitch = 0)
    {
        m_Unit->AutoAddRelatedImages(paths, yaw, pitch);
    }

    TorxImageInfoFunction m_PreviousProbe;
    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(ImageListCommandsTest, AddingOneShotOffersTheOtherShotsOfItsSeries)
{
    ChooserPresenter presenter;
    presenter.Choose({Shot("IMG_101.jpg")}, m_Folder.Path("rowA"));
    // 5100 is the code of the Yes button and 5101 that of No, as the button list below shows.
    presenter.replies.push_back({5100});
    m_Unit->AddImages(nullptr);

    ASSERT_EQ(presenter.questions.size(), 1u);
    const ChooserPresenter::Question& question = presenter.questions[0];
    EXPECT_EQ(question.message, U("Orvex 在同一文件夹发现 3 个图像在附近同时拍摄。你要添加它们到你的方案吗?"));
    EXPECT_EQ(question.icon, wxICON_QUESTION);
    EXPECT_EQ(question.checkBoxLabel, U("不再询问"));
    EXPECT_EQ(question.buttons, (std::vector<TbqMessageButton>{{5100, U("是(&Y)"), true}, {5101, U("否(&N)"), false}}));
    // IMG_101 was chosen, yet IMG_100 comes first: the chosen file and the accepted ones are put
    // in order together before they are added.
    EXPECT_EQ(FileNames(Project()), (std::vector<std::string>{"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"}));
    for (const auto& image : Project().images)
    {
        EXPECT_EQ(image->width, 1200);
        EXPECT_EQ(image->height, 900);
    }
    EXPECT_EQ(UndoLabel(Undo()), U("添加 4 个图像"));
    // The entry a new unit starts with, plus one for all four images.
    EXPECT_EQ(Undo().GetEntryCount(), 2);
    EXPECT_EQ(m_Folder.Names("rowA").size(), 4u) << "nothing written beside the shots";
}

TEST_F(ImageListCommandsTest, TheOfferLeavesOutShotsOfTheProjectAndShotsOutsideTheSeries)
{
    struct Case
    {
        const char* name;
        // Fills the project first; null leaves it empty. It runs before the presenter exists,
        // which works because it adds two or four files at once and such an addition asks nothing.
        std::function<void()> before;
        std::vector<const char*> added;
        std::vector<ChooserPresenter::Reply> replies;
        // -1: no question.
        int offered;
        std::vector<std::string> images;
        const char* label;
    };
    // New files are sorted among themselves but placed behind the images already there: with 100
    // and 102 in the project, adding 101 and accepting the offer of 103 gives 100, 102, 101, 103.
    // A file chosen explicitly is added even if the project has it, so 101 can stand there twice.
    const Case cases[] = {
        {"two files never make the offer", nullptr, {"IMG_102.jpg", "IMG_101.jpg"}, {}, -1,
         {"IMG_101.jpg", "IMG_102.jpg"}, "添加 2 个图像"},
        {"a shot of the project is not offered",
         [this] { Add({Shot("IMG_100.jpg"), Shot("IMG_102.jpg")}); },
         {"IMG_101.jpg"}, {{5100}}, 1,
         {"IMG_100.jpg", "IMG_102.jpg", "IMG_101.jpg", "IMG_103.jpg"}, "添加 2 个图像"},
        {"all shots in the project: no question, the file is added again",
         [this] { Add({Shot("IMG_100.jpg"), Shot("IMG_101.jpg"), Shot("IMG_102.jpg"), Shot("IMG_103.jpg")}); },
         {"IMG_101.jpg"}, {}, -1,
         {"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg", "IMG_101.jpg"}, "添加图像"},
        {"No adds the shot alone", nullptr, {"IMG_103.jpg"}, {{5101}}, 3, {"IMG_103.jpg"}, "添加图像"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The lambdas in the table reach the unit through the fixture, so they act on this new
        // one.
        m_Unit = MakeDataUnit();
        if (c.before)
            c.before();
        ChooserPresenter presenter;
        presenter.replies.assign(c.replies.begin(), c.replies.end());
        std::vector<wxString> paths;
        for (const char* name : c.added)
            paths.push_back(Shot(name));
        // Taken after the preparation, which records a step of its own in some cases.
        const int entries = Undo().GetEntryCount();
        Add(paths);
        if (c.offered < 0)
            EXPECT_TRUE(presenter.questions.empty());
        else
        {
            ASSERT_EQ(presenter.questions.size(), 1u);
            EXPECT_TRUE(
                presenter.questions[0].message.StartsWith(wxString::Format(U("Orvex 在同一文件夹发现 %d 个"), c.offered)));
        }
        EXPECT_EQ(FileNames(Project()), c.images);
        EXPECT_EQ(UndoLabel(Undo()), U(c.label));
        EXPECT_EQ(Undo().GetEntryCount(), entries + 1);
    }
}

TEST_F(ImageListCommandsTest, NoWithTheBoxTickedTurnsTheOfferOff)
{
    ChooserPresenter presenter;
    // The second value ticks the box. Together with No it stores the option as false, which the
    // second addition then obeys.
    presenter.replies.push_back({5101, true});
    Add({Shot("IMG_100.jpg")});
    EXPECT_EQ(presenter.questions.size(), 1u);
    EXPECT_EQ(Project().GetImageCount(), 1);
    EXPECT_FALSE(m_Unit->GetConfig().GetValue("AutoAddRelatedImages").AsBool());
    // No reply is queued for this call. The shot itself is still added; just the offer is gone.
    Add({Shot("IMG_101.jpg")});
    EXPECT_EQ(presenter.questions.size(), 1u) << "never asked again";
    EXPECT_EQ(Project().GetImageCount(), 2);
}

TEST_F(ImageListCommandsTest, AShotMovedByAnHourLeavesTheSeries)
{
    if (!ToolExists("exiftool"))
        GTEST_SKIP() << "exiftool is missing (scripts/install-deps.sh installs libimage-exiftool-perl)";
    // Without -overwrite_original, exiftool would leave a backup copy beside the shots.
    ASSERT_EQ(RunTool({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2026:06:01 11:00:03",
                       m_Folder.Native("rowA/IMG_103.jpg")}),
              0);
    ChooserPresenter presenter;
    presenter.replies.push_back({5100});
    Add({Shot("IMG_101.jpg")});
    ASSERT_EQ(presenter.questions.size(), 1u);
    // Two instead of three: IMG_100 and IMG_102 are still close in time, the shifted IMG_103 is
    // not.
    EXPECT_TRUE(presenter.questions[0].message.StartsWith(U("Orvex 在同一文件夹发现 2 个")));
    EXPECT_EQ(FileNames(Project()), (std::vector<std::string>{"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg"}));
}

TEST_F(ImageListCommandsTest, RelatedFilesByModificationTimeWalkBothWaysWithinTheGap)
{
    if (!ToolExists("touch"))
        GTEST_SKIP() << "touch is missing (scripts/install-deps.sh installs coreutils)";
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, int>> files;
        const char* image;
        std::vector<std::string> related;
    };
    // The gap of 10 s is measured from one file to the next, not from the starting image. From 8,
    // the file at 17 is 9 s on and joins, the one at 40 is 23 s further and ends the walk;
    // backwards, 0 is 8 s away. In the second case 20 joins through 10, while 31 is 11 s after 20.
    // The png is close in time but has another extension.
    const Case cases[] = {
        {"later ones first, then earlier ones; 23 s after the last is too far",
         {{"t00.jpg", 0}, {"t08.jpg", 8}, {"t17.jpg", 17}, {"t40.jpg", 40}, {"t09.png", 9}}, "t08.jpg",
         {"t17.jpg", "t00.jpg"}},
        {"the bound is included", {{"t00.jpg", 0}, {"t10.jpg", 10}, {"t20.jpg", 20}, {"t31.jpg", 31}}, "t00.jpg",
         {"t10.jpg", "t20.jpg"}},
        {"a vanished image finds nothing", {{"t00.jpg", 0}}, "gone.jpg", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        for (const auto& [name, seconds] : c.files)
        {
            // Written before the touch, since writing would set the modification time anew.
            WriteBytes(folder.Native(name), name);
            // Adding 10 keeps the seconds at two digits; the largest offset here, 40, gives 50. An
            // offset of 50 or more would no longer be a valid time.
            ASSERT_EQ(RunTool({"touch", "-d", "2026-06-01 10:00:" + std::to_string(10 + seconds), folder.Native(name)}), 0);
        }
        std::vector<wxString> related;
        FindRelatedImages(folder.Path(c.image), related, 10, false);
        std::vector<std::string> names;
        for (const wxString& path : related)
            names.push_back(ExtractFileName(path).utf8_string());
        EXPECT_EQ(names, c.related);
    }
}

TEST_F(ImageListCommandsTest, FilesOfTheImagesOwnTimeAppearOnceEach)
{
    if (!ToolExists("touch"))
        GTEST_SKIP() << "touch is missing (scripts/install-deps.sh installs coreutils)";
    TemporaryFolder folder;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
    {
        WriteBytes(folder.Native(name), name);
        ASSERT_EQ(RunTool({"touch", "-d", "2026-06-01 10:00:00", folder.Native(name)}), 0);
    }
    std::vector<wxString> related;
    // All three files have the same time, so each could be met when walking either way, and so
    // could the image itself. The vector's size is checked as well as the set, because a set would
    // hide a file listed twice.
    FindRelatedImages(folder.Path("b.jpg"), related, 10, false);
    std::set<wxString> unique(related.begin(), related.end());
    EXPECT_EQ(related.size(), 2u);
    EXPECT_EQ(unique, (std::set<wxString>{folder.Path("a.jpg"), folder.Path("c.jpg")}));
}

TEST_F(ImageListCommandsTest, UndatedFilesNeverFormASeriesWithExif)
{
    if (!ToolExists("convert"))
        GTEST_SKIP() << "ImageMagick's convert is missing (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    for (const char* name : {"a.png", "b.png"})
        ASSERT_EQ(RunTool({"convert", "-size", "4x4", "xc:red", folder.Native(name)}), 0);
    // A file without an EXIF date gives -1. Two such files would look 0 s apart if the value were
    // compared like a time, so the search must treat it as no date at all.
    EXPECT_EQ(GetFileTime(folder.Path("a.png"), true), -1);
    EXPECT_GT(GetFileTime(folder.Path("a.png"), false), 0);
    std::vector<wxString> related;
    FindRelatedImages(folder.Path("a.png"), related, 120, true);
    EXPECT_TRUE(related.empty());
    // The two files were written moments apart, well within 120 s, so by modification time they do
    // belong together.
    FindRelatedImages(folder.Path("a.png"), related, 120, false);
    EXPECT_EQ(related, std::vector<wxString>{folder.Path("b.png")}) << "file times do";
}

TEST_F(ImageListCommandsTest, ANewImageTakesSizeRollAndDirectionFromItsFile)
{
    if (!ToolExists("exiftool"))
        GTEST_SKIP() << "exiftool is missing (scripts/install-deps.sh installs libimage-exiftool-perl)";
    std::filesystem::create_directories(m_Folder.Native("turned"));
    const std::string turned = m_Folder.Native("turned/IMG_100.jpg");
    std::filesystem::copy_file(m_Folder.Native("rowA/IMG_100.jpg"), turned);
    // The -n lets exiftool take the plain number 6, which stands for a quarter turn. The copy in a
    // folder of its own leaves the shots of the series as they are.
    ASSERT_EQ(RunTool({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", turned}), 0);
    struct Case
    {
        const char* name;
        const char* file;
        bool honorOrientation;
        int width, height;
        double roll;
    };
    // The same file gives two equivalent results: the stored size of 1200 by 900 with a roll of
    // 90, or the turned size of 900 by 1200 with no roll. Applying both would turn the image
    // twice.
    const Case cases[] = {
        {"orientation 6 as a roll", "IMG_100.jpg", false, 1200, 900, 90},
        {"orientation 6 applied", "IMG_100.jpg", true, 900, 1200, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Unit = MakeDataUnit();
        m_Unit->GetConfig().SetValue("AutoAddRelatedImages", false);
        // Set before the addition, because the size and roll are settled while the image is being
        // added.
        Project().honorExifOrientation = c.honorOrientation;
        Add({m_Folder.Path(std::string("turned/") + c.file)}, 10, -20);
        ASSERT_EQ(Project().GetImageCount(), 1);
        const TorxImage& image = *Project().images[0];
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.roll, c.roll);
        EXPECT_EQ(image.yaw, 10);
        EXPECT_EQ(image.pitch, -20);
        EXPECT_EQ(UndoLabel(Undo()), U("添加图像"));
    }
}

// A file no reader can read would stand in the project as a checker pattern and stop the
// alignment later: the command names it and leaves it out; the readable shots are added.
TEST_F(ImageListCommandsTest, AnUnreadableImageIsNamedAndLeftOutTheOthersAdded)
{
    WriteBytes(m_Folder.Native("rowA/broken.jpg"), "no picture");
    // With the offer off, the refusal is the one question that can be recorded, also in the later
    // call with a single path.
    m_Unit->GetConfig().SetValue("AutoAddRelatedImages", false);
    const wxString broken = Shot("broken.jpg");
    const wxString refusal = U("未能打开文件 ") + broken + U(" 对于读取");
    {
        // The inner scope ends this presenter before the next one is made, so each counts its own
        // questions.
        ChooserPresenter presenter;
        // An empty message means nothing was thrown: the refusal is shown to the user while the
        // command carries on with the remaining files.
        EXPECT_EQ(ThrownMessage([&] { Add({Shot("IMG_100.jpg"), broken, Shot("IMG_101.jpg")}); }), wxString());
        ASSERT_EQ(Project().GetImageCount(), 2);
        EXPECT_EQ(Project().images[0]->fileName.Get(), Shot("IMG_100.jpg"));
        EXPECT_EQ(Project().images[1]->fileName.Get(), Shot("IMG_101.jpg"));
        ASSERT_EQ(presenter.questions.size(), 1u);
        EXPECT_EQ(presenter.questions[0].message, refusal);
        EXPECT_EQ(presenter.questions[0].icon, wxICON_WARNING);
        EXPECT_EQ(UndoLabel(Undo()), U("添加 2 个图像"));
    }
    // Nothing readable: nothing is added and no undo step recorded.
    ChooserPresenter presenter;
    const int before = Project().GetImageCount();
    // Compared after the call, since an addition that ends with no image must not leave an empty
    // undo step.
    const int entries = Undo().GetEntryCount();
    Add({broken});
    EXPECT_EQ(Project().GetImageCount(), before);
    ASSERT_EQ(presenter.questions.size(), 1u);
    EXPECT_EQ(presenter.questions[0].message, refusal);
    EXPECT_EQ(Undo().GetEntryCount(), entries);
}

TEST_F(ImageListCommandsTest, AFloatTiffAsFirstImageSwitchesTrueHdrOn)
{
    if (!ToolExists("convert"))
        GTEST_SKIP() << "ImageMagick's convert is missing (scripts/install-deps.sh installs it)";
    const std::string hdr = m_Folder.Native("float.tif");
    // ImageMagick reports a tag its TIFF writer does not know and still writes the file.
    RunTool({"convert", "-size", "8x6", "xc:gray", "-define", "quantum:format=floating-point", "-depth", "32", hdr});
    // The exit code of the conversion is ignored above, so the file's existence is what shows that
    // it worked.
    ASSERT_TRUE(std::filesystem::exists(hdr));
    m_Unit->GetConfig().SetValue("AutoAddRelatedImages", false);
    Add({Shot("IMG_100.jpg")});
    Add({wxString::FromUTF8(hdr)});
    // The float file came second here, after an ordinary shot, so the project keeps its setting.
    // The new unit below gets it first.
    EXPECT_FALSE(Project().hdrSettings.enabled) << "only the first image of a new project counts";

    m_Unit = MakeDataUnit();
    m_Unit->GetConfig().SetValue("AutoAddRelatedImages", false);
    Add({wxString::FromUTF8(hdr)});
    ASSERT_EQ(Project().GetImageCount(), 1);
    EXPECT_EQ(Project().images[0]->width, 8);
    EXPECT_TRUE(Project().hdrSettings.enabled);
    EXPECT_EQ(Project().hdrSettings.method, kTrueHdr);
    EXPECT_NE(WriteProjectFile(Project(), kProjectFile, "").Find("#-hdrmethod truehdr"), wxNOT_FOUND);
}

TEST_F(ImageListCommandsTest, HostileEntriesBesideTheSeriesAreLeftOut)
{
    // Entries that share the extension but are no readable image file: none may stop the
    // search, block it or join the series.
    namespace fs = std::filesystem;
    // A link that points to itself, so following it fails instead of reaching a file.
    fs::create_symlink("loop.jpg", m_Folder.Native("rowA/loop.jpg"));
    fs::create_symlink("nowhere.jpg", m_Folder.Native("rowA/gone.jpg"));
    fs::create_directory(m_Folder.Native("rowA/folder.jpg"));
    // Opening a pipe for reading waits until someone writes to it, so a search that opened every
    // entry would hang here.
    ASSERT_EQ(mkfifo(m_Folder.Native("rowA/pipe.jpg").c_str(), 0600), 0);
    WriteBytes(m_Folder.Native("rowA/junk.jpg"), "not an image");
    std::vector<wxString> related;
    FindRelatedImages(Shot("IMG_101.jpg"), related, 120, true);
    EXPECT_EQ(std::set<wxString>(related.begin(), related.end()),
              (std::set<wxString>{Shot("IMG_100.jpg"), Shot("IMG_102.jpg"), Shot("IMG_103.jpg")}));
    // The set above ignores order and duplicates; the count makes sure that no shot is listed
    // twice.
    EXPECT_EQ(related.size(), 3u);
}
