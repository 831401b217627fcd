// The Correct command with the stand-in Panorama Tools library and scripted dialog answers:
// numbered copies, overwriting, "save all", Cancel, the refusals, and a failed save that keeps
// the photograph.
#include "BitmapTestSupport.h"
#include "CorrectCommandSupport.h"
#include "ThrownMessage.h"
#include "TbqPano12Library.h"
#include "TorxImageFileProbe.h"
#include "TorxImageInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <numeric>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Choice = CorrectPresenter::Choice;
using Shown = CorrectPresenter::Shown;

// Drives CorrectImages over photographs in a temporary folder and checks the files on disk, the
// names held by the project and what each dialog was offered. The substitute library returns a 2 x
// 2 picture, so a file of width 2 is one the command wrote. Scripted choices are used up in image
// order, one for each dialog shown, and Cancel follows when none is left. The other fixtures here
// add recorded pixel formats, a fixture lifetime run by hand, and the real library.
class CorrectCommandTest : public CorrectCommandFixture
{
};

// Images whose camera data and pixel format the file probe recorded, as adding them does.
class CorrectProbedSourceTest : public CorrectCommandFixture
{
protected:
    // The setter returns the function it replaces, so passing null first is a way to fetch the
    // current one. The probe is installed after that, and the destructor puts the fetched function
    // back for later tests in the same program.
    CorrectProbedSourceTest() : m_PreviousProbe(SetImageInfoFunction(nullptr)) { InstallImageInfoProbe(); }
    ~CorrectProbedSourceTest() override { SetImageInfoFunction(m_PreviousProbe); }

    // A failed ASSERT_TRUE returns from this helper only, so the calling test carries on with the
    // image already appended.
    void AddProbedImage(TorxDataUnit& unit, const std::string& path)
    {
        TorxImage* image = unit.GetProject().AppendImage();
        image->fileName.Set(wxString::FromUTF8(path));
        ASSERT_TRUE(GetImageInfo(image->fileName.Get(), &image->width, &image->height, nullptr, true,
                                 &image->metadata));
    }

    TorxImageInfoFunction m_PreviousProbe;
};

// Whether a load by the real library's name would find the stand-in, without loading anything.
bool StandInHasTheLibrarysName()
{
    // RTLD_NOLOAD yields a handle only when a library of that name is already in the process, so
    // asking does not change the answer.
    void* handle = dlopen(kPano12LibraryName, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    const bool standIn = dlsym(handle, "FakePano13_Reset") != nullptr;
    dlclose(handle);
    return standIn;
}

// One Correct test's life: the command run on the stand-in, then the fixture gone.
class CorrectTestLifetime : public CorrectCommandFixture
{
public:
    // The base class of all fixtures leaves TestBody pure virtual, so an empty one is needed to
    // create this fixture as a plain object.
    void TestBody() override {}

    void CorrectOnePhoto()
    {
        // The framework calls SetUp only for tests it runs itself. Without this call the photos
        // folder would not exist when the picture is written.
        SetUp();
        auto unit = MakeCorrectingUnit();
        AddPhotos(*unit, {"a.jpg"});
        CorrectPresenter presenter({Choice{wxID_NO}});
        unit->CorrectImages(nullptr, {0});
    }
};
}

// Left loaded, the stand-in would answer the optimiser's load by name in every later test of
// this program, which then fails for want of results.
TEST(CorrectStandInTest, LeavesTheRealLibrarysNameFreeOnceATestEnds)
{
    {
        // The inner scope ends the fixture, and with it the m_Fake member, before the second
        // check. The data unit is already gone when the first check runs, so it is the fixture
        // that still holds the library there.
        CorrectTestLifetime test;
        test.CorrectOnePhoto();
        ASSERT_TRUE(StandInHasTheLibrarysName());
    }
    EXPECT_FALSE(StandInHasTheLibrarysName());
}

TEST_F(CorrectCommandTest, CopiesTakeTheNextFreeNumberAndOverwriteIsOfferedForTiffAndJpegOnly)
{
    auto unit = MakeCorrectingUnit();
    ASSERT_TRUE(unit->IsPano12Available());
    if (!AddPhotos(*unit, {"a.png", "c.hdr", "d.jpg", "e.tif"}))
        GTEST_SKIP() << "ImageMagick's convert is missing (scripts/install-deps.sh installs it)";
    // With a_1.jpg occupied, the copy of a.png has to become a_2.jpg, and the short text shows
    // later that the occupied file was left alone.
    WriteBytes(Photos("a_1.jpg"), "taken");
    // Overwrite is asked for everywhere; only the JPEG and the TIFF are overwritten.
    CorrectPresenter presenter({{wxID_YES, true, 70}, {wxID_YES, true}, {wxID_YES, true, 60}, {wxID_YES, true}});
    unit->CorrectImages(nullptr, {0, 1, 2, 3});
    // Quality carries over from one dialog to the next: 70 chosen for the PNG is what the HDR
    // image starts with. The overwrite choice carries over only from a dialog that offered it, so
    // the JPEG starts with false despite two earlier requests, while the TIFF starts with true and
    // 60 from the JPEG.
    const std::vector<Shown> expected{{false, true, false, 100}, {false, true, false, 70}, {true, true, false, 100},
                                      {true, false, true, 60}};
    EXPECT_EQ(presenter.shown, expected);
    EXPECT_EQ(FileNameOf(*unit, 0), Photos("a_2.jpg"));
    EXPECT_EQ(FileNameOf(*unit, 1), Photos("c_1.jpg"));
    EXPECT_EQ(FileNameOf(*unit, 2), Photos("d.jpg"));
    EXPECT_EQ(FileNameOf(*unit, 3), Photos("e.tif"));
    EXPECT_EQ(ReadBytes(Photos("a_1.jpg")), "taken");
    for (const char* written : {"a_2.jpg", "c_1.jpg", "d.jpg", "e.tif"})
    {
        TvkMemBitmap bitmap;
        bitmap.LoadFromFile(wxString::FromUTF8(Photos(written)), false);
        // The sources are wider than 2 pixels, so this width tells a corrected file from an
        // untouched one.
        EXPECT_EQ(bitmap.GetWidth(), 2) << written;
    }
    // File names in the project have changed by now, yet the command is expected to add no undo
    // step.
    EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 1);
}

TEST_F(CorrectCommandTest, SaveAllSavesEveryLaterImageWithTheLastSettingsWithoutAsking)
{
    auto unit = MakeCorrectingUnit();
    if (!AddPhotos(*unit, {"a.jpg", "b.jpg", "c.png", "d.jpg"}))
        GTEST_SKIP() << "ImageMagick's convert is missing (scripts/install-deps.sh installs it)";
    // No skips a.jpg, and save all is given at b.jpg with overwrite and quality 80. The last two
    // images then go through without a dialog, which is why only two are recorded.
    CorrectPresenter presenter({{wxID_NO}, {wxID_YESTOALL, true, 80}});
    unit->CorrectImages(nullptr, {0, 1, 2, 3});
    EXPECT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(ReadBytes(Photos("a.jpg")), ReadBytes(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/IMG_102.jpg"));
    // Overwriting is in force here, but a PNG is not eligible for it and still gets a numbered
    // JPEG copy.
    EXPECT_EQ(FileNameOf(*unit, 2), Photos("c_1.jpg"));
    for (const char* overwritten : {"b.jpg", "d.jpg"})
    {
        std::string quality;
        ASSERT_EQ(RunTool({"identify", "-format", "%Q %w", Photos(overwritten)}, &quality), 0);
        // The text holds quality and width, so one comparison proves both that 80 was used without
        // asking and that the file is the 2-pixel result.
        EXPECT_EQ(quality, "80 2") << overwritten;
    }
}

TEST_F(CorrectCommandTest, RefusalsAndCancelKeepWhatWasDoneBefore)
{
    struct Case
    {
        const char* name;
        bool library;
        std::deque<Choice> choices;
        std::deque<CommandPresenter::Answer> questions;
        bool controlPoint;
        const char* message;  // empty: Cancel
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"no library", false, {}, {}, false,
         "'修正'功能需要全景图工具，它未安装在你的计算机上。请安装 libpano13 (Debian 软件包 libpano13-3)。",
         {"a.jpg", "b.jpg"}},
        {"control points warned, cancelled", true, {{wxID_YES}}, {{wxID_CANCEL}}, true, "", {"a.jpg", "b.jpg"}},
        {"second image cancelled", true, {{wxID_YES}, {wxID_CANCEL}}, {}, false, "", {"a_1.jpg", "b.jpg"}},
    };
    for (const Case& c : cases)
    {
        // A copy left by an earlier case would shift the next free number, so each case starts
        // with an empty folder.
        std::filesystem::remove_all(Photos());
        std::filesystem::create_directories(Photos());
        std::unique_ptr<TorxDataUnit> unit;
        if (c.library)
            unit = MakeCorrectingUnit();
        else
            unit = MakeDataUnit();
        AddPhotos(*unit, {"a.jpg", "b.jpg"});
        if (c.controlPoint)
        {
            TorxControlPoint point;
            point.image2 = 1;
            unit->GetProject().AddControlPoint(&point);
        }
        CorrectPresenter presenter(c.choices, c.questions);
        if (*c.message)
            EXPECT_EQ(MessageOf([&] { unit->CorrectImages(nullptr, {0, 1}); }), c.message) << c.name;
        else
            EXPECT_THROW(unit->CorrectImages(nullptr, {0, 1}), TvkAbort) << c.name;
        // Cancelling at the second image does not take back the first: its copy a_1.jpg stays
        // recorded, while b.jpg keeps its name.
        EXPECT_EQ(FileNameOf(*unit, 0), Photos(c.names[0])) << c.name;
        EXPECT_EQ(FileNameOf(*unit, 1), Photos(c.names[1])) << c.name;
        // Cancelling the control point warning ends the command before any dialog, so the one
        // scripted choice stays unused: 1 - 1 = 0. The case cancelled at the second image shows
        // both of its dialogs: 2 - 0 = 2.
        EXPECT_EQ(presenter.shown.size(), c.choices.size() - (c.controlPoint ? 1 : 0)) << c.name;
    }
}

// The command loads a source the collection does not hold on the window's thread, which no
// cancel reaches: a FIFO named as a source is refused at once instead of waiting for a writer.
TEST_F(CorrectCommandTest, ASourceThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    auto unit = MakeCorrectingUnit();
    AddPhotos(*unit, {"a.jpg"});
    const std::string fifo = Photos("a.jpg");
    // The swap comes after AddPhotos, so the project holds an ordinary JPEG name and only the file
    // behind it is unusual.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CorrectPresenter presenter({Choice{wxID_YES}});
    // The command runs on a thread of its own so that a blocking open shows up as a timeout here
    // rather than hanging the whole program.
    auto command =
        std::async(std::launch::async, [&] { return MessageOf([&] { unit->CorrectImages(nullptr, {0}); }); });
    if (command.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    {
        // This records the failure without leaving the test, because the blocked thread must still
        // be released: the future's get, and even its destructor, waits for it.
        ADD_FAILURE() << "the command waits for a writer";
        // A writer that comes and goes ends the blocked open, so the test can end.
        close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(command.get(), "无效的文件格式: " + fifo);
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(CorrectCommandTest, AnOverwrittenSourceShowsItsNewPixelsInTheCollection)
{
    auto unit = MakeCorrectingUnit();
    AddPhotos(*unit, {"IMG_102.jpg"});
    TorxProjectBitmapCollection& bitmaps = unit->GetBitmaps();
    // Previews want every source.
    bitmaps.SetPreviewOptions(true, false, false);
    bitmaps.LoadAllSourceImages(nullptr);
    // The original has to be wider than the 2-pixel result, or the width check after reloading
    // would prove nothing.
    ASSERT_GT(bitmaps.GetSourceBitmap(0).GetWidth(), 2);
    CorrectPresenter presenter({Choice{wxID_YES, true, 100}});
    unit->CorrectImages(nullptr, {0});
    // The file name is the same as before, so a collection that still held its first load would
    // show the old picture here.
    bitmaps.LoadAllSourceImages(nullptr);
    TvkMemBitmap reloaded = bitmaps.GetSourceBitmap(0);
    ASSERT_EQ(reloaded.GetWidth(), 2);
    ASSERT_EQ(reloaded.GetHeight(), 2);
    const std::vector<std::uint8_t> expected = bitmaptest::ReadPixels(presenter.lastCorrected);
    const std::vector<std::uint8_t> actual = bitmaptest::ReadPixels(reloaded);
    ASSERT_EQ(actual.size(), expected.size());
    // JPEG at quality 100 moves a sample by a few steps at most.
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 4) << i;
}

TEST_F(CorrectProbedSourceTest, ASixteenBitTiffIsNeverOverwrittenWithTheEightBitResult)
{
    if (!ToolExists("convert"))
        GTEST_SKIP() << "ImageMagick's convert is missing (scripts/install-deps.sh installs it)";
    struct Case
    {
        const char* name;
        bool fromCollection;
        bool afterJpegSaveAll;
        bool recordedAt8Bits;
    };
    const Case cases[] = {
        {"read from its file", false, false, false},
        {"held at 8 bits by the bitmap collection", true, false, false},
        {"after save all with overwrite chosen for a JPEG", false, true, false},
        // The project still holds what it read before the file was replaced by a deeper one.
        {"recorded at 8 bits and held at 8 bits by the bitmap collection", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Photos());
        std::filesystem::create_directories(Photos());
        auto unit = MakeCorrectingUnit();
        if (c.afterJpegSaveAll)
            AddPhotos(*unit, {"a.jpg"});
        ASSERT_EQ(RunTool({"convert", "-size", "4x3", "xc:gray", "-depth", "16", Photos("deep.tif")}), 0);
        AddProbedImage(*unit, Photos("deep.tif"));
        // This replaces the depth the probe has just recorded, so neither the project nor the
        // collection's bitmap tells that the file holds 16 bits.
        if (c.recordedAt8Bits)
            unit->GetProject().images.back()->metadata.pixelFormat = TvkPixelFormat(3, vkpf8BitInt);
        const std::string before = ReadBytes(Photos("deep.tif"));
        if (c.fromCollection)
        {
            TorxProjectBitmapCollection& bitmaps = unit->GetBitmaps();
            bitmaps.SetLoad16BitAs8Bit(true);
            bitmaps.SetPreviewOptions(true, false, false);
            bitmaps.LoadAllSourceImages(nullptr);
            ASSERT_EQ(bitmaps.GetSourceBitmap(0).GetPixelFormat().DataType(), vkpf8BitInt);
        }
        // Overwrite is requested in all cases, even where the dialog does not offer it. With save
        // all, the answer is given at the JPEG and the TIFF follows without a dialog.
        CorrectPresenter presenter({Choice{c.afterJpegSaveAll ? wxID_YESTOALL : wxID_YES, true}});
        const int last = unit->GetImageCount() - 1;
        // The indices run from 0 to last: only 0 when the TIFF stands alone, 0 and 1 when the JPEG
        // comes before it.
        std::vector<int> indices(static_cast<std::size_t>(last + 1));
        std::iota(indices.begin(), indices.end(), 0);

        unit->CorrectImages(nullptr, indices);

        ASSERT_EQ(presenter.shown.size(), 1u);
        EXPECT_EQ(presenter.shown[0].overwriteOffered, c.afterJpegSaveAll) << "offered for the JPEG only";
        // Comparing inside EXPECT_TRUE keeps the binary contents of both files out of a failure
        // message.
        EXPECT_TRUE(ReadBytes(Photos("deep.tif")) == before) << "the 16-bit file was rewritten";
        // A TIFF copy keeps its format and takes the first free number, unlike a PNG, which is
        // copied as JPEG.
        EXPECT_EQ(FileNameOf(*unit, last), Photos("deep_1.tif"));
    }
}

// Without the stand-in loaded, the binding's load by name finds the real library, if any.
class CorrectRealLibraryTest : public DataUnitFixture
{
};

TEST_F(CorrectRealLibraryTest, AskingForSettingsIsRefusedWithNothingChanged)
{
    TorxDataUnitServices services = Services();
    services.pano12Library = kPano12LibraryName;
    TorxDataUnit unit(false, services);
    if (!unit.IsPano12Available())
        GTEST_SKIP() << "libpano13 is not installed (scripts/install-deps.sh installs it)";
    std::filesystem::create_directories(m_Folder.Native("photos"));
    const std::string photo = m_Folder.Native("photos/a.jpg");
    WriteBytes(photo, ReadBytes(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/IMG_102.jpg"));
    unit.GetProject().AppendImage()->fileName.Set(wxString::FromUTF8(photo));
    const std::string before = ProjectText(unit.GetProject());
    // The script would accept and overwrite, so an empty list of shown dialogs proves that the
    // refusal came earlier.
    CorrectPresenter presenter({Choice{wxID_YES, true}});
    EXPECT_EQ(MessageOf([&] { unit.CorrectImages(nullptr, {0}); }), "全景图工具程序库在此系统上没有校正设置对话框");
    EXPECT_EQ(ProjectText(unit.GetProject()), before);
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_EQ(m_Folder.Names("photos"), std::set<std::string>{"a.jpg"});
}

TEST_F(CorrectCommandTest, AFailedOverwriteKeepsTheSourceByteIdentical)
{
    auto unit = MakeCorrectingUnit();
    AddPhotos(*unit, {"a.jpg"});
    const std::string before = ReadBytes(Photos("a.jpg"));
    // The unprivileged user must be able to pass through the outer folder, or the save would fail
    // for a reason other than the one tested.
    ASSERT_EQ(chmod(m_Folder.Native().c_str(), 0755), 0);
    // Without write permission on the folder, no file can be created, renamed or removed in it.
    ASSERT_EQ(chmod(Photos().c_str(), 0555), 0);
    CorrectPresenter presenter({Choice{wxID_YES, true}});
    // Root ignores permissions: only a plain user's save into the folder fails.
    const int code = ResultAsUnprivilegedUser(
        [&] { return MessageOf([&] { unit->CorrectImages(nullptr, {0}); }).empty() ? 1 : 0; });
    // Write permission has to return before the folder is cleaned up, since a plain user could not
    // delete its entries otherwise.
    chmod(Photos().c_str(), 0755);
    EXPECT_EQ(code, 0) << "the save must fail";
    EXPECT_EQ(ReadBytes(Photos("a.jpg")), before);
    // The listing also catches a partly written or temporary file left beside the photograph.
    EXPECT_EQ(m_Folder.Names("photos"), std::set<std::string>{"a.jpg"});
    EXPECT_EQ(FileNameOf(*unit, 0), Photos("a.jpg"));
}
