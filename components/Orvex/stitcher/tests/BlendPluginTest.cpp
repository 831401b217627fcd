// The outside blenders: command lines, version probing, failures and clean-up, with a fake
// Seamweave; real blends through enblend.
#include "BitmapTestSupport.h"
#include "CancelWhenStarted.h"
#include "FileTestSupport.h"
#include "TbqBlendPlugin.h"
#include "TbqFileVersionInfo.h"
#include "TbqSeamweaveLeftovers.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace
{
constexpr std::uint64_t Version(std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    return a << 48 | b << 32 | c << 16;
}

// The blends' swap folder for one test, handed back at the end.
class ScopedSwapFolder
{
public:
    // The member folder is constructed before this body runs, although it is declared further
    // down, so its path can be used here.
    ScopedSwapFolder() { TvkVirtualMemoryManagerV2::Global().SetSwapFolders({folder.Path() + "/"}, {true}); }
    // Runs before the member folder is destroyed, so the global manager no longer names the folder
    // by the time it goes.
    ~ScopedSwapFolder() { TvkVirtualMemoryManagerV2::Global().SetSwapFolders({}, {}); }
    // A copy's destructor would reset the global swap folders while the first object still needs
    // them.
    ScopedSwapFolder(const ScopedSwapFolder&) = delete;
    ScopedSwapFolder& operator=(const ScopedSwapFolder&) = delete;

    TemporaryFolder folder;
};

// Runs of the fake, as recorded: one argument list per run, swap-folder files as "<tif>".
std::vector<std::vector<std::string>> RecordedRuns(const std::string& record, const std::string& swapFolder)
{
    // Starts with one open run. Each blank line closes the current run and opens the next, so the
    // lines "p", "-w", "", "p", "" give {p, -w}, {p} and one empty run.
    std::vector<std::vector<std::string>> runs(1);
    std::istringstream lines(ReadBytes(record));
    for (std::string line; std::getline(lines, line);)
    {
        // A blank line is the separator, so an empty argument in the record would be read as the
        // end of a run.
        if (line.empty())
            runs.emplace_back();
        else
            runs.back().push_back(line.rfind(swapFolder, 0) == 0 ? "<tif>" : line);
    }
    // Drops the run opened by the last blank line, or the initial one when nothing was recorded;
    // without this the run counts in the tests would be one too high.
    runs.pop_back();
    return runs;
}

// A pf32bit layer of one colour, opaque, or pf64bit when wide.
TvkMemBitmap SolidLayer(int width, int height, int colour, bool sixteenBit = false)
{
    TvkMemBitmap layer;
    layer.SetSizeAndFormat(width, height, 4, sixteenBit ? vkpf16BitInt : vkpf8BitInt, false);
    // The 255 is the alpha. The colour has red in its lowest byte, so 0x0000FF is red and 0xFF0000
    // blue.
    layer.FillRectRGB(colour, 255, 0, 0, width, height, true, true);
    return layer;
}

// The colour (0x00BBGGRR) and alpha of pixel (x, y) of a pf32bit bitmap.
std::pair<int, int> ColourAndAlpha(TvkMemBitmap& bitmap, int x, int y)
{
    const std::vector<std::uint8_t> pixels = bitmaptest::ReadPixels(bitmap);
    // Assumes four bytes per pixel and rows without padding, so it does not fit a 16-bit bitmap.
    const std::size_t at = (static_cast<std::size_t>(y) * bitmap.GetWidth() + x) * 4;
    return {pixels[at] | pixels[at + 1] << 8 | pixels[at + 2] << 16, pixels[at + 3]};
}

// The setting of one test: the fake blender is steered through environment variables and writes
// its records into work, while the plugin's own files go to the swap folder. Keeping the two apart
// lets SwapFolderEmpty judge the plugin's clean-up alone.
struct Environment
{
    ScopedEnvironment variables;
    ScopedSwapFolder swap;
    TemporaryFolder work;
    TbqBlendPlugin plugin;

    explicit Environment(const char* banner = nullptr, const char* mode = nullptr)
    {
        // Set before the plugin can start anything, since the fake learns from these variables
        // where to record and how to behave.
        variables.Set("ORVEX_FAKE_ARGUMENTS", work.Native("arguments").c_str());
        variables.Set("ORVEX_FAKE_BANNER", banner);
        variables.Set("ORVEX_FAKE_MODE", mode);
        variables.Set("ORVEX_FAKE_STARTED", work.Native("started").c_str());
        plugin.seamweaveApp = wxString::FromUTF8(FAKE_SEAMWEAVE_PROGRAM);
        // Both blenders are the same fake, so the tests tell them apart by the recorded arguments
        // and by the messages.
        plugin.enblendApp = plugin.seamweaveApp;
    }
    // Read afresh from the record at each call, so it must be called after the blend whose runs
    // are wanted.
    std::vector<std::vector<std::string>> Runs() const { return RecordedRuns(work.Native("arguments"), swap.folder.Native()); }
    bool SwapFolderEmpty() const { return swap.folder.Names().empty(); }
};

struct ArgumentCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    int kind;
    const char* banner;  // null: the fake's own "seamweave 1.2.5"
    const char* options;
    bool wrap;
    std::vector<TvkRect> rectangles;
    std::vector<std::string> blendArguments;  // after the program
    bool fakePlacesLayers;                    // the fake reads offsets as Seamweave 1.2 does
};

class BlendArguments : public testing::TestWithParam<ArgumentCase>
{
};

// Layers of 20 x 20 in a 40 x 25 output: red, green, blue.
TEST_P(BlendArguments, ExactArgumentsAndTheResultPlacedInTheOutput)
{
    const ArgumentCase& c = GetParam();
    Environment environment(c.banner);
    // Both blenders get the options; the case's kind decides which set reaches the command line.
    environment.plugin.seamweaveOptions = wxString::FromUTF8(c.options);
    environment.plugin.enblendOptions = wxString::FromUTF8(c.options);
    std::vector<TvkMemBitmap> layers;
    const int colours[] = {0x0000FF, 0x00FF00, 0xFF0000};
    // A layer is made for an empty rectangle too, because layers and rectangles are matched by
    // index. With three colours a case can have at most three rectangles.
    for (std::size_t i = 0; i < c.rectangles.size(); ++i)
        layers.push_back(SolidLayer(20, 20, colours[i]));
    // The addresses are taken in a second loop, since a growing vector moves its elements and
    // would leave earlier pointers dangling.
    std::vector<TvkMemBitmap*> pointers;
    for (TvkMemBitmap& layer : layers)
        pointers.push_back(&layer);
    TvkMemBitmap output;
    environment.plugin.BlendLayers(pointers, &output, c.kind, c.wrap, c.rectangles, 40, 25);
    const auto runs = environment.Runs();
    // Stops the test here when nothing ran, as back() on an empty vector is undefined.
    ASSERT_FALSE(runs.empty());
    std::vector<std::string> expected{FAKE_SEAMWEAVE_PROGRAM};
    expected.insert(expected.end(), c.blendArguments.begin(), c.blendArguments.end());
    // The blend is the last run; with Seamweave the version query comes before it.
    EXPECT_EQ(runs.back(), expected);
    EXPECT_EQ(runs.size(), c.kind == kBlendPluginSeamweave ? 2u : 1u) << "the version is asked once, of Seamweave only";
    EXPECT_EQ(output.GetWidth(), 40);
    EXPECT_EQ(output.GetHeight(), 25);
    EXPECT_TRUE(environment.SwapFolderEmpty());
    // Offsets counted from the bottom would be misread by the fake, which counts them from the
    // top, so such a case checks only the arguments and the size.
    if (!c.fakePlacesLayers)
        return;
    for (std::size_t i = 0; i < c.rectangles.size(); ++i)
    {
        const TvkRect& r = c.rectangles[i];
        // An empty rectangle's layer is not passed on, so its colour appears nowhere.
        if (r.IsEmpty())
            continue;
        // The top-left corner of each layer is its own: later layers start further right and down.
        EXPECT_EQ(ColourAndAlpha(output, r.x, r.y), std::make_pair(colours[i], 255)) << "layer " << i;
    }
    // Column 39 of row 0 is free in these cases: the second layer either ends at column 37 or
    // starts at row 5, below it.
    EXPECT_EQ(ColourAndAlpha(output, 39, 0).second, 0) << "outside every layer stays transparent";
}

// Offsets are relative to the union of the rectangles. For (4, 2) and (18, 5) the union starts at
// (4, 2), which gives 0, 0 and 14, 3. With wrap the columns count from 0 and only the rows from
// the union, hence 4, 0 and 18, 3. Without a recognised version the rows count from the bottom:
// the union of (0, 0) and (20, 5) ends at row 25, so the first layer, ending at 20, gets 5 and the
// second 0. Version 1.1 and Enblend get layers of full output size and no offsets.
INSTANTIATE_TEST_SUITE_P(
    BlendPlugin, BlendArguments,
    testing::Values(
        ArgumentCase{"seamweave_offsets_from_the_union",
                     2, nullptr, "", false, {{4, 2, 20, 20}, {18, 5, 20, 20}},
                     {"-o", "<tif>", "-xoff", "0", "-yoff", "0", "<tif>", "-xoff", "14", "-yoff", "3", "<tif>"}, true},
        ArgumentCase{"seamweave_wrap_offsets_from_column_0",
                     2, nullptr, "", true, {{4, 2, 20, 20}, {18, 5, 20, 20}},
                     {"-w", "-HorWrap", "40", "-o", "<tif>", "-xoff", "4", "-yoff", "0", "<tif>", "-xoff", "18",
                      "-yoff", "3", "<tif>"},
                     true},
        ArgumentCase{"seamweave_options_split",
                     2, nullptr, "-MaxComp 99 \"a b\"", false, {{0, 0, 20, 20}, {20, 5, 20, 20}},
                     {"-MaxComp", "99", "a b", "-o", "<tif>", "-xoff", "0", "-yoff", "0", "<tif>", "-xoff", "20",
                      "-yoff", "5", "<tif>"},
                     true},
        ArgumentCase{"empty_rectangle_neither_written_nor_passed",
                     2, nullptr, "", false, {{0, 0, 20, 20}, {5, 5, 0, 20}, {20, 5, 20, 20}},
                     {"-o", "<tif>", "-xoff", "0", "-yoff", "0", "<tif>", "-xoff", "20", "-yoff", "5", "<tif>"}, true},
        ArgumentCase{"one_part_line_skipped_for_the_next",
                     2, "seamweave 1.\nseamweave 1.2.5", "", false, {{0, 0, 20, 20}, {20, 5, 20, 20}},
                     {"-o", "<tif>", "-xoff", "0", "-yoff", "0", "<tif>", "-xoff", "20", "-yoff", "5", "<tif>"}, true},
        ArgumentCase{"no_version_line_offsets_from_the_bottom",
                     2, "Seamweave 1.2.5", "", false, {{0, 0, 20, 20}, {20, 5, 20, 20}},
                     {"-o", "<tif>", "-xoff", "0", "-yoff", "5", "<tif>", "-xoff", "20", "-yoff", "0", "<tif>"}, false},
        ArgumentCase{"old_seamweave_wrap_full_size_layers",
                     2, "seamweave 1.1", "", true, {{0, 0, 20, 20}, {20, 5, 20, 20}},
                     {"-w", "-o", "<tif>", "<tif>", "<tif>"}, true},
        ArgumentCase{"enblend_full_size_layers_with_wrap",
                     1, nullptr, "--fine-mask -l 4", true, {{0, 0, 20, 20}, {20, 5, 20, 20}},
                     {"--fine-mask", "-l", "4", "-w", "-o", "<tif>", "<tif>", "<tif>"}, true},
        ArgumentCase{"any_other_kind_is_enblend",
                     0, nullptr, "", false, {{0, 0, 20, 20}, {20, 5, 20, 20}}, {"-o", "<tif>", "<tif>", "<tif>"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlendPlugin, SeamweaveVersionFromItsUsageLine)
{
    // The line must begin with lower-case "seamweave " and hold at least two numeric parts.
    // Missing parts count as 0, a fifth is ignored, a trailing carriage return does no harm, and a
    // line that does not fit is passed over for the next. Without a fitting line the version is 0.
    const struct
    {
        const char* banner;
        std::uint64_t version;
    } cases[] = {
        {"seamweave 1.2.5", Version(1, 2, 5)},
        {"seamweave 1.2\r", Version(1, 2, 0)},
        {"seamweave 1.2.3.4.5", Version(1, 2, 3) | 4},
        {"seamweave 1.\nseamweave 2.0", Version(2, 0, 0)},
        {"Seamweave 1.2.5", 0},
        {" seamweave 1.2.5", 0},
        {"seamweave .1.2", 0},
        {"", 0},
    };
    for (const auto& c : cases)
    {
        Environment environment(c.banner);
        EXPECT_EQ(TbqBlendPlugin::GetSeamweaveVersion(environment.plugin.seamweaveApp), c.version) << c.banner;
    }
}

TEST(BlendPlugin, VersionRecordIsAskedBeforeTheProgramRuns)
{
    if (!ToolExists("objcopy"))
        GTEST_SKIP() << "objcopy missing (binutils)";
    Environment environment;
    // The section is added to a copy in the work folder, so the fake that the other tests share
    // stays as it was built.
    const std::string program = environment.work.Native("seamweave");
    std::filesystem::copy_file(FAKE_SEAMWEAVE_PROGRAM, program);
    WriteBytes(environment.work.Native("record"), "FixedFileVersion=1.3.0.0\nFixedProductVersion=1.3.0.0\n");
    // An assertion, because without the added section the checks below would test the ordinary
    // query.
    ASSERT_EQ(RunTool({"objcopy", "--add-section", ".orvex_version=" + environment.work.Native("record"), program}), 0);
    // The record says 1.3.0 while the fake itself would answer 1.2.5, so the result shows which
    // source was used.
    EXPECT_EQ(TbqBlendPlugin::GetSeamweaveVersion(wxString::FromUTF8(program)), Version(1, 3, 0));
    // No recorded run means that the program was not started to learn its version.
    EXPECT_TRUE(environment.Runs().empty());
}

TEST(BlendPlugin, ProgramThatCannotStartIsTheRunnersFailure)
{
    // The runner's message comes through unchanged, with the system's error text, its code and the
    // command line; it is not turned into version 0 as an unknown banner is.
    EXPECT_EQ(ThrownMessage([] { TbqBlendPlugin::GetSeamweaveVersion("/nonexistent/seamweave"); }),
              U("未能开始处理。\n错误: No such file or directory 0x2\n命令行: /nonexistent/seamweave"));
}

// One way for a blend to fail, with the message the user gets and how far the plugin came before
// it gave up.
struct FailureCase
{
    const char* name;
    int kind;
    // Besides "fake", the word "folder" stands for the test's work folder, a path that exists but
    // is no program.
    const char* application;  // "fake" for the fake, else a path ("" for none)
    const char* banner;
    const char* mode;
    bool sixteenBit;
    bool showConsole;
    const char* message;  // whole message, or its start when it ends with "…"
    // 0 means that the plugin refused before it started a blend; a version query is not counted.
    int blendRuns;        // runs of the fake with arguments
};

class BlendFailures : public testing::TestWithParam<FailureCase>
{
};

TEST_P(BlendFailures, MessageAndNothingLeftBehind)
{
    const FailureCase& c = GetParam();
    Environment environment(c.banner, c.mode);
    // The literals are wrapped in std::string so that the text is compared; two char pointers
    // would be compared by address.
    const std::string application = c.application == std::string("fake")     ? FAKE_SEAMWEAVE_PROGRAM
                                    : c.application == std::string("folder") ? environment.work.Native()
                                                                              : c.application;
    // Both paths are set, so the case's kind alone selects the blender whose checks and wording
    // are tested.
    environment.plugin.seamweaveApp = wxString::FromUTF8(application);
    environment.plugin.enblendApp = wxString::FromUTF8(application);
    environment.plugin.showConsole = c.showConsole;
    TvkMemBitmap first = SolidLayer(20, 20, 0x0000FF, c.sixteenBit);
    TvkMemBitmap second = SolidLayer(20, 20, 0x00FF00, c.sixteenBit);
    TvkMemBitmap output;
    const wxString message = ThrownMessage([&] {
        environment.plugin.BlendLayers({&first, &second}, &output, c.kind, false, {{0, 0, 20, 20}, {20, 5, 20, 20}},
                                       40, 25);
    });
    const wxString expected = U(c.message);
    // Where the message ends in a reader's own detail, only the part before the ellipsis is
    // compared, so the test does not depend on that wording.
    if (expected.EndsWith(U("…")))
        EXPECT_TRUE(message.StartsWith(expected.BeforeLast(U("…")[0]))) << message;
    else
        EXPECT_EQ(message, expected);
    int blendRuns = 0;
    for (const auto& run : environment.Runs())
        blendRuns += run.size() > 1;
    EXPECT_EQ(blendRuns, c.blendRuns);
    // Holds for failures before, during and after the program's run, so the layer files must go on
    // each of these paths.
    EXPECT_TRUE(environment.SwapFolderEmpty());
}

// The cases follow a blend in order: nothing configured, a path that is missing or a folder,
// 16-bit layers refused for version 1.1.9 before a blend starts, then failures of the program
// itself. The same "fail" mode is used with and without the console, because error text is only
// reported when no console is shown.
INSTANTIATE_TEST_SUITE_P(
    BlendPlugin, BlendFailures,
    testing::Values(
        FailureCase{"seamweave_not_configured", 2, "", nullptr, nullptr, false, false,
                    "SeamWeave 未被配置。请检查选项/插件里的配置。", 0},
        FailureCase{"enblend_not_configured", 1, "", nullptr, nullptr, false, false,
                    "EnBlend 未被配置。请检查选项/插件里的配置。", 0},
        FailureCase{"seamweave_missing", 2, "/nonexistent/seamweave", nullptr, nullptr, false, false,
                    "配置 SeamWeave 应用程序未能被找到。请检查选项/插件里的配置。", 0},
        FailureCase{"enblend_missing_after_the_layers", 1, "/nonexistent/enblend", nullptr, nullptr, false, false,
                    "配置 EnBlend 应用程序未能被找到。请检查选项/插件里的配置。", 0},
        FailureCase{"a_folder_is_no_program", 2, "folder", nullptr, nullptr, false, false,
                    "配置 SeamWeave 应用程序未能被找到。请检查选项/插件里的配置。", 0},
        FailureCase{"sixteen_bit_layers_for_old_seamweave", 2, "fake", "seamweave 1.1.9", nullptr, true, false,
                    "Seamweave 1.1 和更早期的版本只支持 8 bit 图像。请升级到新近的 Seamweave 版本，或者切换到 8 "
                    "bit 输出。",
                    0},
        FailureCase{"exit_1_with_its_errors", 2, "fake", nullptr, "fail", false, false,
                    "Seamweave 失败，错误代码 1 并且报告以下错误:\n\nlayer files could not be read", 1},
        FailureCase{"show_console_gives_no_error_text", 1, "fake", nullptr, "fail", false, true,
                    "Enblend 失败，错误代码 1", 1},
        FailureCase{"exit_0_without_output", 2, "fake", nullptr, "silent", false, false,
                    "Seamweave 失败: 不知何故文件未生成。可能由于内存或磁盘空间不足，请尝试去拼接一个更低的输出尺寸。",
                    1},
        FailureCase{"unreadable_result", 1, "fake", nullptr, "garbage", false, false,
                    "通过 Enblend 生成的输出文件不能读取。大多数可以由于程序错误在 Enblend。\n\n附加信息: …", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Options can change the size a blender writes (Enblend's -f, or here the fake's own offsets):
// the caller still gets a bitmap of the output's size, with the result at column 0.
TEST(BlendPlugin, ResultOfAnotherSizeComesBackAtTheOutputSize)
{
    // Both blenders are tried, each with an option that disturbs the size or position of the
    // fake's result.
    for (const int kind : {1, kBlendPluginSeamweave})
    {
        Environment environment;
        environment.plugin.enblendOptions = "-xoff 7";
        environment.plugin.seamweaveOptions = "-HorWrap 60";
        TvkMemBitmap first = SolidLayer(20, 20, 0x0000FF);
        TvkMemBitmap second = SolidLayer(20, 20, 0x00FF00);
        TvkMemBitmap output;
        environment.plugin.BlendLayers({&first, &second}, &output, kind, false, {{0, 0, 20, 20}, {20, 5, 20, 20}}, 40,
                                       25);
        EXPECT_EQ(output.GetWidth(), 40) << kind;
        EXPECT_EQ(output.GetHeight(), 25) << kind;
        // The second layer's top-left corner must still be at (20, 5) once the result has been
        // brought to 40 x 25.
        EXPECT_EQ(ColourAndAlpha(output, 20, 5), std::make_pair(0x00FF00, 255)) << kind;
        EXPECT_TRUE(environment.SwapFolderEmpty());
    }
}

TEST(BlendPlugin, CancelKillsTheProgramAndLeavesNothingBehind)
{
    Environment environment(nullptr, "block");
    // Watches for the file that the fake writes once it runs, so the cancel comes while the
    // program is at work and not before it starts.
    CancelWhenStarted progress(environment.work.Native("started"));
    // Paired with the Pop after the blend, which is reached because EXPECT_THROW catches the
    // TvkAbort.
    progress.Push();
    environment.plugin.progress = &progress;
    TvkMemBitmap first = SolidLayer(20, 20, 0x0000FF);
    TvkMemBitmap second = SolidLayer(20, 20, 0x00FF00);
    TvkMemBitmap output;
    EXPECT_THROW(environment.plugin.BlendLayers({&first, &second}, &output, 2, false,
                                                {{0, 0, 20, 20}, {20, 5, 20, 20}}, 40, 25),
                 TvkAbort);
    progress.Pop();
    EXPECT_TRUE(environment.SwapFolderEmpty());
    // The version query and the blend: the cancel struck in the second run, not in the query.
    EXPECT_EQ(environment.Runs().size(), 2u);
}

// A cancel kills Seamweave without a chance to clean up: the hidden file it was saving into
// goes, while one of another run in the same folder stays.
TEST(BlendPlugin, CancelRemovesTheFileSeamweaveWasSavingInto)
{
    Environment environment(nullptr, "block");
    // Present before the run starts, which is how it is told from the file that this run leaves
    // behind.
    WriteBytes(environment.work.Native(".seamweave-other.tif"), "another run's");
    const std::string layer = environment.work.Native("a.tif");
    SolidLayer(20, 20, 0x0000FF).SaveToFile(wxString::FromUTF8(layer), nullptr);
    CancelWhenStarted progress(environment.work.Native("started"));
    progress.Push();
    environment.plugin.progress = &progress;
    // The output lies in the work folder, so that is where the hidden file appears and where the
    // other run's file must survive.
    EXPECT_THROW(environment.plugin.Run({wxString::FromUTF8(layer)}, wxString::FromUTF8(environment.work.Native("out.tif")),
                                        kBlendPluginSeamweave, false, {}, false, false),
                 TvkAbort);
    progress.Pop();
    // The exact list also shows that no out.tif was left; "arguments" and "started" are the fake's
    // own records.
    EXPECT_EQ(environment.work.Names(), (std::set<std::string>{".seamweave-other.tif", "a.tif", "arguments", "started"}));
}

// Only a name Seamweave itself gives its temporary file, with the output's extension, is
// removed; a user's file that merely starts alike stays.
TEST(BlendPlugin, LeftoversAreOnlySeamweavesOwnTemporaryNames)
{
    TemporaryFolder work;
    // Must be made before the files below are written: a file already there at this point would be
    // taken for another run's and kept.
    const TbqSeamweaveLeftovers leftovers(wxString::FromUTF8(work.Native("out.tif")));
    for (const char* name : {".seamweave-a1B2c3.tif", ".seamweave-notes.txt", ".seamweave-a1B2c3.jpg", ".seamweave-.tif"})
        WriteBytes(work.Native(name), "appeared during the run");
    leftovers.Remove();
    // Only ".seamweave-a1B2c3.tif" is gone. The others fail on the extension or, in
    // ".seamweave-.tif", on the empty part between the dash and the dot.
    EXPECT_EQ(work.Names(), (std::set<std::string>{".seamweave-notes.txt", ".seamweave-a1B2c3.jpg", ".seamweave-.tif"}));
}

TEST(BlendPlugin, RunPassesFilesWithoutRectanglesAsGiven)
{
    Environment environment;
    TvkMemBitmap first = SolidLayer(20, 20, 0x0000FF);
    TvkMemBitmap second = SolidLayer(20, 20, 0x00FF00);
    const std::string a = environment.work.Native("a.tif");
    const std::string b = environment.work.Native("b.tif");
    first.SaveToFile(wxString::FromUTF8(a), nullptr);
    second.SaveToFile(wxString::FromUTF8(b), nullptr);
    const std::string out = environment.work.Native("out.tif");
    // An older file at the output path must not stop the run or be taken for its result.
    WriteBytes(out, "old result");
    environment.plugin.Run({wxString::FromUTF8(a), wxString::FromUTF8(b)}, wxString::FromUTF8(out), 1, false, {},
                           false, false);
    // The paths show in full because these files lie in the work folder; RecordedRuns shortens
    // only those in the swap folder. With no rectangles given, no offsets are added and the files
    // keep their order.
    EXPECT_EQ(environment.Runs().back(), (std::vector<std::string>{FAKE_SEAMWEAVE_PROGRAM, "-o", out, a, b}));
    TvkMemBitmap result;
    result.LoadFromFile(wxString::FromUTF8(out), false);
    // The old content was no image, so a loaded width of 20 shows that the file was replaced.
    EXPECT_EQ(result.GetWidth(), 20);
}
}

namespace
{
// A 200 x 100 part of rowA's reference panorama, with alpha.
TvkMemBitmap ReferencePart(bool sixteenBit)
{
    TvkMemBitmap reference;
    reference.LoadFromFile(wxString::FromUTF8(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/reference.jpg"), false);
    TvkMemBitmap part;
    // Takes the reference's own format so that the cut is a plain copy; alpha and the wanted depth
    // are added afterwards.
    part.SetSizeAndFormat(200, 100, reference.GetPixelFormat(), false);
    part.PasteRect(reference, TvkRect{1100, 550, 200, 100}, 0, 0, false);
    part.ConvertPixelFormat(4, sixteenBit ? vkpf16BitInt : vkpf8BitInt);
    return part;
}

// Peak signal-to-noise ratio of the colour samples, normalised to 0..1.
double Psnr(TvkMemBitmap& a, TvkMemBitmap& b)
{
    // Works on copies, as the conversion to 8-bit RGB would otherwise change the caller's bitmaps.
    // It leaves out alpha and lets 16-bit results be compared on the same scale.
    TvkMemBitmap a8 = a;
    TvkMemBitmap b8 = b;
    a8.ConvertPixelFormat(3, vkpf8BitInt);
    b8.ConvertPixelFormat(3, vkpf8BitInt);
    const std::vector<std::uint8_t> pa = bitmaptest::ReadPixels(a8);
    const std::vector<std::uint8_t> pb = bitmaptest::ReadPixels(b8);
    double sum = 0;
    // Runs over the samples of a and reads b at the same index, so both bitmaps must have the same
    // size.
    for (std::size_t i = 0; i < pa.size(); ++i)
        sum += (pa[i] - pb[i]) * (pa[i] - pb[i]);
    const double mse = sum / static_cast<double>(pa.size()) / (255.0 * 255.0);
    // Identical images have no error to divide by and get 99. A difference of 8 levels in every
    // sample gives about 30.1, just above the limit the blend test uses.
    return mse == 0 ? 99.0 : 10 * std::log10(1.0 / mse);
}

// The first value of the pair selects 16-bit layers, the second the wrap of a full panorama.
class RealEnblend : public testing::TestWithParam<std::pair<bool, bool>>
{
};

// Two overlapping parts of one panorama blend back into it.
TEST_P(RealEnblend, PanoramaSizedResultOfTheLayers)
{
    if (!ToolExists("enblend"))
        GTEST_SKIP() << "enblend missing (scripts/install-deps.sh installs it)";
    const auto [sixteenBit, wrap] = GetParam();
    ScopedSwapFolder swap;
    TvkMemBitmap panorama = ReferencePart(sixteenBit);
    // The parts share columns 80 to 119, a band of 40 columns in which the seam can run.
    const std::vector<TvkRect> rectangles{{0, 0, 120, 100}, {80, 0, 120, 100}};
    std::vector<TvkMemBitmap> layers(2);
    for (std::size_t i = 0; i < 2; ++i)
    {
        layers[i].SetSizeAndFormat(rectangles[i].width, rectangles[i].height, panorama.GetPixelFormat(), false);
        // Each layer holds only its own rectangle's pixels; the plugin has to place it in the 200
        // x 100 output.
        layers[i].PasteRect(panorama, rectangles[i], 0, 0, false);
    }
    TbqBlendPlugin plugin;
    plugin.enblendApp = wxString::FromUTF8(oracle::FindOnPath("enblend"));
    TvkMemBitmap output;
    plugin.BlendLayers({&layers[0], &layers[1]}, &output, 1, wrap, rectangles, 200, 100);
    EXPECT_EQ(output.GetWidth(), 200);
    EXPECT_EQ(output.GetHeight(), 100);
    // The result keeps the depth of the layers, so 16-bit input is not reduced on its way through
    // the files.
    EXPECT_EQ(output.GetPixelFormat().DataType(), sixteenBit ? vkpf16BitInt : vkpf8BitInt);
    // Where both layers hold the same pixels a blend changes little; with wrap the unrelated left
    // and right edges are blended into each other as well.
    EXPECT_GT(Psnr(output, panorama), 30.0);
    EXPECT_TRUE(swap.folder.Names().empty());
}

// Depth and wrap are each varied once from the plain 8-bit case; 16-bit with wrap is not among the
// combinations.
INSTANTIATE_TEST_SUITE_P(BlendPlugin, RealEnblend,
                         testing::Values(std::make_pair(false, false), std::make_pair(true, false),
                                         std::make_pair(false, true)),
                         [](const auto& info) {
                             // Builds names such as "8_bit_360_degrees". The first literal is made
                             // a std::string because two char pointers cannot be added.
                             return std::string(info.param.first ? "16_bit" : "8_bit") +
                                    (info.param.second ? "_360_degrees" : "");
                         });
}
