// The stitch command of the data unit: the questions before a stitch through a scripted
// presenter, the preview opened in a fake viewer and deleted at exit, the temporary-space
// message, the Panorama Tools route's settings from the options and its console stitch.
#include "DataUnitTestSupport.h"
#include "FifoWriterOutput.h"
#include "OrvexApp.h"
#include "StitchTestProjects.h"
#include "TbqFileSystem.h"
#include "TbqMessageBoxes.h"
#include "TbqPanoramaToolsBridge.h"
#include "TorxPrivateFolder.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxWarnings.h"

#include <deque>
#include <set>
#include <sys/stat.h>

namespace
{
// Answers from a script, in order, and records what was shown. A message beyond the script
// is answered Cancel.
class ScriptedPresenter : public TbqMessagePresenter
{
public:
    // The tick defaults to off, so an answer can be written with its button alone.
    struct Answer
    {
        int button;
        bool tick = false;
    };
    // Holds copies, so the messages can be examined after the call that showed them has returned.
    struct Shown
    {
        wxString message;
        int icon;
        std::vector<TbqMessageButton> buttons;
        wxString checkBoxLabel;
    };

    // Goes through the same path as a message with a box, so both kinds share one script and one
    // record. The empty label marks a message without a box, and its tick is dropped.
    int Present(const wxString& message, int icon, bool, const std::vector<TbqMessageButton>& buttons) override
    {
        bool ignored;
        return PresentWithCheckBox(message, icon, buttons, wxString(), ignored);
    }
    int PresentWithCheckBox(const wxString& message, int icon, const std::vector<TbqMessageButton>& buttons,
                            const wxString& label, bool& checked) override
    {
        // Recorded before the script is consulted, so an unexpected message beyond its end still
        // appears in the list.
        shown.push_back({message, icon, buttons, label});
        // Taken as a copy: the pop below destroys the front element.
        const Answer answer = script.empty() ? Answer{wxID_CANCEL} : script.front();
        if (!script.empty())
            script.pop_front();
        checked = answer.tick;
        return answer.button;
    }

    // What kind of message each shown one was.
    std::vector<std::string> Kinds() const
    {
        // Reduces the long texts to short words that the tables can list. The first match wins,
        // and a text that matches none is returned whole, so a failure shows the unexpected
        // message itself.
        std::vector<std::string> kinds;
        for (const Shown& s : shown)
        {
            const std::string text = s.message.utf8_string();
            kinds.push_back(text.find("TIFF") != std::string::npos            ? "tiff"
                            : text.starts_with("拼接这个方案需要至多")         ? "space"
                            : text.find("已经存在") != std::string::npos       ? "overwrite"
                            : text.find("控制点已经被修改") != std::string::npos ? "points"
                                                                                 : text);
        }
        return kinds;
    }

    std::deque<Answer> script;
    std::vector<Shown> shown;
};

const ScriptedPresenter::Answer kOk{wxID_OK};
const ScriptedPresenter::Answer kCancel{wxID_CANCEL};
const ScriptedPresenter::Answer kOkSilenced{wxID_OK, true};

class StitchCommandTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        // The presenter and the warning function are set outside the fixture's own objects, so the
        // previous ones are kept and put back in TearDown. With this warning function, the
        // warnings reach the scripted presenter as questions.
        m_PreviousPresenter = SetMessagePresenter(&presenter);
        m_PreviousWarning = SetWarningFunction(AskWarningOkCancel);
    }
    void TearDown() override
    {
        // The scripted presenter is a member and dies with the fixture, so its pointer must be
        // taken back here.
        SetMessagePresenter(m_PreviousPresenter);
        SetWarningFunction(m_PreviousWarning);
    }

    // The two-image project, written to pano.tif, which exists already.
    TorxProject& MakeProject(TorxDataUnit& unit, int width)
    {
        // The reference belongs to the unit and is valid only as long as the unit is. The file
        // with "old" in it is what raises the overwrite question, and its content shows later
        // whether anything wrote to it.
        TorxProject& project = unit.GetProject();
        MakeTwoImageProject(project, width);
        project.outputSettings.outputFile = m_Folder.Path("pano.tif");
        WriteBytes(m_Folder.Native("pano.tif"), "old");
        return project;
    }

    // A data unit whose huge project has two warnings pending: the TIFF size and the space.
    std::unique_ptr<TorxDataUnit> MakeHugeProjectUnit()
    {
        auto unit = MakeDataUnitOver({{"AllowOver4GB", true}});
        MakeProject(*unit, kHugeWidth);
        return unit;
    }

    ScriptedPresenter presenter;

private:
    TbqMessagePresenter* m_PreviousPresenter = nullptr;
    TorxWarningFunction m_PreviousWarning = nullptr;
};

TEST_F(StitchCommandTest, WarningsAndTheOverwriteQuestionInOrder)
{
    // The script holds exactly the answers a case should use up. Too many questions show in the
    // list of kinds, too few in the answers left over.
    struct Case
    {
        const char* name;
        bool preview;
        bool forBatch;
        bool batchStitches;
        std::vector<ScriptedPresenter::Answer> script;
        std::vector<std::string> shown;
        bool aborted;
    };
    // Example: "overwrite declined" answers OK to the size, OK to the space and Cancel to the
    // file, so three kinds are shown and the check aborts. A hand-over to the batch that does not
    // stitch leaves out the file question and needs two answers.
    const Case cases[] = {
        {"Cancel on the first warning stops at once", false, false, true, {kCancel}, {"tiff"}, true},
        {"every warning, then the overwrite question", false, false, true, {kOk, kOk, kOk},
         {"tiff", "space", "overwrite"}, false},
        {"overwrite declined", false, false, true, {kOk, kOk, kCancel}, {"tiff", "space", "overwrite"}, true},
        {"preview: its copy warns of nothing and never asks to overwrite", true, false, true, {}, {}, false},
        {"batch hand-over that stitches", false, true, true, {kOk, kOk, kOk}, {"tiff", "space", "overwrite"}, false},
        {"batch hand-over that does not stitch", false, true, false, {kOk, kOk}, {"tiff", "space"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new unit for each case, so no option or project change carries over to the next one.
        const auto unit = MakeHugeProjectUnit();
        unit->GetProject().defaults.batchStitch = c.batchStitches;
        presenter.shown.clear();
        presenter.script.assign(c.script.begin(), c.script.end());
        bool aborted = false;
        try
        {
            unit->CheckBeforeStitch(nullptr, c.preview, c.forBatch);
        }
        catch (const TvkAbort&)
        {
            // Cancel arrives as this exception. Another type is not caught here and fails the
            // test.
            aborted = true;
        }
        EXPECT_EQ(presenter.Kinds(), c.shown);
        EXPECT_EQ(aborted, c.aborted);
        EXPECT_TRUE(presenter.script.empty()) << "questions left unasked";
        // The check only asks: even after OK to overwriting, the existing file must be unchanged.
        EXPECT_EQ(ReadBytes(m_Folder.Native("pano.tif")), "old");
    }
}

TEST_F(StitchCommandTest, WarningsAskWithTheirSilencingBox)
{
    const auto unit = MakeHugeProjectUnit();
    presenter.script = {kOk, kOk, kOk};
    unit->CheckBeforeStitch(nullptr, false, false);
    // Fatal, because the checks below index into the list.
    ASSERT_EQ(presenter.shown.size(), 3u);
    const ScriptedPresenter::Shown& tiff = presenter.shown[0];
    EXPECT_TRUE(tiff.message.utf8_string().ends_with("\n\n是否无论如何都要处理?")) << tiff.message;
    EXPECT_EQ(tiff.icon, wxICON_QUESTION);
    EXPECT_EQ(tiff.checkBoxLabel, U("不再显示"));
    const std::vector<TbqMessageButton> buttons{{wxID_OK, U("确定")}, {wxID_CANCEL, U("取消(&C)"), true}};
    // Compares the buttons as a list, so their order and labels count as well as their numbers.
    EXPECT_EQ(tiff.buttons, buttons);
    EXPECT_EQ(presenter.shown[1].checkBoxLabel, U("")) << "the space warning cannot be silenced";
    // An OK without the tick must leave the warning switched on.
    EXPECT_TRUE(unit->GetConfig().GetValue("WarnStitchTIFF4GB").AsBool()) << "its default";
}

TEST_F(StitchCommandTest, SilencedWarningStaysSilentUntilItsKeyIsSetAgain)
{
    const auto unit = MakeHugeProjectUnit();
    // Runs the same unit each time, so an answer stored by one run affects the next; only the
    // presenter starts afresh.
    const auto run = [&](std::vector<ScriptedPresenter::Answer> script) {
        presenter.shown.clear();
        presenter.script.assign(script.begin(), script.end());
        unit->CheckBeforeStitch(nullptr, false, true);
        return presenter.Kinds();
    };
    // Together with the batch argument in the helper this leaves out the overwrite question, so
    // the scripts need answers for the warnings alone.
    unit->GetProject().defaults.batchStitch = false;
    // The tick belongs to the first answer, the one for the TIFF size, and turns that warning's
    // option off.
    EXPECT_EQ(run({kOkSilenced, kOk}), (std::vector<std::string>{"tiff", "space"}));
    EXPECT_FALSE(unit->GetConfig().GetValue("WarnStitchTIFF4GB").AsBool());
    EXPECT_EQ(run({kOk}), std::vector<std::string>{"space"}) << "the space warning every time";
    unit->GetConfig().SetValue("WarnStitchTIFF4GB", true);
    EXPECT_EQ(run({kOk, kOk}), (std::vector<std::string>{"tiff", "space"}));
}

// The names in the process's folder of temporary outputs.
std::set<std::string> TemporaryOutputs()
{
    // A set makes the comparison independent of the order in which the folder lists its entries.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(NativePath(GetTemporaryOutputFolder())))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(StitchCommandTest, PreviewChecksLeaveNoTemporaryOutputBehind)
{
    const auto unit = MakeDataUnit();
    MakeProject(*unit, kSmallWidth);
    // The folder belongs to the whole process and may already hold outputs of other tests, so the
    // names are compared before and after instead of expecting none.
    const std::set<std::string> before = TemporaryOutputs();
    unit->CheckBeforeStitch(nullptr, true, false);
    EXPECT_EQ(TemporaryOutputs(), before) << "the checks passed";

    // No image in the preview: nothing to stitch.
    for (const std::unique_ptr<TorxImage>& image : unit->GetProject().images)
        image->includeInPreview = false;
    // The refusal leaves through an exception, so the line below checks the clean-up on that path
    // and not only on the normal one.
    EXPECT_THROW(unit->CheckBeforeStitch(nullptr, true, false), TvkException);
    EXPECT_EQ(TemporaryOutputs(), before) << "the checks refused";
}

TEST_F(StitchCommandTest, AskWithDontAskAgainKeepsTheAnswerOnlyAfterOk)
{
    // The option's value before and after is part of each row, because a tick may only be stored
    // together with OK and only when there is a key.
    struct Case
    {
        const char* name;
        const char* key;
        bool stored;  // the key's value before
        ScriptedPresenter::Answer answer;
        bool shown;
        bool aborted;
        bool storedAfter;
    };
    // "silenced before" carries Cancel on purpose: if the question were asked after all, the case
    // would abort and fail. In "no key, OK" the tick has no option to go to, so "WarnTest" stays
    // true.
    const Case cases[] = {
        {"OK", "WarnTest", true, kOk, true, false, true},
        {"OK, silenced", "WarnTest", true, kOkSilenced, true, false, false},
        {"Cancel", "WarnTest", true, kCancel, true, true, true},
        {"silenced before", "WarnTest", false, kCancel, false, false, false},
        {"no key, Cancel", "", true, kCancel, true, true, true},
        {"no key, OK", "", true, kOkSilenced, true, false, true},
    };
    const auto unit = MakeDataUnit();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The unit is shared by all the cases, so the stored value is set anew for each.
        unit->GetConfig().SetValue("WarnTest", c.stored);
        presenter.shown.clear();
        // Replaces the whole script, which also removes an answer that the case before never used.
        presenter.script = {c.answer};
        bool aborted = false;
        try
        {
            unit->AskWithDontAskAgain("warning", U(c.key));
        }
        catch (const TvkAbort&)
        {
            aborted = true;
        }
        EXPECT_EQ(presenter.shown.size(), c.shown ? 1u : 0u);
        EXPECT_EQ(aborted, c.aborted);
        EXPECT_EQ(unit->GetConfig().GetValue("WarnTest").AsBool(), c.storedAfter);
    }
}

TEST_F(StitchCommandTest, TemporarySpaceEstimateOnItsOwn)
{
    const auto unit = MakeDataUnit();
    TorxProject& project = MakeProject(*unit, kSmallWidth);
    unit->ShowTempSpaceEstimate(false);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].icon, wxICON_INFORMATION);
    EXPECT_TRUE(presenter.shown[0].message.utf8_string().ends_with("，因而应该有足够的空间。"))
        << presenter.shown[0].message;

    // The same project with only its stitcher changed, so the refusal depends on that setting and
    // not on the size.
    project.stitcher = kWeftmaker;
    try
    {
        unit->ShowTempSpaceEstimate(false);
        ADD_FAILURE() << "a Weftmaker project has no estimate";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage(), U("对于使用 Weftmaker 方案拼接，该功能不可用。在创建全景图标签的高级选项里选择'使用 Orvex 拼接'。"));
    }
    // Still the one message from the first call: the refusal is thrown and not shown as well.
    EXPECT_EQ(presenter.shown.size(), 1u);
}

// The running application for the preview's registration, deleted at the end like the
// program's own.
class ScopedApplication
{
public:
    // wxWidgets only keeps the pointer set here; the object itself belongs to m_App.
    ScopedApplication() : m_App(std::make_unique<OrvexApp>()) { wxApp::SetInstance(m_App.get()); }
    ~ScopedApplication() { End(); }
    // May be called early by a test and again by the destructor: the second call finds m_App empty
    // and does nothing.
    void End()
    {
        // Cleared first, so wxWidgets does not hold a pointer to an application that is being
        // deleted.
        wxApp::SetInstance(nullptr);
        m_App.reset();
    }

private:
    std::unique_ptr<OrvexApp> m_App;
};

// A program that writes its arguments, one a line, into the pipe ORVEX_VIEWER_RECORD.
void WriteRecordingViewer(const std::string& path)
{
    // The quoted "$@" keeps an argument with blanks in one piece, and printf repeats its format
    // for each argument, so each one ends with a line feed.
    WriteBytes(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$ORVEX_VIEWER_RECORD\"\n");
    // The viewer is started as a program, so the file needs the right to execute.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST_F(StitchCommandTest, PreviewOpensInTheViewerAndGoesAtExit)
{
    const std::string image = m_Folder.Native("shot.png");
    if (RunTool({"convert", "-size", "80x60", "gradient:red-blue", image}) != 0)
        GTEST_SKIP() << "ImageMagick's convert is missing";
    WriteRecordingViewer(m_Folder.Native("viewer"));
    const auto unit = MakeDataUnitOver({{"PTViewerApp", m_Folder.Path("viewer")}});
    TorxProject& project = unit->GetProject();
    TorxImage& shot = AppendImageOfSize(project, 60, 80, 60);
    shot.fileName.Set(wxString::FromUTF8(image));
    SetEquirectangularOutput(project, 60, 45, 160, 120);
    project.previewWidth = 160;
    project.previewHeight = 120;
    project.outputSettings.outputFile = m_Folder.Path("pano.jpg");
    const std::string record = m_Folder.Native("record");
    // A pipe instead of a plain file: the reader waits for the viewer to open and close it, so the
    // test needs no delay to know that the viewer is done.
    ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
    // Must be set before the viewer starts, because a program inherits the environment as it is at
    // its start.
    m_Environment.Set("ORVEX_VIEWER_RECORD", record.c_str());

    // Declared after the unit, so the application goes first if the test returns early, while the
    // unit still exists.
    ScopedApplication application;
    unit->CheckBeforeStitch(nullptr, true, false);
    // The script box has no effect on the own renderer.
    unit->CreatePanorama(nullptr, true, true);
    std::string opened = ReadFromFifoWriter(record);
    // The suffix test includes the line feed the viewer adds after its argument; it is taken off
    // below to get a usable path.
    ASSERT_TRUE(opened.ends_with(".jpg\n")) << opened;
    opened.pop_back();
    EXPECT_TRUE(std::filesystem::exists(opened));
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Native("pano.jpg"))) << "the project's own output";
    // The text after << is built only on a failure, when at least one message was shown, so front
    // never meets an empty list.
    EXPECT_TRUE(presenter.shown.empty()) << presenter.Kinds().front();

    // The preview was still there just before this call and the unit lives on after it, so it is
    // the end of the application that deletes the file.
    application.End();
    EXPECT_FALSE(std::filesystem::exists(opened)) << opened;
}

TEST_F(StitchCommandTest, PanoramaToolsRouteTakesItsProgramsFromTheOptions)
{
    struct Case
    {
        const char* name;
        TbqConfigValues options;
        TbqPanoramaToolsBridge expected;
    };
    // Only the fields that come from options are set; the script editor has none and is checked
    // separately.
    TbqPanoramaToolsBridge configured;
    configured.stitcherApp = "/opt/weftmaker";
    configured.seamweaveOptions = "-s 2";
    configured.enblendOptions = "--wrap";
    configured.seamweaveApp = "/opt/seamweave";
    configured.enblendApp = "/usr/bin/enblend";
    configured.showConsole = true;
    // The first row compares with an untouched bridge: with nothing stored, the options must give
    // the same values as the bridge's own defaults.
    const Case cases[] = {
        {"new store", {}, TbqPanoramaToolsBridge()},
        {"every option set",
         {{"WeftmakerApp", "/opt/weftmaker"},
          {"SeamweaveOptions", "-s 2"},
          {"EnblendOptions", "--wrap"},
          {"SeamweaveApp", "/opt/seamweave"},
          {"EnblendApp", "/usr/bin/enblend"},
          {"ShowBlendPluginConsoleWindow", true}},
         configured},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto unit = MakeDataUnitOver(c.options);
        TbqPanoramaToolsBridge bridge;
        // Each field starts with a value that differs from the expected one, so a field that is
        // left unset fails even where its expected value is the default.
        bridge.stitcherApp = "stale";
        bridge.seamweaveOptions = "stale";
        bridge.enblendOptions = "stale";
        bridge.seamweaveApp = "stale";
        bridge.enblendApp = "stale";
        // A boolean has no third value to start from, so it gets the opposite of the expected one.
        bridge.showConsole = !c.expected.showConsole;
        // Any address that is not null will do here: the test only compares the pointer and does
        // not use what it points to.
        TbqScriptEditor* const editor = reinterpret_cast<TbqScriptEditor*>(&bridge);
        bridge.scriptEditor = editor;
        unit->ConfigurePanoToolsStitcher(bridge);

        EXPECT_EQ(bridge.stitcherApp, c.expected.stitcherApp);
        EXPECT_EQ(bridge.seamweaveOptions, c.expected.seamweaveOptions);
        EXPECT_EQ(bridge.enblendOptions, c.expected.enblendOptions);
        EXPECT_EQ(bridge.seamweaveApp, c.expected.seamweaveApp);
        EXPECT_EQ(bridge.enblendApp, c.expected.enblendApp);
        EXPECT_EQ(bridge.showConsole, c.expected.showConsole);
        EXPECT_EQ(bridge.scriptEditor, editor) << "a field the options do not own";
    }
}

// Without windows nobody can show the script: a console stitch with "show script" set sends it
// to the stitcher as written, as the stitch did before it could be shown.
TEST_F(StitchCommandTest, ConsoleWeftmakerStitchGoesOnWithoutTheScriptShown)
{
    // No presenter means no windows, the state of a console run. TearDown still puts back the one
    // from before SetUp.
    SetMessagePresenter(nullptr);
    // The example is copied so that the stitch writes its results into the temporary folder and
    // not beside the sources.
    const std::string rowA = std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/";
    for (const char* name : {"rowA.orp", "IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"})
        std::filesystem::copy_file(rowA + name, m_Folder.Native(name));
    // The stand-in stitcher keeps the script it was sent and writes a result of every kind.
    const std::string stitcher = m_Folder.Native("stitcher");
    // The script is the program's third argument and the result's path without its extension is
    // the second. Writing all four extensions gives the stitch a result to find whichever format
    // the project asks for.
    WriteBytes(stitcher, "#!/bin/sh\ncp \"$3\" \"" + m_Folder.Native("sent") +
                             "\"\nfor e in tif jpg png psd; do echo x > \"$2.$e\"; done\n");
    std::filesystem::permissions(stitcher, std::filesystem::perms::owner_all);
    const auto unit = MakeDataUnitOver({{"WeftmakerApp", wxString::FromUTF8(stitcher)}});
    unit->OpenProject(m_Folder.Path("rowA.orp"), false);
    {
        // The braces end the lock before the stitch starts, so the change of stitcher is finished
        // by then.
        TbqUpdateLocker lock(&unit->GetProject());
        unit->GetProject().stitcher = kWeftmaker;
    }
    // The two handlers tell the outcomes apart: an abort means the stitch stopped to show the
    // script, other errors report their own message.
    try
    {
        unit->StitchJob(nullptr, nullptr, false, true);
    }
    catch (const TvkAbort&)
    {
        ADD_FAILURE() << "a console stitch stopped for a script nobody can show";
    }
    catch (const TvkException& e)
    {
        ADD_FAILURE() << e.GetMessage();
    }
    // The copied script names the project's first image, which shows that the stitcher really was
    // started with this project's script and not just that no exception came.
    EXPECT_NE(ReadBytes(m_Folder.Native("sent")).find("IMG_100.jpg"), std::string::npos) << "the script went on";
}
}
