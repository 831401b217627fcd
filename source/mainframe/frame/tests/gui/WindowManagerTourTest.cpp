// The built program toured as a user tours it, under openbox: over rowA every window it opens
// from its keys and menus is opened, closed with the window manager's close (Alt+F4), opened
// and closed again; then the project is saved and the program quits. A new project is made from
// ringA's photos, with a template applied, the modes switched and the options scrolled. It ends
// with 0, leaves no crash dump, starts no crash report and GTK never complains of a widget's
// size. Pictures of the windows go beside the test program. The tour runs on the test display
// and once more on a screen of 1366 x 768 (source/mainframe/CMakeLists.txt).
#include "GuiTestMain.h"
#include "ProgramTestSupport.h"
#include "RowAExampleCopy.h"
#include "SanitizerBuild.h"
#include "ToolkitLayoutComplaints.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A window of the tour: how the user opens it (keys typed to the main window) and the titles
// of the windows that then open, closed in this order. Some belong to a program of their own
// (the help viewer, the batch stitcher), which closing ends.
struct TourStop
{
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> titles;
    bool ownProcess = true;
};

// The keys that choose an item of the menu bar: F10 opens the first menu, Right moves to the
// menu, each Down to the next item that can be chosen.
std::vector<std::string> MenuKeys(int menu, int item)
{
    std::vector<std::string> keys{"F10"};
    keys.insert(keys.end(), static_cast<std::size_t>(menu), "Right");
    keys.insert(keys.end(), static_cast<std::size_t>(item + 1), "Down");
    keys.push_back("Return");
    return keys;
}

constexpr int kFileMenu = 0;
constexpr int kTemplateItem = 3;
constexpr int kToolsMenu = 5;
constexpr int kProjectMenu = 6;
constexpr int kHelpMenu = 7;

std::vector<TourStop> TourStops()
{
    return {
        {"panorama-editor", {"ctrl+e"}, {"^全景图编辑器$"}},
        {"control-points", {"ctrl+b"}, {"^控制点$"}},
        {"control-point-assistant", {"ctrl+shift+a"}, {"^控制点$"}},
        {"numerical-transform", {"ctrl+shift+n"}, {"^数字转换$"}},
        {"memory-statistics", MenuKeys(kHelpMenu, 10), {"^内存状态$"}},
        {"options", {"ctrl+p"}, {"^选项$"}},
        {"help-viewer", {"shift+F1"}, {"Orvex 帮助$"}, false},
        {"about", MenuKeys(kHelpMenu, 7), {"^关于 Orvex Pro$"}},
        {"system-information", MenuKeys(kHelpMenu, 6), {"^系统信息$"}},
        {"philosphere", MenuKeys(kToolsMenu, 1), {"^创建 PhiloSphere$"}},
        {"qtvr", MenuKeys(kToolsMenu, 2), {"^转换到 QTVR / 立方体$"}},
        // The tone mapping asks for its picture first.
        {"tone-mapping", MenuKeys(kToolsMenu, 3), {"^添加图像$", "^色调映射$"}},
        // rowA holds no control points: both optimisations say so in a box.
        {"optimise", {"F5"}, {"^Orvex Pro$"}},
        {"initialise-and-optimise", MenuKeys(kProjectMenu, 2), {"^Orvex Pro$"}},
        {"temporary-space", MenuKeys(kProjectMenu, 7), {"^Orvex Pro$"}},
        {"batch-stitcher", {"ctrl+shift+b"}, {"^Orvex 批量拼接器$"}, false},
        {"batch-builder", {"alt+shift+b"}, {"^批量构造器$"}},
    };
}

class WindowManagerTourTest : public ProgramTest
{
protected:
    // The search words for a shown window of the title: the program's own, or any of the display.
    static std::vector<std::string> Search(const std::string& pid, const TourStop& stop, const std::string& title)
    {
        if (!stop.ownProcess)
            return {"search", "--onlyvisible", "--name", title};
        return {"search", "--all", "--onlyvisible", "--pid", pid, "--name", title};
    }

    // Types the keys to the program's main window, activated first. The window is found by a
    // search of its own: keys after a search in the same command are sent to the found window
    // as synthetic events, which the toolkit ignores.
    static void TypeToMainWindow(const std::string& pid, const std::vector<std::string>& keys)
    {
        const oracle::Outcome found =
            RunXdotool({"search", "--sync", "--all", "--onlyvisible", "--pid", pid, "--name", " - Orvex Pro$"});
        ASSERT_EQ(found.exitCode, 0) << "the main window is gone: " << found.errorOutput;
        std::vector<std::string> words{"windowactivate", "--sync", found.output.substr(0, found.output.find('\n')),
                                       "key", "--delay", "80"};
        words.insert(words.end(), keys.begin(), keys.end());
        const oracle::Outcome typed = RunXdotool(words);
        EXPECT_EQ(typed.exitCode, 0) << typed.errorOutput;
    }

    // The first shown window of the title, waited for; empty when none came, and then a picture
    // of the screen tells what came instead.
    static std::string AwaitWindow(const std::string& pid, const TourStop& stop, const std::string& title)
    {
        std::vector<std::string> words = Search(pid, stop, title);
        words.insert(words.begin() + 1, "--sync");
        const oracle::Outcome found = RunXdotool(words);
        if (found.exitCode != 0)
        {
            ADD_FAILURE() << "no window \"" << title << "\" opened: " << found.errorOutput;
            TakePicture("root", std::string(stop.name) + "-missing");
        }
        return found.output.substr(0, found.output.find('\n'));
    }

    // Closes the window as the user does: activated, Alt+F4, which openbox turns into its close
    // request. Waits until no window of the title is shown any more.
    static void CloseWithWindowManager(const std::string& pid, const TourStop& stop, const std::string& title,
                                       const std::string& window)
    {
        const oracle::Outcome closed = RunXdotool({"windowactivate", "--sync", window, "key", "alt+F4"});
        EXPECT_EQ(closed.exitCode, 0) << closed.errorOutput;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMilliseconds);
        while (RunXdotool(Search(pid, stop, title)).exitCode == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "the window manager's close left \"" << title << "\" open";
                return;
            }
            platform::WaitForInput(nullptr, 0, 50);
        }
    }

    // A picture of the window (or of the whole screen, "root") for the developer, beside the test
    // program.
    static void TakePicture(const std::string& window, const std::string& name)
    {
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
        const std::filesystem::path folder = exe.parent_path() / "screenshots" / exe.filename();
        std::filesystem::create_directories(folder);
        const oracle::Outcome shot = oracle::Execute(
            {oracle::FindOnPath("import"), "-window", window, (folder / ("tour-" + name + ".png")).string()});
        EXPECT_EQ(shot.exitCode, 0) << shot.errorOutput;
    }

    // A window of the program's own, waited for; empty when none came.
    static std::string AwaitOwnWindow(const std::string& pid, const char* name, const std::string& title)
    {
        return AwaitWindow(pid, TourStop{name, {}, {title}}, title);
    }

    // The question whether going simple may reset the advanced settings, answered with its
    // default (确定) when it comes within a few seconds.
    static void AnswerResetQuestionIfAsked(const std::string& pid)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const oracle::Outcome question =
                RunXdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Orvex Pro$"});
            if (question.exitCode == 0)
            {
                const std::string window = question.output.substr(0, question.output.find('\n'));
                TypeToWindow(window, {"Return"});
                return;
            }
            platform::WaitForInput(nullptr, 0, 100);
        }
    }

    // Types the keys to the window, activated first.
    static void TypeToWindow(const std::string& window, const std::vector<std::string>& keys)
    {
        std::vector<std::string> words{"windowactivate", "--sync", window, "key", "--delay", "80"};
        words.insert(words.end(), keys.begin(), keys.end());
        const oracle::Outcome typed = RunXdotool(words);
        EXPECT_EQ(typed.exitCode, 0) << typed.errorOutput;
    }

    // Turns the mouse wheel down over the middle of the window, notch after notch, and back up.
    static void ScrollThrough(const std::string& window)
    {
        for (const char* button : {"5", "4"})
        {
            const oracle::Outcome scrolled =
                RunXdotool({"windowactivate", "--sync", window, "mousemove", "--window", window, "--polar", "0", "0",
                            "click", "--repeat", "60", "--delay", "20", button});
            EXPECT_EQ(scrolled.exitCode, 0) << scrolled.errorOutput;
        }
    }

    // GTK's complaints of a widget given too little room, none expected.
    static void ExpectNoLayoutComplaints(const ProgramRun& run)
    {
        std::string found;
        for (const std::string& line : FindToolkitLayoutComplaints(run.errors))
            found += "\n  " + line;
        EXPECT_TRUE(found.empty()) << "GTK complained of widgets' sizes:" << found;
    }

    std::vector<std::string> CrashDumps() const
    {
        std::vector<std::string> dumps;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Native("tmp")))
            if (entry.path().filename().string().rfind("dump", 0) == 0)
                dumps.push_back(entry.path().string());
        return dumps;
    }
};

TEST_F(WindowManagerTourTest, EveryWindowSurvivesTheWindowManagersCloseAndTheProgramEndsWell)
{
    SKIP_WITHOUT_DISPLAY();
    if (oracle::FindOnPath("xdotool").empty() || oracle::FindOnPath("import").empty())
        GTEST_SKIP() << "xdotool or ImageMagick's import is missing (scripts/install-deps.sh installs them)";
    RUN_UNDER_WINDOW_MANAGER();
    // The memory statistics are a developer's item of the Help menu.
    AcceptLicenceIn(m_Folder.Native("config"), {{"ShowSplash", TbqVariant(false)}, {"__DEBUG", TbqVariant(true)}});
    std::filesystem::create_directory(m_Folder.Native("rowA"));
    oracle::CopyRowAExample(m_Folder.Native("rowA"));
    // The save at the tour's end must write the project again: its copy is made older first.
    const std::filesystem::path project = m_Folder.Native("rowA/rowA.orp");
    const auto copied = std::filesystem::last_write_time(project) - std::chrono::hours(1);
    std::filesystem::last_write_time(project, copied);
    const ProgramRun run = RunProgram({m_Folder.Native("rowA/rowA.orp")}, "ready", [](const std::string& pid) {
        for (const TourStop& stop : TourStops())
        {
            SCOPED_TRACE(stop.name);
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round == 0 ? "opened the first time" : "opened again");
                TypeToMainWindow(pid, stop.keys);
                for (const std::string& title : stop.titles)
                {
                    const std::string window = AwaitWindow(pid, stop, title);
                    if (window.empty())
                        return;
                    if (round == 0)
                        TakePicture(window, stop.name + std::string(title == stop.titles.back() ? "" : "-first"));
                    CloseWithWindowManager(pid, stop, title, window);
                }
            }
        }
        TypeToMainWindow(pid, {"ctrl+s"});
        TypeToMainWindow(pid, {"ctrl+q"});
    });
    EXPECT_EQ(run.errors.find("ERROR: AddressSanitizer"), std::string::npos) << run.errors;
    ExpectNoLayoutComplaints(run);
    EXPECT_TRUE(CrashDumps().empty()) << "the program crashed and wrote " << CrashDumps().front();
    EXPECT_NE(RunXdotool({"search", "--name", "^事后剖析向导$"}).exitCode, 0) << "a crash report opened";
    EXPECT_TRUE(std::filesystem::last_write_time(project) > copied) << "the project was not saved";
    std::ifstream saved(project);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    for (const char* image : {"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"})
        EXPECT_NE(text.find(image), std::string::npos) << "the saved project lost " << image;
}

// A new project as a user starts it from photos: the program opened on ringA's shots asks for
// the camera, and the question is cancelled; a template saved from rowA (cropped, with control
// points) is applied from the File menu, which brings pages and rows; the assistant switches to
// advanced, to simple and to advanced again; the options are scrolled to their end and back.
// The user then quits without saving.
TEST_F(WindowManagerTourTest, ANewProjectFromPhotosTakesATemplateModesAndScrolledOptions)
{
    SKIP_WITHOUT_DISPLAY();
    if (oracle::FindOnPath("xdotool").empty())
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
    RUN_UNDER_WINDOW_MANAGER();
    const std::string templates = m_Folder.Native("templates");
    std::filesystem::create_directory(templates);
    oracle::WriteRowATemplate(templates + "/rowA.orp");
    AcceptLicenceIn(m_Folder.Native("config"),
                    {{"ShowSplash", TbqVariant(false)}, {"TemplateDir", TbqVariant(wxString::FromUTF8(templates))}});
    std::vector<std::string> photos;
    for (const auto& entry : std::filesystem::directory_iterator(oracle::SourcePath("examples/ringA")))
        if (entry.path().extension() == ".jpg")
            photos.push_back(entry.path().string());
    std::sort(photos.begin(), photos.end());
    const ProgramRun run = RunProgram(photos, "ready", [](const std::string& pid) {
        const std::string question = AwaitOwnWindow(pid, "camera-question", "^相机/镜头数据库\\(EXIF\\)$");
        if (question.empty())
            return;
        TypeToWindow(question, {"Escape"});
        std::vector<std::string> applyTemplate = MenuKeys(kFileMenu, kTemplateItem);
        applyTemplate.insert(applyTemplate.end() - 1, "Right");
        TypeToMainWindow(pid, applyTemplate);
        // Going simple asks whether the advanced settings may be reset when any differs from
        // the simple ones (the template's do): the user goes on.
        for (const char* mode : {"alt+s", "alt+a", "alt+s", "alt+a"})
        {
            TypeToMainWindow(pid, {mode});
            if (std::string(mode) == "alt+s")
                AnswerResetQuestionIfAsked(pid);
        }
        TypeToMainWindow(pid, {"ctrl+p"});
        const std::string options = AwaitOwnWindow(pid, "options", "^选项$");
        if (options.empty())
            return;
        ScrollThrough(options);
        TakePicture(options, "options-scrolled");
        TypeToWindow(options, {"Escape"});
        TakePicture("root", "new-project");
        TypeToMainWindow(pid, {"ctrl+q"});
        const std::string save = AwaitOwnWindow(pid, "save-question", "^Orvex Pro$");
        if (!save.empty())
            TypeToWindow(save, {"alt+d"});
    });
    EXPECT_EQ(run.errors.find("ERROR: AddressSanitizer"), std::string::npos) << run.errors;
    ExpectNoLayoutComplaints(run);
    EXPECT_TRUE(CrashDumps().empty()) << "the program crashed and wrote " << CrashDumps().front();
}
} // namespace
