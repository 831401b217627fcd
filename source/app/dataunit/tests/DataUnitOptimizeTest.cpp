// The optimise command: acceptance of the optimiser's error through a stand-in optimiser, the
// checks and questions before it, levelling by line control points, cancel and failure
// leaving the project as it was, and the rowA truth found by both optimisers.
#include "BitmapTestSupport.h"
#include "DataUnitCommandSupport.h"
#include "RowATestSupport.h"
#include "TbqPano12Library.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPositionOptimizer.h"

#include "TvkVirtualMemoryManagerV2.h"

#include <cmath>
#include <filesystem>
#include <functional>

namespace
{
constexpr double kThrows = -1;

// Tests fill errors before a command and read runs after it. An empty script makes each run end
// with error 0, so a test that does not care about the error can leave it alone.
class OptimizeCommandTest : public DataUnitFixture
{
protected:
    OptimizeCommandTest()
    {
        TorxDataUnitServices services = Services();
        // Each run takes the next error of the script; kThrows fails the run.
        services.runPositionOptimizer = [this](TvkPositionOptimizer& optimizer, bool initialize) {
            // Noted before anything can throw, so a failing run is listed too.
            runs.push_back(initialize ? "incremental" : "plain");
            const double error = errors.empty() ? 0 : errors.front();
            if (!errors.empty())
                errors.pop_front();
            if (error == kThrows)
                throw TvkException(wxString::FromUTF8("优化失败"));
            // Gives a progress that was cancelled beforehand a place to throw TvkAbort; without a
            // progress the check is left out.
            if (optimizer.m_Progress)
                optimizer.m_Progress->CheckAbort(true);
            optimizer.m_Error = error;
        };
        unit = std::make_unique<TorxDataUnit>(false, services);
    }

    TorxProject& Project() { return unit->GetProject(); }

    // Two images joined by one normal control point, the history of one entry.
    void MakeTwoImages()
    {
        MakeTwoImagesWithOnePoint(Project());
        // Cleared after the project is filled, so that the one entry left holds this state: tests
        // expect 1 entry after a command without effect and 2 after an accepted one.
        unit->GetUndoHandler().Clear(true);
    }

    std::unique_ptr<TorxDataUnit> unit;
    std::deque<double> errors;
    std::vector<std::string> runs;
};

// Only the start of the question, which is all the test compares.
const char kReinitialize[] = "优化器不能完成图像的对准。";

// The limit itself is still accepted: 20.0 passes without a question, 20.01 asks. Refusing the
// restart, or having the question switched off, keeps the result with its high error, so every row
// ends with an optimised project and a new undo entry.
TEST_F(OptimizeCommandTest, ErrorAbove20AsksWhetherToStartAgainFromScratch)
{
    using Answer = CommandPresenter::Answer;
    struct Case
    {
        const char* name;
        std::deque<double> errors;
        bool ask;
        std::deque<Answer> answers;
        std::vector<std::string> runs;
        int questions;
        bool askAfterwards;
    };
    // Trace of the last row: the first run takes 20.01 and asks, yes starts the incremental run
    // with 0, and the plain run after it ends at 30, which is above 20 and yet brings no second
    // question.
    const Case cases[] = {
        {"accepted", {20.0}, true, {}, {"plain"}, 0, true},
        {"no", {20.01}, true, {{wxID_NO}}, {"plain"}, 1, true},
        {"silenced", {20.01}, true, {{wxID_NO, true}}, {"plain"}, 1, false},
        {"not asking", {20.01}, false, {}, {"plain"}, 0, false},
        // The restart initialises and never asks again in the same command.
        {"yes", {20.01, 0, 30}, true, {{wxID_YES}}, {"plain", "incremental", "plain"}, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeTwoImages();
        Project().defaults.optimizerAskReinitialize = c.ask;
        errors = c.errors;
        runs.clear();
        CommandPresenter presenter(c.answers);
        unit->RunOptimizer(nullptr, false);
        EXPECT_EQ(runs, c.runs);
        ASSERT_EQ(static_cast<int>(presenter.asked.size()), c.questions);
        if (c.questions > 0)
        {
            EXPECT_TRUE(presenter.asked[0].starts_with(kReinitialize));
            EXPECT_EQ(presenter.labels[0], "不再为这个方案询问");
            EXPECT_EQ(presenter.shownButtons[0],
                      (std::vector<TbqMessageButton>{{wxID_YES, wxString::FromUTF8("是(&Y)"), true},
                                                     {wxID_NO, wxString::FromUTF8("否(&N)")}}));
        }
        EXPECT_EQ(presenter.resultsShown, 1);
        EXPECT_EQ(Project().defaults.optimizerAskReinitialize, c.askAfterwards);
        EXPECT_TRUE(Project().hasBeenOptimized);
        EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 2);
        EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), "优化器");
    }
}

TEST_F(OptimizeCommandTest, RejectedResultsCancelAndFailuresLeaveTheProjectAsItWas)
{
    struct Case
    {
        const char* name;
        double error;
        bool accept;
        bool abort;
        bool fails;
    };
    // The cancelled and the failed row accept results, so an unchanged project there cannot come
    // from a refusal. Error 1 is far below 20 and raises no question.
    const Case cases[] = {
        {"rejected", 1, false, false, false},
        {"cancelled", 1, true, true, false},
        {"failed", kThrows, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeTwoImages();
        const std::string before = ProjectText(Project());
        errors = {c.error};
        CommandPresenter presenter;
        presenter.acceptResults = c.accept;
        TvkMultiLevelProgress progress;
        presenter.jobProgress = &progress;
        // Cancelled before the command starts, so the first abort check on this progress throws.
        if (c.abort)
            progress.Abort();
        if (c.abort)
            EXPECT_THROW(unit->RunOptimizer(nullptr, false), TvkAbort);
        else if (c.fails)
            EXPECT_THROW(unit->RunOptimizer(nullptr, false), TvkException);
        else
            unit->RunOptimizer(nullptr, false);
        EXPECT_EQ(ProjectText(Project()), before);
        EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 1);
    }
}

TEST_F(OptimizeCommandTest, EveryRefusalHasItsMessageInOrder)
{
    TorxDataUnitServices services = Services();
    services.pano12Library = kPano12LibraryName;
    TorxDataUnit withLibrary(false, services);
    // The last two rows need the library present, otherwise the message about the missing library
    // would come first.
    if (!withLibrary.IsPano12Available())
        GTEST_SKIP() << "libpano13 is not installed (scripts/install-deps.sh installs it)";
    struct Case
    {
        const char* name;
        std::function<void(TorxProject&)> spoil;
        bool library;
        const char* message;
    };
    const Case cases[] = {
        {"no active point", [](TorxProject& p) { p.controlPoints[0]->active = false; }, true,
         "方案没有任何(激活的)控制点，所以没有任何东西被优化。"},
        {"linked", [](TorxProject& p) { p.images[1]->linkToPrevious = true; }, true,
         "你的方案包含链接在一起的图像。它不支持全景图工具优化器。请选择'使用 Orvex 优化'代替。"},
        {"viewpoint", [](TorxProject& p) { p.images[1]->optimizeViewpoint = true; }, true,
         "你的方案使用视点修正，但它不支持全景图工具优化器。请选择'使用 Orvex 优化'代替。"},
        {"no library", [](TorxProject&) {}, false,
         "你已选择使用全景图工具来优化，但全景图工具没有安装在你的计算机上。请安装 libpano13 (Debian 软件包 "
         "libpano13-3)，或者选择'使用 Orvex 优化'代替。"},
        {"projection", [](TorxProject& p) { p.outputSettings.projection = 3; }, true,
         "只有直线、柱面或等距圆柱投影里的全景图可以使用全景图工具优化。请选择'优化使用:Orvex'或切换到不同的全景图投影。"},
        {"compression", [](TorxProject& p) { p.outputSettings.cylindricalCompressionY = 0.5; }, true,
         "这个方案使用水平或垂直压缩投影，它不被全景图工具支持。请选择'优化使用:Orvex'代替。"},
    };
    // Each project also carries every later reason, so the first reason wins.
    for (size_t k = 0; k < std::size(cases); ++k)
    {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        MakeTwoImages();
        TorxProject& project = Project();
        project.optimizer = 1;
        // A projection the Panorama Tools check accepts, so that the compression row is not
        // refused for its projection first.
        project.outputSettings.projection = 1;
        // For the viewpoint row k is 2, so the project gets the viewpoint, projection and
        // compression reasons and must still be refused for the viewpoint. The no library row
        // changes nothing in the project; its reason lies in the data unit chosen below.
        for (size_t later = k; later < std::size(cases); ++later)
            cases[later].spoil(project);
        TorxDataUnit& checker = c.library ? withLibrary : *unit;
        try
        {
            checker.CheckOptimizerPossible(project, true);
            ADD_FAILURE() << "no refusal";
        }
        catch (const TvkException& e)
        {
            EXPECT_EQ(e.GetMessage().utf8_string(), c.message);
        }
    }
    // The own optimiser needs only an active point.
    MakeTwoImages();
    Project().images[1]->linkToPrevious = true;
    // A refusal would throw and fail the test; the link set above is one that Panorama Tools
    // refuses.
    unit->CheckOptimizerPossible(Project(), false);
}

TEST_F(OptimizeCommandTest, LevellingAndShearQuestionsChangeWhatTheirAnswersSay)
{
    using Answer = CommandPresenter::Answer;
    struct Case
    {
        const char* name;
        std::deque<Answer> answers;
        bool warn;
        int questions;
        bool aborts;
        bool flagsSet;
        bool warnAfterwards;
    };
    // Only OK sets optimizeP. No goes on without it, Cancel throws TvkAbort and changes nothing,
    // and the warning is switched off just where the answer carries true.
    const Case cases[] = {
        {"yes", {{wxID_OK}}, true, 1, false, true, true},
        {"no", {{wxID_NO}}, true, 1, false, false, true},
        {"no, silenced", {{wxID_NO, true}}, true, 1, false, false, false},
        {"cancel", {{wxID_CANCEL}}, true, 1, true, false, true},
        {"silenced before", {}, false, 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeTwoImages();
        TorxProject& project = Project();
        // The settings that bring up the question: a line control point in the project while the
        // first image has optimizeP off and the simple optimiser is not in use.
        project.simpleOptimizer = false;
        project.images[0]->optimizeP = false;
        TorxControlPoint line;
        line.type = 1;
        project.AddControlPoint(&line);
        // Set for each case, because an earlier one may have silenced it.
        unit->GetConfig().SetValue("WarnHVCPWrongSettings", c.warn);
        CommandPresenter presenter(c.answers);
        if (c.aborts)
            EXPECT_THROW(unit->CheckLevelingSettings(), TvkAbort);
        else
            unit->CheckLevelingSettings();
        ASSERT_EQ(static_cast<int>(presenter.asked.size()), c.questions);
        if (c.questions)
        {
            EXPECT_EQ(presenter.labels[0], "不再询问");
            EXPECT_EQ(presenter.shownButtons[0].size(), 3u);
        }
        EXPECT_EQ(project.images[0]->optimizeP, c.flagsSet);
        EXPECT_EQ(unit->GetConfig().GetValue("WarnHVCPWrongSettings").AsBool(), c.warnAfterwards);
    }

    struct ShearCase
    {
        const char* name;
        bool ownLens;
        int answer;
        int questions;
        bool aborts;
    };
    const ShearCase shearCases[] = {
        {"shared lens, ok", false, wxID_OK, 1, false},
        {"shared lens, cancel", false, wxID_CANCEL, 1, true},
        {"own lens, cancel", true, wxID_CANCEL, 1, true},
    };
    for (const ShearCase& c : shearCases)
    {
        SCOPED_TRACE(c.name);
        MakeTwoImages();
        TorxProject& project = Project();
        // The two flags go either on the project or on the images, never on both, so each row
        // shows that the check looks at the place its lens setting calls for.
        project.optimizeG = project.optimizeT = !c.ownLens;
        for (const auto& image : project.images)
        {
            image->ownLens = c.ownLens;
            image->optimizeG = image->optimizeT = c.ownLens;
        }
        CommandPresenter presenter(std::deque<Answer>{{c.answer}});
        if (c.aborts)
            EXPECT_THROW(unit->CheckShearSettings(), TvkAbort);
        else
            unit->CheckShearSettings();
        EXPECT_EQ(static_cast<int>(presenter.asked.size()), c.questions);
    }
    // Only one of the two shears optimised: nothing to ask.
    MakeTwoImages();
    Project().optimizeG = true;
    CommandPresenter presenter;
    unit->CheckShearSettings();
    EXPECT_TRUE(presenter.asked.empty());
}

// The rowA shots with control points mapped by the truth, every yaw 0 but the anchor's, as
// the data unit's project; one optimiser thread.
class RowAOptimizeTest : public DataUnitFixture
{
protected:
    RowAOptimizeTest() : shots(rowa::ReadTruth()), unit(MakeDataUnit()), project(unit->GetProject())
    {
        unit->GetConfig().SetValue("NumThreads", 1);
        rowa::AddShots(project, shots, rowa::kRowA);
        rowa::AddTruePoints(project, shots);
        // Control points fix the images only relative to each other, so one image must stay put.
        // With the anchor at its true yaw and its angles held, the other yaws can be compared with
        // the truth directly.
        TorxImage& anchor = *project.images[0];
        anchor.yaw = shots[0].yaw;
        anchor.optimizeY = anchor.optimizeP = anchor.optimizeR = false;
        project.optimizeV = false;
        project.optimizeB = false;
        project.simpleOptimizer = false;
        project.SyncLinkedImageValues();
        // Emptied last, so that the single entry holds the finished project.
        unit->GetUndoHandler().Clear(true);
        // The Panorama Tools route writes its files to the program-wide manager's swap folder:
        // a folder of this test's own, so that tests running beside it cannot add theirs.
        TvkVirtualMemoryManagerV2::Global().SetSwapFolders({m_Folder.Path() + "/"}, {true});
    }
    // The manager outlives the test, so it has to let go of the folder before the base class
    // destroys m_Folder.
    ~RowAOptimizeTest() override { TvkVirtualMemoryManagerV2::Global().SetSwapFolders({}, {}); }

    // All yaws but the anchor's start at 0, so passing takes an optimiser that has really moved
    // the images to within 0.05 degrees.
    void ExpectTrueYaws()
    {
        for (size_t i = 0; i < shots.size(); ++i)
            EXPECT_NEAR(project.images[i]->yaw, shots[i].yaw, 0.05) << i;
    }

    // The files the Panorama Tools route may leave in the swap folder.
    static std::vector<std::string> TemporaryFiles()
    {
        std::vector<std::string> names;
        // With one folder set by the fixture, this is the test's own.
        const std::string folder = TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(1000000).utf8_string();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("orxtemp"))
                names.push_back(entry.path().string());
        return names;
    }

    std::vector<rowa::Shot> shots;
    // Must stay declared before project, which refers into it.
    std::unique_ptr<TorxDataUnit> unit;
    TorxProject& project;
};

TEST_F(RowAOptimizeTest, OwnOptimiserFindsTheTrueYaws)
{
    ASSERT_TRUE(TorxDataUnit::RunOwnOptimizer(nullptr, project, false));
    ExpectTrueYaws();
}

// The shots form one row, where the points hardly tell distortion from the field of view. The
// simple optimiser, which chooses the lens values itself, holds a, b and c there; a user who
// chose them with the advanced settings has them fitted: from b = 0.02, towards the true 0.
TEST_F(RowAOptimizeTest, OwnOptimiserFitsDistortionInARowOnlyWhenTheUserChoseIt)
{
    constexpr double kStartB = 0.02;
    for (const bool simple : {true, false})
    {
        SCOPED_TRACE(simple ? "simple optimiser" : "advanced settings");
        TorxProject copy(false);
        // Each round works on its own copy, so the fit of one does not reach the other.
        copy = project;
        copy.simpleOptimizer = simple;
        copy.optimizeA = copy.optimizeB = copy.optimizeC = true;
        copy.lens.b = kStartB;
        for (const auto& image : copy.images)
        {
            image->lens.b = kStartB;
        }
        ASSERT_TRUE(TorxDataUnit::RunOwnOptimizer(nullptr, copy, false));
        if (simple)
        {
            // Compared exactly: the value must be left alone, not fitted and brought back to
            // nearly the same.
            EXPECT_EQ(copy.lens.b, kStartB);
        }
        else
        {
            // The fit must at least halve the start value, to below 0.01 on either side of 0.
            EXPECT_LT(std::abs(copy.lens.b), kStartB / 2);
        }
    }
}

TEST_F(RowAOptimizeTest, PanoramaToolsOptimiserFindsTheTrueYaws)
{
    if (!IsPano12Available())
        GTEST_SKIP() << "libpano13 is not installed (scripts/install-deps.sh installs it)";
    project.optimizer = 1;
    project.outputSettings.projection = 2;
    // Taken before the run, so that only files this run leaves behind make a difference.
    const std::vector<std::string> before = TemporaryFiles();
    TorxDataUnit::OptimizeProject(nullptr, project);
    ExpectTrueYaws();
    EXPECT_TRUE(project.hasBeenOptimized);
    EXPECT_EQ(TemporaryFiles(), before);
}

// Replaces the script on its way to the library.
class ScriptReplacingPresenter : public CommandPresenter
{
public:
    // The script comes by reference, so the replacement is what goes on to the library; returning
    // true lets the run continue.
    bool ShowScript(wxWindow*, wxString& script, const wxString&) override
    {
        script = "# nothing to optimise\n";
        return true;
    }
};

TEST_F(RowAOptimizeTest, PanoramaToolsOptimiserWithoutAResultFailsAndLeavesNothingBehind)
{
    if (!IsPano12Available())
        GTEST_SKIP() << "libpano13 is not installed (scripts/install-deps.sh installs it)";
    TorxDataUnitServices services = Services();
    services.pano12Library = kPano12LibraryName;
    TorxDataUnit withLibrary(false, services);
    // Hides the fixture's member of the same name, which is why the assignment below reads
    // this->project.
    TorxProject& project = withLibrary.GetProject();
    project = this->project;
    project.optimizer = 1;
    project.outputSettings.projection = 2;
    withLibrary.GetUndoHandler().Clear(true);
    withLibrary.GetConfig().SetValue("ShowScriptOptimizer", true);
    // Taken after the settings above, so that only what the run itself changes can show.
    const std::string before = ProjectText(project);
    const std::vector<std::string> files = TemporaryFiles();
    ScriptReplacingPresenter presenter;
    try
    {
        withLibrary.RunOptimizer(nullptr, false);
        ADD_FAILURE() << "no message";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage().utf8_string(), "全景图工具优化器没有返回结果。");
    }
    // The failure comes before the results are offered, so nothing is shown, stored or added to
    // the history.
    EXPECT_EQ(presenter.resultsShown, 0);
    EXPECT_EQ(ProjectText(project), before);
    EXPECT_EQ(withLibrary.GetUndoHandler().GetEntryCount(), 1);
    EXPECT_EQ(TemporaryFiles(), files);
}

TEST_F(RowAOptimizeTest, PanoramaToolsOptimiserRefusesLinkedAnglesItCannotHandle)
{
    if (!IsPano12Available())
        GTEST_SKIP() << "libpano13 is not installed (scripts/install-deps.sh installs it)";
    // A library with this patch takes linked angles, so there would be no refusal to test.
    if (TbqPano12Library().HasPatch200309a())
        GTEST_SKIP() << "this libpano13 links angles";
    project.optimizer = 1;
    project.linkRoll = true;
    const std::string before = ProjectText(project);
    try
    {
        TorxDataUnit::OptimizeProject(nullptr, project);
        ADD_FAILURE() << "no refusal";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage().utf8_string(), "你已链接 Y 轴和/或 Z 轴数值，但它不支持安装的全景图版本。请升级你的全景图工具的版本，"
                                                "或者取消选定'链接'复选框。");
    }
    EXPECT_EQ(ProjectText(project), before);
}

TEST_F(RowAOptimizeTest, TheCommandCancelledAtEveryAbortCheckLeavesTheProjectAsItWas)
{
    const std::string before = ProjectText(project);
    int steps = 0;
    {
        bitmaptest::CountedProgress counted;
        CommandPresenter presenter;
        presenter.jobProgress = counted.progress.get();
        // Refusing the results lets the command run through to its end, so that its abort checks
        // are all counted, while the project stays as it was for the rounds below.
        presenter.acceptResults = false;
        unit->RunOptimizer(nullptr, false);
        steps = counted.Steps();
        EXPECT_EQ(presenter.resultsShown, 1);
    }
    ASSERT_GT(steps, 0);
    ASSERT_EQ(ProjectText(project), before);
    for (const int abortAt : AbortPoints(steps, 12))
    {
        SCOPED_TRACE(abortAt);
        bitmaptest::CountedProgress counted;
        counted.abortAt = abortAt;
        CommandPresenter presenter;
        presenter.jobProgress = counted.progress.get();
        EXPECT_THROW(unit->RunOptimizer(nullptr, false), TvkAbort);
        // The abort has to take effect before the results are offered.
        EXPECT_EQ(presenter.resultsShown, 0);
        EXPECT_EQ(ProjectText(project), before);
        EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 1);
    }
}

TEST(LineLevelling, LinesSetThePitchAndTheAnchorKeepsItsYaw)
{
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    // One line: the true panorama pitched by 5 degrees, image 1 looking straight ahead, so its
    // only error is a pitch. A vertical line off the centre of image 1 leans with the pitch;
    // one through the centre would not.
    {
        SCOPED_TRACE("one line");
        TorxProject project(false);
        rowa::AddShots(project, shots, rowa::kRowA);
        rowa::SetTrueOrientations(project, shots);
        // Turning the whole panorama by image 1's own yaw brings that yaw to 0, where the next
        // rotation shows as pure pitch; at another yaw part of it would become roll.
        project.RotateAllImages(project.images[1]->yaw, 0, 0);
        ASSERT_NEAR(project.images[1]->yaw, 0, 1e-9);
        project.RotateAllImages(0, 5, 0);
        // Only the size counts here, since the sign depends on the direction of the rotation.
        ASSERT_NEAR(std::fabs(project.images[1]->pitch), 5, 1e-9);
        ASSERT_NEAR(project.images[1]->roll, 0, 1e-9);
        TorxControlPoint line;
        line.type = 1;
        // Both ends lie in image 1 at the same x. In a shot 1200 wide the centre is at 600, so 150
        // is 450 to the left of it.
        line.image1 = line.image2 = 1;
        line.x1 = line.x2 = 150;
        line.y1 = 100;
        line.y2 = 800;
        project.AddControlPoint(&line);
        TorxDataUnit::LevelWithLineControlPoints(project, 1, true, true, nullptr);
        EXPECT_NEAR(project.images[1]->yaw, 0, 1e-9);
        EXPECT_NEAR(project.images[1]->pitch, 0, 0.05);
        EXPECT_NEAR(project.images[1]->roll, 0, 1e-6);
    }
    // Two lines, in images 1 and 2, level the roll as well; the anchor keeps its yaw.
    {
        SCOPED_TRACE("two lines");
        TorxProject project(false);
        rowa::AddShots(project, shots, rowa::kRowA);
        rowa::SetTrueOrientations(project, shots);
        project.RotateAllImages(0, 5, 3);
        project.RotateAllImages(project.images[1]->yaw, 0, 0);
        // Read after both rotations: this is the value the levelling must leave in place.
        const double anchorYaw = project.images[1]->yaw;
        for (int i = 0; i < 2; ++i)
        {
            TorxControlPoint line;
            line.type = 1;
            // These lines run through the image centres, at x 600. Such a line shows only the lean
            // of its own image, but two images facing different ways settle pitch and roll
            // together.
            line.image1 = line.image2 = 1 + i;
            line.x1 = line.x2 = 600;
            line.y1 = 100;
            line.y2 = 800;
            project.AddControlPoint(&line);
        }
        TorxDataUnit::LevelWithLineControlPoints(project, 1, true, true, nullptr);
        EXPECT_NEAR(project.images[1]->yaw, anchorYaw, 1e-9);
        EXPECT_NEAR(project.images[1]->pitch, 0, 0.5);
        EXPECT_NEAR(project.images[1]->roll, 0, 0.5);
    }
    TorxProject empty(false);
    try
    {
        // No image can be the anchor, hence -1; the missing lines must be reported with a message.
        TorxDataUnit::LevelWithLineControlPoints(empty, -1, true, true, nullptr);
        ADD_FAILURE() << "no message";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage().utf8_string(), "要拉平全景图，你的方案应该包含'水平线'和'垂直线'的控制点。");
    }
}
}
