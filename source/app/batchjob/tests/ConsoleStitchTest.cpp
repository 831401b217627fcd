// The built orvex program without a display: a console stitch of the rowA example, wrong
// command lines, failures that write nothing, and Ctrl+C during the stitch.
#include "ConsoleRunSupport.h"
#include "Orphans.h"
#include "OrvexVersion.h"
#include "PosixProcess.h"
#include "TbqConfigFile.h"
#include "Tvk64BitFileStream.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace
{
const std::string kUp = "\033[1A";

std::string EmptyBar()
{
    return kUp + "[" + std::string(50, '.') + "]\n";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class ConsoleStitch : public ConsoleRunTest
{
protected:
    void SetUp() override
    {
        CopyExample({"rowA.orp", "IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"});
    }

    std::string Project() const { return m_Folder.Native("rowA/rowA.orp"); }
};

TEST_F(ConsoleStitch, StitchesTheProjectAndPrintsTheOutputLast)
{
    const oracle::Outcome run = Run({"-stitchnogui", Project()});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "");
    EXPECT_EQ(run.output.rfind("Processing " + Project() + ":\n" + EmptyBar(), 0), 0u) << run.output;
    EXPECT_NE(run.output.find(kUp + "[" + std::string(50, '|') + "]\n"), std::string::npos) << "no full bar";
    const std::string output = m_Folder.Native("rowA/rowA-panorama.jpg");
    const std::string tail = kUp + output + "\n";
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);

    std::set<std::string> expected = m_Original;
    expected.insert("rowA-panorama.jpg");
    EXPECT_EQ(m_Folder.Names("rowA"), expected);
    EXPECT_TRUE(m_Folder.Names("tmp").empty());
    // The data unit is destroyed at the end of a console run too: its options are saved.
    EXPECT_NE(ReadBytes(m_Folder.Native("config/Orvex/配置.xml")).find(R"(ConfigVersion" 类型="Int" Value="80303")"),
              std::string::npos);
    if (!ToolExists("identify"))
        GTEST_SKIP() << "ImageMagick's identify is missing (scripts/install-deps.sh installs it)";
    std::string size;
    ASSERT_EQ(RunTool({"identify", "-format", "%m %w %h", output}, &size), 0);
    EXPECT_EQ(size, "JPEG 2400 1200");
    std::string creator;
    ASSERT_EQ(RunTool({"identify", "-format", "%[EXIF:Software]", output}, &creator), 0);
    EXPECT_EQ(creator, "Orvex Pro (" ORVEX_WEB_ADDRESS ")");
}

TEST_F(ConsoleStitch, TheOwnRendererStitchesAndTheLastLineNamesAFileTheRunWrote)
{
    struct Case
    {
        const char* name;
        // Directive replacements on the rowA project, which is made small first.
        std::vector<std::pair<std::string, std::string>> edits;
        std::string printed;
    };
    const Case cases[] = {
        // The own renderer with the library's warp: no outside script stitcher is configured.
        {"warp through the library", {{"#-stitcher orvex\r", "#-stitcher orvex_pano12\r"}}, "rowA-panorama.jpg"},
        {"layers only", {{"n\"JPEG g0 q100\"", "n\"TIFF_m\""}}, "rowA-panorama0000.tif"},
        {"HDR panorama without the tone-mapped one",
         {{"#-hdroutputtonemapped\r\n", "#-hdrenabled\r\n"},
          {"#-hdrfileformat hdr", "#-hdrfileformat tiff"},
          {"#-hdrmethod fuse", "#-hdrmethod truehdr"}},
         "rowA-panorama_hdr.tif"},
    };
    const std::string original = Replaced(ReadBytes(Project()), "p w2400 h1200", "p w600 h300");
    for (const Case& c : cases)
    {
        std::string text = original;
        for (const auto& [from, to] : c.edits)
            text = Replaced(text, from, to);
        WriteBytes(Project(), text);
        const oracle::Outcome run = Run({"-stitchnogui", Project()});
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.errorOutput;
        EXPECT_NE(run.output.find("扭曲图像"), std::string::npos) << c.name << ": " << run.output;
        const std::string tail = kUp + m_Folder.Native("rowA/") + c.printed + "\n";
        ASSERT_GE(run.output.size(), tail.size()) << c.name;
        EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail) << c.name;
        EXPECT_TRUE(std::filesystem::is_regular_file(m_Folder.Native("rowA/") + c.printed)) << c.name;
        for (const std::string& name : m_Folder.Names("rowA"))
            if (!m_Original.contains(name))
                std::filesystem::remove(m_Folder.Native("rowA/") + name);
    }
}

TEST_F(ConsoleStitch, AProjectThatAsksForNoStitchIsOnlyLoaded)
{
    WriteBytes(Project(), Replaced(ReadBytes(Project()), "#-batchsettings_stitch 1", "#-batchsettings_stitch 0"));
    const oracle::Outcome run = Run({"-stitchnogui", Project()});
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "");
    // No output file: the bar's erasure is the last thing written.
    const std::string erase = kUp + std::string(52, ' ') + "\n" + kUp;
    ASSERT_GE(run.output.size(), erase.size());
    EXPECT_EQ(run.output.substr(run.output.size() - erase.size()), erase);
    ExpectNothingWritten();
}

TEST_F(ConsoleStitch, AProjectPathIsTakenByteForByteWhateverTheLocale)
{
    // A folder name in Chinese with a byte that is no UTF-8 at all: the arguments must name
    // the file they named, and the printed path must be the same bytes for the scripts.
    const std::string folder = m_Folder.Native("方案\xFF");
    std::filesystem::create_directories(folder);
    const std::string project = folder + "/rowA.orp";
    WriteBytes(project, Replaced(ReadBytes(Project()), "#-batchsettings_stitch 1", "#-batchsettings_stitch 0"));
    for (const char* locale : {"C", "C.UTF-8"})
    {
        ScopedEnvironment language;
        language.Set("LC_ALL", locale);
        const oracle::Outcome run = Run({"-stitchnogui", project});
        EXPECT_EQ(run.exitCode, 0) << locale << ": " << run.errorOutput;
        EXPECT_EQ(run.errorOutput, "") << locale;
        EXPECT_EQ(run.output.rfind("Processing " + project + ":\n", 0), 0u) << locale << ": " << run.output;
    }
}

TEST_F(ConsoleStitch, ARelativePathFromARemovedCurrentFolderNamesNoOtherFile)
{
    // The same path read from the root names the project, which must not be stitched: the
    // folder the argument was relative to is gone.
    const std::string relative = Project().substr(1);
    const int here = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(here, 0);
    const std::string gone = m_Folder.Native("gone");
    std::filesystem::create_directory(gone);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    std::filesystem::remove(gone);
    const oracle::Outcome run = Run({"-stitchnogui", relative});
    EXPECT_EQ(fchdir(here), 0);
    close(here);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.errorOutput, "未能打开文件 " + relative + " 对于读取\n");
    ExpectNothingWritten();
}

TEST_F(ConsoleStitch, WrongCommandLinesAndWindowedModesWithoutADisplayEndTheStart)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string error;
        int exitCode;
        // The console stitch checks its file count once the options are read; the windowed
        // modes end before anything is created when there is no display.
        bool optionsRead;
    };
    const std::string dump = m_Folder.Native("rowA/IMG_100.jpg");
    const std::string usage = "usage: orvex -stitchnogui project.orp -savepts output.orp\n";
    const std::string noDisplay = "无法打开图形显示: Orvex 的窗口需要一个显示。\n";
    const Case cases[] = {
        {{}, noDisplay, 1, false},
        {{Project()}, noDisplay, 1, false},
        {{"/HELP"}, noDisplay, 1, false},
        {{"-help", "main_lens.htm"}, noDisplay, 1, false},
        {{"-crash", dump}, noDisplay, 1, false},
        {{"-stitchnogui", Project(), "-savepts"}, usage, 2, false},
        {{"-stitchnogui", Project(), "-savepts", "-x"}, usage, 2, false},
        {{Project(), "-savepts"}, usage, 2, false},
        {{"-stitchnogui"}, "Usage: Orvex Pro -stitchnogui <filename.orp>\n", 2, true},
        {{"-stitchnogui", Project(), Project()}, "Usage: Orvex Pro -stitchnogui <filename.orp>\n", 2, true},
    };
    for (const Case& c : cases)
    {
        const oracle::Outcome run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.error;
        EXPECT_EQ(run.errorOutput, c.error);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(std::filesystem::exists(m_Folder.Native("config/Orvex")), c.optionsRead) << c.error;
    }
    // The dump given with "-crash" stays for the wizard; without one nothing is said.
    ExpectNothingWritten();
    const oracle::Outcome crashWithoutDump = Run({"-crash"});
    EXPECT_EQ(crashWithoutDump.exitCode, 0);
    EXPECT_EQ(crashWithoutDump.errorOutput, "");
}

// A display named but not there is no display: the same line and status as without one, and
// a wrong command line is told on standard error with its own status.
TEST_F(ConsoleStitch, AnUnusableDisplayEndsTheStartAsNoDisplayDoes)
{
    SetProgramEnvironment("DISPLAY", ":orvex-none");
    SetProgramEnvironment("XDG_RUNTIME_DIR", m_Folder.Native("tmp").c_str());
    struct Case
    {
        std::vector<std::string> arguments;
        std::string error;
        int exitCode;
    };
    const std::string noDisplay = "无法打开图形显示: Orvex 的窗口需要一个显示。\n";
    const Case cases[] = {
        {{"-help", "main_lens.htm"}, noDisplay, 1},
        {{Project()}, noDisplay, 1},
        {{Project(), "-savepts"}, "usage: orvex -stitchnogui project.orp -savepts output.orp\n", 2},
    };
    for (const Case& c : cases)
    {
        const oracle::Outcome run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.error;
        EXPECT_EQ(run.errorOutput, c.error);
        EXPECT_EQ(run.output, "");
        EXPECT_FALSE(std::filesystem::exists(m_Folder.Native("config/Orvex"))) << c.error;
    }
    ExpectNothingWritten();
}

TEST_F(ConsoleStitch, FailuresEndWithStatus1AndWriteNothing)
{
    const std::string text = ReadBytes(Project());
    WriteBytes(m_Folder.Native("rowA/notes.orp"), "shopping list\n");
    WriteBytes(m_Folder.Native("rowA/nowhere.orp"),
               Replaced(text, "#-outputfile rowA-panorama.jpg", "#-outputfile missing/rowA-panorama.jpg"));
    m_Original = m_Folder.Names("rowA");
    struct Case
    {
        std::string project;
        std::string error;
    };
    const Case cases[] = {
        {m_Folder.Native("rowA/none.orp"), "未能打开文件 " + m_Folder.Native("rowA/none.orp") + " 对于读取\n"},
        {m_Folder.Native("rowA/notes.orp"), "这不是 Orvex 方案文件。\n"},
        {m_Folder.Native("rowA/nowhere.orp"), "输出文件夹不存在:\n" + m_Folder.Native("rowA/missing/") + "\n"},
    };
    for (const Case& c : cases)
    {
        const std::string before = ReadBytes(c.project);
        const oracle::Outcome run = Run({"-stitchnogui", c.project});
        EXPECT_EQ(run.exitCode, 1) << c.project;
        EXPECT_EQ(run.errorOutput, c.error);
        EXPECT_EQ(ReadBytes(c.project), before) << c.project;
    }
    ExpectNothingWritten();
}

// A shot copied half way used to be stitched with a grey slab where its rows were missing, and
// only libjpeg's English warning, without the file's name, on standard error. Refused by name
// now; a shot whose warning loses nothing is stitched, the warning naming it in the program's
// words.
TEST_F(ConsoleStitch, ACutShotIsRefusedByNameAndAHarmlessWarningNamesItsShot)
{
    const std::string cut = m_Folder.Native("rowA/IMG_100.jpg");
    WriteBytes(cut, ReadBytes(cut).substr(0, 60000));
    const oracle::Outcome refused = Run({"-stitchnogui", Project()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.errorOutput, cut + ": 错误读取 JPEG 文件: 文件不完整，数据在图像结束之前中断\n");
    ExpectNothingWritten();

    WriteBytes(cut, ReadBytes(testpaths::SourceFolder() + "/examples/rowA/IMG_100.jpg"));
    const std::string padded = m_Folder.Native("rowA/IMG_101.jpg");
    std::string bytes = ReadBytes(padded);
    bytes.insert(bytes.find("\xFF\xDB"), "abc");
    WriteBytes(padded, bytes);
    const oracle::Outcome stitched = Run({"-stitchnogui", Project()});
    EXPECT_EQ(stitched.exitCode, 0) << stitched.errorOutput;
    EXPECT_NE(stitched.errorOutput.find(padded + ": 跳过了标记 0xdb 之前的 3 个多余字节\n"), std::string::npos)
        << stitched.errorOutput;
}

// A crop of the panorama's upper left corner, which no shot reaches, used to give a black
// panorama and status 0, its name printed as the stitch's result.
TEST_F(ConsoleStitch, AStitchInWhichNoShotShowsFailsSayingSoAndNamesNoPanorama)
{
    WriteBytes(Project(), Replaced(ReadBytes(Project()), "#-outputcrop 0 1 0 1", "#-outputcrop 0 0.1 0 0.1"));
    const oracle::Outcome run = Run({"-stitchnogui", Project()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorOutput, "没有图像落在全景图里。请检查图像的位置，以及全景图的视角和裁切。\n");
    EXPECT_EQ(run.output.find("rowA-panorama.jpg"), std::string::npos) << run.output;
    ExpectNothingWritten();
}

// The one-based number of the first line of the text that begins with prefix; the last line
// for an empty prefix.
int LineNumberOf(const std::string& text, const std::string& prefix)
{
    if (prefix.empty())
        return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const std::size_t at = text.find("\n" + prefix);
    EXPECT_NE(at, std::string::npos) << prefix;
    return 2 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Values that are no numbers gave a black panorama (the field of view of the project's line)
// or dropped a shot (its yaw), with status 0; a cut file and a point on a missing image named
// no line. Each is refused naming the project and its line, and nothing is written.
TEST_F(ConsoleStitch, AProjectThatHoldsNoNumberIsRefusedNamingItsLine)
{
    const std::string text = ReadBytes(Project());
    const std::string point = "c n9 N1 x600 y450 X100 Y450 t0\r\n";
    struct Case
    {
        std::string name;
        std::string spoilt;
        // The start of the failing line and the reason given for it.
        std::string line;
        std::string reason;
    };
    const Case cases[] = {
        {"field of view", Replaced(text, "o w1 h1 y0 r0 p0 v40 ", "o w1 h1 y0 r0 p0 vnan "), "o w1 h1", "nan 是不正确的浮点值"},
        {"yaw", Replaced(text, "o f0 y-10 ", "o f0 ynan "), "o f0 ynan", "nan 是不正确的浮点值"},
        {"infinite yaw", Replaced(text, "o f0 y10 ", "o f0 yinf "), "o f0 yinf", "inf 是不正确的浮点值"},
        {"cut inside a number", text.substr(0, text.find("#-exposureparams 0 0 0 0.4") + 22), "", "缺少数值"},
        {"point on image 9 of 4", Replaced(text, "\r\n# 优化器:", point + "\r\n# 优化器:"), "c n9", "无效的文件格式"},
    };
    for (const Case& c : cases)
    {
        WriteBytes(Project(), c.spoilt);
        const oracle::Outcome run = Run({"-stitchnogui", Project()});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.errorOutput,
                  Project() + "，第 " + std::to_string(LineNumberOf(c.spoilt, c.line)) + " 行: " + c.reason + "\n")
            << c.name;
        EXPECT_EQ(ReadBytes(Project()), c.spoilt) << c.name;
        ExpectNothingWritten();
    }
}

// A panorama of no pixels crashed the blender on a pool thread (status 139, only the crash
// dump's path printed); one of a negative size, or a field of view of 0, was refused without
// its line or stitched black with status 0. Each ends with status 1, naming the project's line.
TEST_F(ConsoleStitch, NumbersNoPanoramaCanBeMadeOfAreRefusedNamingTheirLine)
{
    const std::string text = ReadBytes(Project());
    const struct
    {
        const char* from;
        const char* to;
        const char* reason;
    } cases[] = {
        {"p w2400 h1200 ", "p w0 h1200 ", "w0: 值应该不少于 1"},
        {"p w2400 h1200 ", "p w2400 h0 ", "h0: 值应该不少于 1"},
        {"p w2400 h1200 ", "p w-100 h1200 ", "w-100: 值应该不少于 1"},
        {"o w1 h1 y0 r0 p0 v40 ", "o w1 h1 y0 r0 p0 v0 ", "v0: 值应该大于 0"},
    };
    for (const auto& c : cases)
    {
        const std::string spoilt = Replaced(text, c.from, c.to);
        WriteBytes(Project(), spoilt);
        const oracle::Outcome run = Run({"-stitchnogui", Project()});
        EXPECT_EQ(run.signal, 0) << c.to;
        EXPECT_EQ(run.exitCode, 1) << c.to;
        EXPECT_EQ(run.errorOutput,
                  Project() + "，第 " + std::to_string(LineNumberOf(spoilt, c.to)) + " 行: " + c.reason + "\n")
            << c.to;
        ExpectNothingWritten();
    }
}

TEST_F(ConsoleStitch, WarningsAreStatusTextsAndAFailedStitchWritesNothing)
{
    // Control points the optimiser has not seen give a warning; the last shot is missing.
    std::string text = Replaced(ReadBytes(Project()), "#-hasbeenoptimized 1", "#-hasbeenoptimized 0");
    text = Replaced(text, "# 控制点:\r\n", "# 控制点:\r\nc n1 N2 x600 y450 X100 Y450 t0\r\n");
    WriteBytes(Project(), Replaced(text, "\"IMG_103.jpg\"", "\"gone.jpg\""));
    const oracle::Outcome run = Run({"-stitchnogui", Project()});
    EXPECT_EQ(run.exitCode, 1);
    const std::string warning = "控制点已经被修改，但方案仍未被优化。\n你或许应该马上按下取消，并在处理之前首先运行优化。\n"
                                "象优化对准图像那样，控制点匹配得越紧密越好。";
    EXPECT_NE(run.output.find(kUp + warning + "\n\n" + EmptyBar()), std::string::npos) << run.output;
    // The system's text shares the line of the message, and the line ends.
    EXPECT_EQ(run.errorOutput, "未能读取文件: " + m_Folder.Native("rowA/gone.jpg") + ": No such file or directory 0x2\n");
    ExpectNothingWritten();
}

// A script reads a pipe or a file: it gets each line once, without cursor movement, and
// the panorama's path still last.
TEST_F(ConsoleStitch, WritesPlainLinesIntoAPipe)
{
    const oracle::Outcome run = Run({"-stitchnogui", Project()}, false);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.output.find('\033'), std::string::npos) << run.output;
    EXPECT_EQ(run.output.rfind("Processing " + Project() + ":\n[" + std::string(50, '.') + "]\n加载方案...\n", 0), 0u)
        << run.output;
    EXPECT_NE(run.output.find("\n[" + std::string(50, '|') + "]\n"), std::string::npos) << "no full bar";
    const std::string tail = "\n\n" + m_Folder.Native("rowA/rowA-panorama.jpg") + "\n";
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

TEST_F(ConsoleStitch, CtrlCTerminationAndHangUpCancelTheStitchAndLeaveNothing)
{
    // The job's first status text comes after the bar's signal handlers are in place.
    const std::string loading = EmptyBar() + kUp + std::string(52, ' ') + "\n" + kUp + "加载方案...\n";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        bool sent = false;
        const oracle::Outcome run = InProgramEnvironment([&] {
            return oracle::Execute(
                {ORVEX_PROGRAM, "-stitchnogui", Project()}, "",
                [&](pid_t child, const std::string& output) {
                    if (!sent && output.find(loading) != std::string::npos)
                        sent = kill(child, signal) == 0;
                },
                true);
        });
        EXPECT_TRUE(sent) << signal;
        EXPECT_EQ(run.signal, 0) << signal;
        EXPECT_EQ(run.exitCode, 130) << signal << ": " << run.output << run.errorOutput;
        EXPECT_NE(run.output.find("Cleaning up...\n\n"), std::string::npos) << signal << ": " << run.output;
        EXPECT_EQ(run.errorOutput, "Aborted\n") << signal;
        ExpectNothingWritten();
    }
}

// Killed outright, orvex runs nothing on its way out; the outside blender it started must
// still not go on blending for nobody.
TEST_F(ConsoleStitch, AKilledStitchTakesItsOutsideBlenderWithIt)
{
    std::filesystem::create_directories(m_Folder.Native("config/Orvex"));
    WriteConfigFile(std::make_unique<Tvk64BitFileStream>(wxString::FromUTF8(m_Folder.Native("config/Orvex/配置.xml")), 4),
                    {{"ConfigVersion", 80303}, {"SeamweaveApp", wxString::FromUTF8(FAKE_SEAMWEAVE_PROGRAM)}});
    WriteBytes(Project(), Replaced(ReadBytes(Project()), "#-blender orvex", "#-blender seamweave"));
    const std::string started = m_Folder.Native("blender-started");
    SetProgramEnvironment("ORVEX_FAKE_MODE", "block");
    SetProgramEnvironment("ORVEX_FAKE_STARTED", started.c_str());
    const orphans::ScopedSubreaper subreaper;
    const platform::ChildProcess orvex = InProgramEnvironment(
        [&] { return platform::SpawnChild({ORVEX_PROGRAM, "-stitchnogui", Project()}, true, 65536); });
    // The blender writes its pid once it blends; the bar is drained meanwhile.
    std::string pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (pid.empty() && !ended && std::chrono::steady_clock::now() < deadline)
    {
        char buffer[4096];
        bool outputEnded = false;
        while (platform::ReadAvailable(orvex.stdOutFd, buffer, sizeof buffer, outputEnded) > 0)
        {
        }
        int exitCode = 0;
        ended = platform::TryReapChild(orvex.pid, exitCode);
        const std::string text = std::filesystem::exists(started) ? ReadBytes(started) : "";
        if (text.find('\n') != std::string::npos)
            pid = text.substr(0, text.find('\n'));
        platform::WaitForInput(&orvex.stdOutFd, 1, 20);
    }
    if (!ended)
    {
        orphans::KillAndReap(orvex.pid);
    }
    platform::ClosePipe(orvex.stdOutFd);
    platform::ClosePipe(orvex.stdErrFd);
    ASSERT_FALSE(pid.empty()) << "the blender never started";
    EXPECT_TRUE(orphans::EndsKilled(std::stoi(pid))) << "the blender outlived orvex";
}
}
