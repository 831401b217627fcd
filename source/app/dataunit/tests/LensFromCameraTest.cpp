// The project's lens from camera values: the focal-length formulas against numpy, the fisheye
// guess, the camera-data dialog's answers and the lens of the first rowA shot.
#include "DataUnitCommandSupport.h"
#include "OutsideProgram.h"
#include "ProjectTestSupport.h"
#include "RowATestSupport.h"
#include "TorxCameraValues.h"
#include "TorxImageFileProbe.h"
#include "TorxImageInfo.h"
#include "TorxLensFromFocalLength.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkException.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <optional>
#include <sstream>

namespace
{
// Diagonal of a 36 x 24 mm frame, as 36² + 24² = 1872, about 43.27 mm. Dividing it by a crop
// factor gives the sensor diagonal for that factor, which is how the tables below write their
// sensors.
const double kFullFrame = std::sqrt(1872.0);
}

TEST(LensFromFocalLength, MatchesNumpyForEveryLensKind)
{
    // The expected values come from a Python script using numpy, so without numpy there is nothing
    // to compare with and the test is skipped, not failed.
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    struct Case
    {
        const char* name;
        double focalLength;
        bool fisheye;
        double diagonal;
        int width, height, images;
    };
    const Case cases[] = {
        {"circular fisheye", 8, true, 28.4, 3000, 2000, 2},
        {"circular fisheye, portrait", 8, true, 28.4, 2000, 3000, 2},
        {"circular fisheye, odd sizes", 10, true, 43.27, 3001, 1999, 1},
        {"full-frame fisheye", 10.5, true, 28.4, 4000, 3000, 2},
        {"rectilinear, the first rowA shot", 49.5, false, kFullFrame * 49.5 / 49, 1200, 900, 1},
        {"rectilinear, portrait", 18, false, 28.4, 2000, 3000, 2},
        {"rectilinear without images: 640 x 480", 20, false, kFullFrame, 0, 0, 0},
        {"circular fisheye without images", 8, true, 28.4, 0, 0, 0},
        {"full-frame fisheye without images", 16, true, kFullFrame, 0, 0, 0},
    };
    std::ostringstream input;
    std::vector<std::vector<double>> ours;
    for (const Case& c : cases)
    {
        TorxProject project(true);
        AddImages(project, c.images);
        for (const auto& image : project.images)
        {
            image->width = c.width;
            image->height = c.height;
        }
        // Starting values that the call has to change: all three go back to 0 and the camera-data
        // flag turns on. Defaults here would let a call that skips them pass.
        project.lens.a = project.lens.b = project.lens.c = 0.25;
        project.useExif = false;
        InitializeLensFromFocalLength(project, c.focalLength, c.fisheye, c.diagonal);
        EXPECT_TRUE(project.useExif) << c.name;
        EXPECT_EQ(project.lens.a + project.lens.b + project.lens.c, 0) << c.name;
        // Each case gives seven numbers, lens type, field of view, crop factor and the four of the
        // crop rectangle, in the order in which the script's output is read back.
        std::vector<double> values{double(project.lens.lensType), project.lens.hfov, project.lens.focalLengthMultiplier};
        // Without images there is no crop to ask for, so an empty rectangle fills the four places
        // and every case keeps the same length.
        const TvkRect first = c.images > 0 ? project.images[0]->GetCropPixelRect() : TvkRect{};
        for (const auto& image : project.images)
        {
            EXPECT_EQ(image->GetCropPixelRect(), first) << c.name << ": every image cropped alike";
        }
        values.insert(values.end(), {double(first.x), double(first.y), double(first.width), double(first.height)});
        ours.push_back(values);
        // 17 significant digits carry a double through text unchanged, so the script computes from
        // exactly the same input. Fewer digits could cost more than the tolerance allows.
        input << std::setprecision(17) << c.focalLength << " " << c.fisheye << " " << c.diagonal
              << " " << c.width << " " << c.height << "\n";
    }
    TemporaryFolder folder;
    WriteBytes(folder.Native("cases.in"), input.str());
    // Must succeed before the output is read; otherwise the comparison below would fail for a
    // reason that has nothing to do with the lens.
    ASSERT_EQ(oracle::RunPython({oracle::SourcePath("source/app/dataunit/tests/oracles/lens_from_focal_length.py"),
                                 folder.Native("cases.in"), folder.Native("cases.out")}),
              0);
    std::istringstream results(ReadBytes(folder.Native("cases.out")));
    for (std::size_t i = 0; i < ours.size(); ++i)
        for (std::size_t k = 0; k < ours[i].size(); ++k)
        {
            double expected = 0;
            // Output that ends early stops the test at the case it broke off in, instead of
            // comparing against zeros.
            ASSERT_TRUE(results >> expected) << cases[i].name;
            // The tolerance is absolute up to 1 and relative above it: a crop corner at 500 may
            // differ by 5e-10, a value of 0 by 1e-12.
            EXPECT_NEAR(ours[i][k], expected, 1e-12 * std::max(1.0, std::fabs(expected)))
                << cases[i].name << ", value " << k;
        }
}

TEST(LensFromFocalLength, RefusesLengthsNothingCanBeComputedFrom)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN needs its own row because every ordering comparison with it is false, so a plain test
    // for "not above 0" lets it through. Infinity is above 0 and passes such a test as well.
    for (const auto& [f, d] : std::vector<std::pair<double, double>>{{0, 28.4}, {8, 0}, {-1, 28.4}, {nan, 28.4},
                                                                     {8, std::numeric_limits<double>::infinity()}})
    {
        TorxProject project(true);
        AddImages(project, 1);
        const std::string before = WriteProjectFile(project, kProjectFile, "").utf8_string();
        EXPECT_THROW(InitializeLensFromFocalLength(project, f, false, d), TvkException) << f << " " << d;
        // The refusal has to come before the first write, so that a caller catching the exception
        // still has the project it had.
        EXPECT_EQ(WriteProjectFile(project, kProjectFile, "").utf8_string(), before) << f << " " << d;
    }
}

TEST(LensFromFocalLength, AFirstImageWithoutAWidthKeepsTheFieldOfView)
{
    // Images whose size is not known yet measure 0: no field of view follows from them.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{0, 0}, {0, 480}})
        for (bool fisheye : {false, true})
        {
            TorxProject project(true);
            AddImages(project, 1);
            // One image of unknown size is not the same as no image: an empty project falls back
            // on 640 x 480, but here the field of view is left alone. The second pair shows that a
            // known height does not make up for a missing width.
            project.images[0]->width = width;
            project.images[0]->height = height;
            project.lens.hfov = 50;
            InitializeLensFromFocalLength(project, 16, fisheye, 43.27);
            EXPECT_EQ(project.lens.hfov, 50) << width << " x " << height << ", fisheye " << fisheye;
        }
}

TEST(LensFromFocalLength, GuessesFisheyesByEitherRule)
{
    struct Case
    {
        const char* name;
        // The focal length times the converter factor times the crop factor is the 35 mm
        // equivalent: 8 * 1.5 * 2 = 24. The crop factor comes from the diagonal, as kFullFrame /
        // diagonal.
        double focalLength, factor, diagonal;
        bool fisheye;
    };
    // Either rule is enough: a focal length up to 15 with a crop factor up to 1.85, or an
    // equivalent up to 15. For 10.5 mm on 28.4 mm the crop is 1.52 and the equivalent 16, so only
    // the first rule holds. For 7 mm at crop 2 only the second does, with 14. The row with 15 and
    // 1.85 shows that the limits themselves still count.
    const Case cases[] = {
        {"10.5 mm on a 28.4 mm diagonal: short lens, small crop", 10.5, 1, 28.4, true},
        {"7 mm at crop 2.0: 14 mm equivalent", 7, 1, kFullFrame / 2, true},
        {"20 mm on full frame", 20, 1, kFullFrame, false},
        {"15 mm at crop 1.85: both limits reached", 15, 1, kFullFrame / 1.85, true},
        {"8 mm at crop 2.0 with a 1.5 converter: 24 mm equivalent", 8, 1.5, kFullFrame / 2, false},
        {"4 mm at crop 3.0 with a converter: 12 mm equivalent", 4, 1, kFullFrame / 3, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AssumeFisheyeLens(c.focalLength, c.factor, c.diagonal, TorxFisheyeLimits()), c.fisheye) << c.name;
    }
}

class LensFromCameraTest : public DataUnitFixture
{
protected:
    // Setting null returns the function in use, which has to be saved before the probe is
    // installed. Saved later, it would be the installed one, and the destructor would put back the
    // wrong function.
    LensFromCameraTest() : m_PreviousProbe(SetImageInfoFunction(nullptr))
    {
        InstallImageInfoProbe();
        m_Unit = MakeDataUnit();
    }
    ~LensFromCameraTest() override { SetImageInfoFunction(m_PreviousProbe); }

    TorxProject& Project() { return m_Unit->GetProject(); }
    std::string Text() { return WriteProjectFile(Project(), kProjectFile, "").utf8_string(); }
    static wxString Shot(const char* name) { return wxString::FromUTF8(rowa::kRowA + name); }

    TorxImageInfoFunction m_PreviousProbe;
    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(LensFromCameraTest, IncompleteOrUnconfirmedValuesGoThroughTheDialog)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Reply = CommandPresenter::ExifReply;
    struct Case
    {
        const char* name;
        bool acceptExif;
        TorxCameraValues values;
        // What the dialog answers if it opens; nothing means the user cancels.
        std::optional<Reply> reply;
        bool dialog;
        bool result;
        // Compared only when a lens is set; -1 marks rows where none is.
        int lensType;
        // "#-useexif" afterwards: a cancelled confirmation changes nothing, while the automatic
        // set-up that ends without camera data turns it off.
        bool useExif;
    };
    // The reply holds focal length, sensor diagonal, converter factor and fisheye. Accepted values
    // of 10.5 mm on 28.4 mm pass the fisheye guess and end as type 3, while a reply that says no
    // fisheye ends as type 0. In the last row OK is pressed with the focal length still at -1,
    // which counts the same as a cancel.
    const Case cases[] = {
        {"complete values accepted", true, {10.5, 28.4, 1, "M", "X"}, std::nullopt, false, true, 3, true},
        {"confirmation asked", false, {10.5, 28.4, 1, "M", "X"}, Reply{20, kFullFrame, 1, false}, true, true, 0, true},
        {"confirmation cancelled", false, {10.5, 28.4, 1, "M", "X"}, std::nullopt, true, false, -1, true},
        {"no focal length", true, {-1, 28.4, 1, "M", "X"}, Reply{8, 28.4, 1, true}, true, true, 2, true},
        {"a focal length of 0 counts as missing", true, {0, 28.4, 1, "M", "X"}, Reply{8, 28.4, 1, true}, true, true, 2,
         true},
        {"a diagonal of 0 counts as missing", true, {8, 0, 1, "M", "X"}, std::nullopt, true, false, -1, false},
        {"a focal length that is not a number", true, {nan, 28.4, 1, "M", "X"}, std::nullopt, true, false, -1, false},
        {"OK with the focal length still unknown sets nothing", true, {-1, 28.4, 1, "M", "X"}, Reply{-1, 28.4, 1, false},
         true, false, -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Unit = MakeDataUnit();
        TorxProject& project = Project();
        AddImages(project, 2);
        // None of the expected types is 1, so a lens left unset cannot pass for one that was set.
        project.lens.lensType = 1;
        project.useExif = true;
        const std::string before = Text();
        CommandPresenter presenter;
        // One reply is queued even where no dialog is expected, so an unwanted dialog is caught by
        // the count of those shown.
        presenter.exifReplies.push_back(c.reply);

        EXPECT_EQ(m_Unit->SetLensFromExif(nullptr, c.acceptExif, c.values), c.result);
        ASSERT_EQ(presenter.exifShown.size(), c.dialog ? 1u : 0u);
        if (c.dialog)
        {
            const CommandPresenter::ExifShown& shown = presenter.exifShown[0];
            EXPECT_DOUBLE_EQ(shown.aspect, 4.0 / 3);
            // NaN is not equal even to itself, so that row has to ask both sides whether they are
            // NaN. All other rows compare the numbers directly.
            EXPECT_TRUE(std::isnan(c.values.focalLength) ? std::isnan(shown.focalLength)
                                                          : shown.focalLength == c.values.focalLength);
            // The dialog gets the values as the camera gave them, so a missing diagonal given as 0
            // is shown as 0.
            EXPECT_EQ(shown.sensorDiagonal, c.values.sensorDiagonal);
            EXPECT_EQ(shown.focalMultiplier, 1);
            // Even 10.5 mm on 28.4 mm, which the guess would take for a fisheye, opens with the
            // box off. The dialog gets the limits of the guess along with it, as the next lines
            // check.
            EXPECT_FALSE(shown.fisheye);
            EXPECT_EQ(shown.maxFocalLength, 15);
            EXPECT_EQ(shown.maxMultiplier, 1.85);
            EXPECT_EQ(shown.maxEquivFocalLength, 15);
            EXPECT_EQ(shown.make, "M");
            EXPECT_EQ(shown.model, "X");
        }
        EXPECT_EQ(project.useExif, c.useExif);
        if (c.result)
        {
            EXPECT_EQ(project.lens.lensType, c.lensType);
        }
        else
        {
            // The text from before was written with the flag on. Turning it on again takes out the
            // one allowed difference, so any other change shows.
            project.useExif = true;
            EXPECT_EQ(Text(), before) << "only the camera-data flag changed";
        }
    }
}

TEST_F(LensFromCameraTest, TheFirstRowAShotGivesItsRectilinearLens)
{
    CommandPresenter presenter;
    // Without an image there is no file to read, and the user is not asked either: the call just
    // returns false.
    EXPECT_FALSE(m_Unit->LoadLensFromExif(nullptr, true)) << "no images";
    EXPECT_TRUE(presenter.exifShown.empty());

    TorxImage* image = Project().AppendImage();
    image->fileName.Set(Shot("IMG_100.jpg"));
    image->width = 1200;
    image->height = 900;
    ASSERT_TRUE(m_Unit->LoadLensFromExif(nullptr, true));
    EXPECT_TRUE(presenter.exifShown.empty());
    EXPECT_EQ(Project().lens.lensType, 0);
    // 49.5 mm with a 35 mm value of 49 on a 4:3 sensor: 2 atan(0.8 sqrt(1872) / 98).
    EXPECT_NEAR(Project().lens.hfov, 38.906, 0.01);
    // On a 4:3 sensor the width is 0.8 of the diagonal. Half of it over the focal length is 0.4 *
    // (43.27 * 49.5 / 49) / 49.5; the 49.5 cancels, leaving 0.8 * 43.27 / 98 = 0.353, and twice
    // its arc tangent is 38.906 degrees.
    EXPECT_NEAR(Project().lens.hfov, 38.90612125568708, 1e-9);
}

TEST_F(LensFromCameraTest, AnUnreadableFirstImageOffersTheFactorOne)
{
    // The file tells nothing, not even its converter factor: the dialog starts from none (1),
    // so confirming a focal length and a sensor size sets the lens.
    TorxImage* image = Project().AppendImage();
    // A file that does not exist, so the probe has nothing to give and the values come only from
    // the dialog.
    image->fileName.Set(Shot("no-such-shot.jpg"));
    image->width = 1200;
    image->height = 900;
    CommandPresenter presenter;
    presenter.exifReplies.push_back(CommandPresenter::ExifReply{20, kFullFrame, 1, false});
    EXPECT_TRUE(m_Unit->LoadLensFromExif(nullptr, true));
    ASSERT_EQ(presenter.exifShown.size(), 1u);
    // An unknown focal length reaches the dialog as -1, while an unknown converter factor arrives
    // as 1. A factor of -1 would spoil the lens for a user who fills in only the two missing
    // values.
    EXPECT_EQ(presenter.exifShown[0].focalLength, -1);
    EXPECT_EQ(presenter.exifShown[0].focalMultiplier, 1);
    EXPECT_EQ(Project().lens.lensType, 0);
}

TEST_F(LensFromCameraTest, OnlyTheFirstImageOfAnEmptyProjectSetsTheLens)
{
    struct Case
    {
        const char* name;
        bool useExif;
        bool imageBefore;
        bool lensSet;
    };
    const Case cases[] = {
        {"empty project using camera data", true, false, true},
        {"empty project not using camera data", false, false, false},
        {"project with an image", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Unit = MakeDataUnit();
        CommandPresenter presenter;
        // Added before the field of view is set below, so whatever lens these two bring is
        // overwritten and cannot disturb the check.
        if (c.imageBefore)
            m_Unit->AutoAddRelatedImages({Shot("IMG_103.jpg"), Shot("IMG_102.jpg")}, 0, 0);
        // A value the camera data does not give: 77 afterwards means the lens was left alone,
        // 38.906 that it was read from the first shot.
        Project().lens.hfov = 77;
        Project().useExif = c.useExif;
        // Two files: no offer of the rest of the series.
        m_Unit->AutoAddRelatedImages({Shot("IMG_100.jpg"), Shot("IMG_101.jpg")}, 0, 0);
        if (c.lensSet)
        {
            EXPECT_NEAR(Project().lens.hfov, 38.90612125568708, 1e-9);
        }
        else
        {
            EXPECT_EQ(Project().lens.hfov, 77);
        }
        // The camera data of the first shot is complete, so adding files never stops for the
        // dialog, whether the lens is set or not.
        EXPECT_TRUE(presenter.exifShown.empty());
    }
}

// The crop factor answered for a camera whose files tell no sensor size is kept with the user's
// options: the next project of that camera, in this run or the next, is not asked again.
// Another camera, a camera without a name and a cancelled question keep nothing.
TEST_F(LensFromCameraTest, TheCropFactorAnsweredForACameraIsAskedOnce)
{
    using Reply = CommandPresenter::ExifReply;
    // The focal length is known but the diagonal is -1, so the crop factor is the one thing the
    // user has to supply.
    const TorxCameraValues noSensor{24, -1, 1, "Orvex Test", "Camera One"};
    // Runs one project's worth of asking and returns whether the lens was set and how many dialogs
    // opened. The new project each time keeps the last lens from standing in for a remembered
    // answer.
    const auto setLens = [this](const TorxCameraValues& camera, std::optional<Reply> reply) {
        m_Unit->NewProject(false, false);
        AddImages(Project(), 1);
        CommandPresenter presenter;
        // With an empty reply a dialog would be cancelled and the result false, so a true result
        // with no dialog can come only from the kept answer.
        presenter.exifReplies.push_back(reply);
        const bool set = m_Unit->SetLensFromExif(nullptr, true, camera);
        return std::pair{set, presenter.exifShown.size()};
    };
    // Cancelled: nothing kept, so the next project asks again.
    EXPECT_EQ(setLens(noSensor, std::nullopt), std::pair(false, std::size_t{1}));
    // A diagonal of kFullFrame / 1.5 is a crop factor of 1.5, the number looked for after each
    // later project.
    EXPECT_EQ(setLens(noSensor, Reply{24, kFullFrame / 1.5, 1, false}), std::pair(true, std::size_t{1}));
    EXPECT_NEAR(Project().lens.focalLengthMultiplier, 1.5, 1e-12);
    // The next project of the camera: no question, the answer's crop factor.
    EXPECT_EQ(setLens(noSensor, std::nullopt), std::pair(true, std::size_t{0}));
    EXPECT_NEAR(Project().lens.focalLengthMultiplier, 1.5, 1e-12);
    // And after the program started again over the same options.
    m_Unit.reset();
    // The old unit is gone before the new one is built, so 1.5 can come back only from the stored
    // options and not from memory the unit held.
    m_Unit = MakeDataUnit();
    EXPECT_EQ(setLens(noSensor, std::nullopt), std::pair(true, std::size_t{0}));
    EXPECT_NEAR(Project().lens.focalLengthMultiplier, 1.5, 1e-12);
    // The focal length is the file's own, each time.
    TorxCameraValues longer = noSensor;
    // Only the crop factor is remembered. Had the whole answer been kept, the project would come
    // out at 24 mm instead of 50.
    longer.focalLength = 50;
    EXPECT_EQ(setLens(longer, std::nullopt), std::pair(true, std::size_t{0}));
    EXPECT_NEAR(Project().GetFocalLength(), 50, 1e-9);
    // Another camera, and one whose files name none, are asked.
    TorxCameraValues other = noSensor;
    // The maker stays the same, so this shows that the model is part of what an answer is kept
    // under.
    other.model = "Camera Two";
    EXPECT_EQ(setLens(other, std::nullopt), std::pair(false, std::size_t{1}));
    const TorxCameraValues unnamed{24, -1, 1, "", ""};
    // The answer sets this project's lens, but without a name there is nothing to keep it under,
    // so the next call asks again. Kept under an empty name, it would apply to every nameless
    // camera.
    EXPECT_EQ(setLens(unnamed, Reply{24, kFullFrame / 2, 1, false}), std::pair(true, std::size_t{1}));
    EXPECT_EQ(setLens(unnamed, std::nullopt), std::pair(false, std::size_t{1}));
    // A sensor size the file tells wins over the kept answer.
    TorxCameraValues told = noSensor;
    // A full-frame diagonal means a crop factor of 1. Seeing 1 and not 1.5 shows that the kept
    // answer only fills a gap and does not replace what the file says.
    told.sensorDiagonal = kFullFrame;
    EXPECT_EQ(setLens(told, std::nullopt), std::pair(true, std::size_t{0}));
    EXPECT_NEAR(Project().lens.focalLengthMultiplier, 1, 1e-12);
}
