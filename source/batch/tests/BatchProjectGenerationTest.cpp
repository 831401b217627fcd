// Generating project files from proposals: rowA's lens from its EXIF data against Python, the
// EXIF turn with and without honouring it, numbered names, the fisheye assumption and the
// camera dialog asked once per camera, cancelled, or not at all.
#include "DataUnitCommandSupport.h"
#include "TorxBatchProjectGeneration.h"
#include "TorxImage.h"
#include "TorxImageFileProbe.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Each test gets a fresh folder and a template read anew, so a test may change m_Template or fill
// the folder without affecting the next. The tests build proposals of image files, run the
// generation on them and then check the files on disk, the parsed projects or the cameras that
// were asked about.
class BatchProjectGeneration : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallImageInfoProbe();
        ReadRowAProject(m_Template);
    }

    // The rowA shots copied into the test's folder, as one proposal.
    TorxBatchBuilderProjects::Item RowACopy()
    {
        // copy_file creates no folders, so this has to come first. It also refuses an existing
        // target, so a test can call this helper only once.
        std::filesystem::create_directories(m_Folder.Native("rowA"));
        TorxBatchBuilderProjects::Item proposal(new TorxBatchBuilderProject);
        // The order matters: the generated project is named after the first shot, "IMG_100
        // Panorama.orp".
        for (const char* name : {"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"})
        {
            const std::string copy = m_Folder.Native(std::string("rowA/") + name);
            std::filesystem::copy_file(oracle::SourcePath(std::string("examples/rowA/") + name), copy);
            proposal->Append(wxString::FromUTF8(copy));
        }
        return proposal;
    }

    TemporaryFolder m_Folder;
    TorxProject m_Template{false};
};

// What Python computes from the file's EXIF data (through exiftool) for a rectilinear lens:
// the sensor from the 35 mm equivalent, its width from the image's aspect.
double PythonHfov(const std::string& file)
{
    // The focal length cancels out, so the result rests on the 35 mm equivalent and the aspect
    // alone. At 1200x900 the width is 0.8 of the diagonal: an equivalent of 50 mm would give 2 *
    // atan(43.27 * 0.8 / 100), about 38.2 degrees. repr prints enough digits for std::stod to
    // restore the same double, which the 1e-9 comparison needs.
    static const char kScript[] = R"(
import json, math, subprocess, sys
d = json.loads(subprocess.run(["exiftool", "-n", "-j", sys.argv[1]], capture_output=True, check=True).stdout)[0]
f, w, h = d["FocalLength"], d["ImageWidth"], d["ImageHeight"]
diagonal = math.hypot(36, 24) * f / d["FocalLengthIn35mmFormat"]
print(repr(math.degrees(2 * math.atan(diagonal * w / math.hypot(w, h) / (2 * f)))))
)";
    const oracle::Outcome outcome = oracle::Execute({oracle::PythonPath(), "-c", kScript, file});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errorOutput;
    return std::stod(outcome.output);
}

// Parses the file into a fresh project, so that the checks see what was saved and not what was in
// memory.
std::unique_ptr<TorxProject> ReadBack(const wxString& path)
{
    auto project = std::make_unique<TorxProject>(false);
    ReadProjectFile(ReadTextFileLines(path), kProjectFile, *project, true, false, path);
    return project;
}

TEST_F(BatchProjectGeneration, RowAGetsItsSizeAndLensFromExifUnderFreeNames)
{
    if (!ToolExists("exiftool"))
        GTEST_SKIP() << "exiftool is missing (scripts/install-deps.sh installs it)";
    CommandPresenter presenter;
    TorxBatchBuilderProjects proposals;
    proposals.Insert(0, RowACopy());
    TbqWrittenFiles files;
    GenerateBatchProjects(nullptr, proposals, m_Template, files, TorxFisheyeAssumptions());
    // The same proposals again: the first name is now taken, so the second file gets " (1)" and
    // the first stays as it was.
    GenerateBatchProjects(nullptr, proposals, m_Template, files, TorxFisheyeAssumptions());
    const std::vector<wxString>& written = files.GetPaths();
    EXPECT_EQ(written, (std::vector<wxString>{m_Folder.Path("rowA/IMG_100 Panorama.orp"),
                                              m_Folder.Path("rowA/IMG_100 Panorama (1).orp")}));
    EXPECT_TRUE(presenter.exifCameras.empty());

    const auto project = ReadBack(written[0]);
    ASSERT_EQ(project->GetImageCount(), 4);
    for (const auto& image : project->images)
    {
        EXPECT_EQ(image->width, 1200);
        EXPECT_EQ(image->height, 900);
    }
    EXPECT_EQ(project->lens.lensType, 0) << "rectilinear";
    EXPECT_NEAR(project->lens.hfov, PythonHfov(m_Folder.Native("rowA/IMG_100.jpg")), 1e-9);
    // The number in the name leaves no trace in the contents.
    EXPECT_EQ(ReadBytes(written[0].utf8_string()), ReadBytes(written[1].utf8_string()));
}

TEST_F(BatchProjectGeneration, TheExifTurnIsARollUnlessHonoured)
{
    if (!ToolExists("exiftool"))
        GTEST_SKIP() << "exiftool is missing (scripts/install-deps.sh installs it)";
    const std::string turned = m_Folder.Native("turned.jpg");
    std::filesystem::copy_file(oracle::SourcePath("examples/rowA/IMG_100.jpg"), turned);
    // Orientation 6 means a quarter turn clockwise for display. With -n exiftool takes the 6 as
    // the raw value and not as a description.
    ASSERT_EQ(RunTool({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", turned}), 0);
    struct Case
    {
        bool honour;
        int width, height;
        double roll;
    };
    // The turn shows up in one place only: either the size stays 1200x900 and the roll is 90, or
    // the sides swap to 900x1200 and the roll is 0. Both together would turn the image twice.
    for (const Case c : {Case{false, 1200, 900, 90}, Case{true, 900, 1200, 0}})
    {
        SCOPED_TRACE(c.honour);
        TorxProject shapeless(false);
        shapeless.honorExifOrientation = c.honour;
        TorxBatchBuilderProject files;
        files.Append(wxString::FromUTF8(turned));
        TorxProject target(false);
        // Declared inside the loop, so that nothing remembered from one case reaches the next.
        std::map<wxString, double> diagonals;
        double lastFocalLength = -1;
        BuildProjectFromTemplate(files, target, shapeless, TorxFisheyeAssumptions(), diagonals, lastFocalLength);
        ASSERT_EQ(target.GetImageCount(), 1);
        EXPECT_EQ(target.images[0]->width, c.width);
        EXPECT_EQ(target.images[0]->height, c.height);
        EXPECT_EQ(target.images[0]->roll, c.roll);
        EXPECT_EQ(target.honorExifOrientation, c.honour);
    }
}

// Two proposals of a camera whose files give a focal length but no sensor size.
TEST_F(BatchProjectGeneration, TheCameraDialogIsAskedOncePerCameraAndItsCancelWritesNothing)
{
    if (!ToolExists("exiftool") || !ToolExists("convert"))
        GTEST_SKIP() << "exiftool or ImageMagick's convert is missing (scripts/install-deps.sh installs them)";
    TorxBatchBuilderProjects proposals;
    for (const char* name : {"a.jpg", "b.jpg"})
    {
        const std::string file = m_Folder.Native(name);
        ASSERT_EQ(RunTool({"convert", "-size", "16x12", "xc:gray", file}), 0);
        ASSERT_EQ(RunTool({"exiftool", "-q", "-overwrite_original", "-Make=NoSize", "-Model=X1", "-FocalLength=20",
                           file}),
                  0);
        TorxBatchBuilderProjects::Item proposal(new TorxBatchBuilderProject);
        proposal->Append(wxString::FromUTF8(file));
        proposals.Insert(proposals.NumElements(), proposal);
    }
    struct Case
    {
        const char* name;
        bool useExif;
        // The dialog's answers in order; nullopt stands for Cancel.
        std::deque<std::optional<CommandPresenter::ExifReply>> replies;
        std::vector<std::string> asked;
        std::vector<std::string> written;
    };
    // The first case holds one reply for two proposals of the same camera, so the second project
    // has to reuse the answer. Cancel comes at the first proposal, before any file is written.
    const Case cases[] = {
        {"answered once", true, {CommandPresenter::ExifReply{20, 28.4, 1, false}}, {"NoSize/X1"},
         {"a Panorama.orp", "b Panorama.orp"}},
        {"cancelled", true, {std::nullopt}, {"NoSize/X1"}, {}},
        {"no camera data used", false, {}, {}, {"a Panorama.orp", "b Panorama.orp"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Template.SetBool(&m_Template.useExif, c.useExif);
        CommandPresenter presenter;
        presenter.exifReplies = c.replies;
        TbqWrittenFiles files;
        // Bound before the call, so it still shows what was written when the generation throws.
        const std::vector<wxString>& written = files.GetPaths();
        try
        {
            GenerateBatchProjects(nullptr, proposals, m_Template, files, TorxFisheyeAssumptions());
            // Reached only without an exception, so a cancelled run that returns normally fails
            // here.
            EXPECT_FALSE(c.written.empty()) << "no TvkAbort";
        }
        catch (const TvkAbort&)
        {
            EXPECT_TRUE(c.written.empty());
        }
        EXPECT_EQ(presenter.exifCameras, c.asked);
        // The folder itself is searched too, so a file left behind but not reported would be
        // noticed. The length check keeps the subtraction from wrapping around on short names.
        std::vector<std::string> names;
        for (const std::string& name : m_Folder.Names())
            if (name.size() > 4 && name.substr(name.size() - 4) == ".orp")
                names.push_back(name);
        EXPECT_EQ(names, c.written);
        // Fatal on a mismatch, because written[1] is read below.
        ASSERT_EQ(written.size(), c.written.size());
        if (!c.useExif)
        {
            EXPECT_NEAR(ReadBack(written[1])->lens.hfov, m_Template.lens.hfov, 1e-12) << "the template's lens stays";
        }
        // Frees the names for the next case, which would otherwise find these files and get
        // numbered names.
        for (const wxString& file : written)
            std::filesystem::remove(file.utf8_string());
    }
}

TEST(BatchFisheyeAssumption, FirstRuleWithoutConverterSecondWithTheEquivalentFocalLength)
{
    struct Case
    {
        double focalLength, diagonal;
        bool fisheye;
    };
    // Against the 43.27 mm diagonal of a 36x24 frame, the equivalents are about 12.2 mm for 8 mm,
    // 27.4 mm for 18 mm and 14.0 mm for 7 mm on the smaller sensor. Only the 18 mm lens is too
    // long to pass for a fisheye.
    for (const Case c : {Case{8, 28.4, true}, Case{18, 28.4, false}, Case{7, 21.6, true}})
    {
        SCOPED_TRACE(c.focalLength);
        EXPECT_EQ(AssumeFisheyeLens(c.focalLength, 1, c.diagonal, TorxFisheyeAssumptions()), c.fisheye);
    }
}
}
