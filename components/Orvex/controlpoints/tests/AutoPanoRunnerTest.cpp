// The AutoPano runner against a fake AutoPano: its command line and working folder, the merge of
// its results, its failures and the private folder that never outlives a run.
#include "CancelWhenStarted.h"
#include "FileTestSupport.h"
#include "ThrownMessage.h"
#include "TorxAutoPanoRunner.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace
{
// Three images, the first two in folder "a" and the third in folder "b".
struct Runner
{
    TemporaryFolder images;
    TemporaryFolder temporary;
    ScopedEnvironment variables;
    TorxProject project{false};
    wxString application = wxString::FromUTF8(FAKE_AUTOPANO_PROGRAM);

    explicit Runner(const char* mode = nullptr, const char* points = nullptr)
    {
        std::filesystem::create_directories(images.Native("a"));
        std::filesystem::create_directories(images.Native("b"));
        for (const char* name : {"a/IMG_1.jpg", "a/img_2.JPG", "b/IMG_3.jpg"})
        {
            TorxImage* image = project.AppendImage();
            image->fileName.Set(images.Path(name));
            image->width = 100;
            image->height = 80;
        }
        variables.Set("ORVEX_FAKE_ARGUMENTS", images.Native("arguments").c_str());
        variables.Set("ORVEX_FAKE_STARTED", images.Native("started").c_str());
        variables.Set("ORVEX_FAKE_MODE", mode);
        variables.Set("ORVEX_FAKE_POINTS", points);
    }

    void Run(const std::vector<int>& list, const char* options = "", bool showConsole = false,
             TvkMultiLevelProgress* progress = nullptr)
    {
        TorxAutoPanoRunner runner(&project, temporary.Path(), application, wxString::FromUTF8(options), list,
                                  showConsole);
        runner.Run(progress);
    }

    // The fake's working folder, then its arguments.
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::istringstream text(ReadBytes(images.Native("arguments")));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    std::string Text() { return WriteProjectFile(project, kProjectFile, "").utf8_string(); }
};

std::vector<std::string> Points(TorxProject& project)
{
    std::vector<std::string> points;
    for (const auto& p : project.controlPoints)
        points.push_back(wxString::Format("%d %d %d %d %d %d", p->image1, p->image2, WholePixelOf(p->x1),
                                          WholePixelOf(p->y1), WholePixelOf(p->x2), WholePixelOf(p->y2))
                             .utf8_string());
    return points;
}
}

TEST(AutoPanoRunner, StartsInTheFirstImagesFolderWithBareNamesThereAndFullPathsElsewhere)
{
    Runner runner;
    runner.Run({1, 2, 0}, R"(-size 800 "two words")");
    const std::vector<std::string> recorded = runner.Recorded();
    ASSERT_EQ(recorded.size(), 13u);
    EXPECT_EQ(recorded[0], runner.images.Native("a"));
    // The results folder is a private one inside the temporary folder, without separator.
    const std::string prefix = "/path:" + runner.temporary.Native() + "/";
    EXPECT_EQ(recorded[8].rfind(prefix, 0), 0u) << recorded[8];
    EXPECT_EQ(recorded[8].find('/', prefix.size()), std::string::npos) << recorded[8];
    const std::vector<std::string> expected{
        FAKE_AUTOPANO_PROGRAM, "/f", "img_2.JPG", runner.images.Native("b/IMG_3.jpg"), "IMG_1.jpg", "/project:oto",
        "/allinone", recorded[8], "/name:panorama", "-size", "800", "two words"};
    EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()), expected);
    EXPECT_TRUE(runner.temporary.Names().empty());
}

TEST(AutoPanoRunner, AnImageNamedLikeASwitchIsPassedAsANameAutoPanoCannotTakeForOne)
{
    Runner runner(nullptr, "0 1 1 2 3 4");
    runner.project.images[1]->fileName.Set(runner.images.Path("a/-size.jpg"));
    runner.Run({0, 1});
    const std::vector<std::string> recorded = runner.Recorded();
    ASSERT_GE(recorded.size(), 5u);
    EXPECT_EQ(recorded[3], "IMG_1.jpg");
    EXPECT_EQ(recorded[4], "./-size.jpg");
    EXPECT_EQ(Points(runner.project), std::vector<std::string>{"0 1 1 2 3 4"});
}

TEST(AutoPanoRunner, ABareApplicationNameIsTheFileInTheCurrentFolderNotOneOnTheSearchPath)
{
    // The command found the program as a file from the current folder: that file is the one run.
    const std::filesystem::path program(FAKE_AUTOPANO_PROGRAM);
    const std::filesystem::path before = std::filesystem::current_path();
    Runner runner;
    runner.application = wxString::FromUTF8(program.filename().string());
    std::filesystem::current_path(program.parent_path());
    const wxString failure = ThrownMessage([&] { runner.Run({0, 1}); });
    std::filesystem::current_path(before);
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(runner.Recorded().at(1), program.string());
}

TEST(AutoPanoRunner, MergesEveryResultFileByNameSkippingPointsOnTakenEnds)
{
    // The fake is given images 2, 0 (positions 0, 1) and names them in upper case. A point with
    // an end on the existing point's end, and one repeating an end of the first file, are skipped.
    Runner runner(nullptr, "0 1 10 11 12 13;1 0 20 21 22 23|0 1 10 11 50 51;0 1 30 31 32 33");
    TorxControlPoint existing;
    existing.image1 = 0;
    existing.image2 = 1;
    existing.x1 = 20;
    existing.y1 = 21;
    existing.x2 = 5;
    existing.y2 = 6;
    runner.project.AddControlPoint(&existing);
    runner.Run({2, 0});
    EXPECT_EQ(Points(runner.project),
              (std::vector<std::string>{"0 1 20 21 5 6", "2 0 10 11 12 13", "2 0 30 31 32 33"}));
    EXPECT_TRUE(runner.temporary.Names().empty());
}

TEST(AutoPanoRunner, FailuresLeaveTheProjectAndNoFolderBehind)
{
    struct Case
    {
        const char* name;
        const char* mode;
        const char* errorText;
        std::vector<int> list;
        bool showConsole;
        const char* message;
        // The message follows the name and line of AutoPano's result file.
        bool atResultLine = false;
    };
    const Case cases[] = {
        {"error text", "fail", "no features\n", {0, 1}, false, "错误运行 AutoPano:\nno features\n"},
        {"no error text", "fail", "", {0, 1}, false, "错误运行 AutoPano:\nAutoPano 退出，错误代码 3"},
        // A visible console keeps AutoPano's streams: only the exit code is known.
        {"console", "fail", "no features\n", {0, 1}, true, "错误运行 AutoPano:\nAutoPano 退出，错误代码 3"},
        {"image 9 of 2", "bad", "", {0, 1}, false, "无效的文件格式", true},
        {"one image", nullptr, "", {0}, false, "该方案至少应该包含二个图像!"},
    };
    for (const Case& c : cases)
    {
        Runner runner(c.mode, "0 1 1 2 3 4|0 1 5 6 7 8");
        runner.variables.Set("ORVEX_FAKE_STDERR", c.errorText);
        runner.variables.Set("ORVEX_FAKE_EXIT", "3");
        const std::string before = runner.Text();
        const std::string message = MessageOf([&] { runner.Run(c.list, "", c.showConsole); });
        if (c.atResultLine)
        {
            EXPECT_NE(message.find(".oto，第 "), std::string::npos) << message;
            EXPECT_TRUE(message.ends_with(std::string(" 行: ") + c.message)) << message;
        }
        else
            EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(runner.Text(), before) << c.name;
        EXPECT_TRUE(runner.temporary.Names().empty()) << c.name;
    }
}

TEST(AutoPanoRunner, CancelKillsAutoPanoAndRemovesItsFolder)
{
    Runner runner("block");
    CancelWhenStarted progress(runner.images.Native("started"));
    progress.Push();
    EXPECT_THROW(runner.Run({0, 1}, "", false, &progress), TvkAbort);
    progress.Pop();
    EXPECT_TRUE(runner.temporary.Names().empty());
    EXPECT_TRUE(runner.project.controlPoints.empty());
}
