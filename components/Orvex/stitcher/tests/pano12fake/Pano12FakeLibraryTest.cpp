// The binding and the warp against a stand-in library: what is passed, what is refused before
// any call, and how missing features are answered.
#include "FakePano13Loader.h"
#include "TbqPano12Library.h"
#include "TbqPanoToolsWarp.h"
#include "ThrownMessage.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkVirtualMemoryManagerV2.h"
#include "TvkWarpImageParams.h"
#include "WarpTestPictures.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <TestPaths.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <future>
#include <thread>

namespace
{
// The fake stays loaded across tests and keeps its state, so each test begins with a reset that
// drops the features, answers and counts of the one before.
class FakePano13Test : public ::testing::Test
{
protected:
    void SetUp() override { Fake().reset(); }
    // This is the library's live record, not a copy: it changes with the next call or reset.
    FakePano13Record& Calls() { return *Fake().record(); }
    static void SetFeature(const char* name, int type, const char* value) { Fake().setFeature(name, type, value); }
};

// Fills the bitmap with a pattern that varies by byte and row, wrapping at 256: the first byte of
// row 0 is 255, the next (7 + 255) % 256 = 6. The sums also wrap in lines of any width.
TvkMemBitmap MakeBitmap(int width, int height, int channels, TvkPixelDataType type)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, channels, type, false);
    bitmap.BeginWrite();
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* line = bitmap.GetLine(y);
        for (int i = 0; i < width * bitmap.GetBytesPerPixel(); ++i)
            line[i] = static_cast<std::uint8_t>(i * 7 + y * 13 + 255);
    }
    bitmap.EndWrite();
    return bitmap;
}

TEST_F(FakePano13Test, LoadingAMissingLibraryNamesItAndIsNotAvailable)
{
    const wxString message = ThrownMessage([] { TbqPano12Library library(wxT("libnone-such-pano.so.3")); });
    EXPECT_TRUE(message.StartsWith(
        wxT("未能加载全景图工具程序库(libnone-such-pano.so.3)。\n\n或许全景图工具未被安装(正确地)。")))
        << message;
    EXPECT_FALSE(IsPano12Available(wxT("libnone-such-pano.so.3")));
    // Without a name the default library is looked up, which the fixture's loaded fake answers.
    EXPECT_TRUE(IsPano12Available());
}

TEST_F(FakePano13Test, AMissingExportIsNamedWithTheLibrary)
{
    TbqPano12Library library;
    EXPECT_EQ(ThrownMessage([&] { library.GetFunction("noSuchExport"); }),
              wxT("在全景图工具程序库(libpano13.so.3)里未能找到 noSuchExport 程序。确认你已安装兼容 Orvex 的版本。"));
    // MakePano does exist in the fake, so this message comes from the unloaded state and not from
    // a failed lookup.
    library.Unload();
    EXPECT_EQ(ThrownMessage([&] { library.GetFunction("MakePano"); }), wxT("全景图工具程序库未被加载"));
}

TEST_F(FakePano13Test, VersionFromTheFeatureStringOrTheOldestWhenMissing)
{
    struct Case
    {
        const char* fileVersion; // null: no such feature
        bool accepted;
        const char* shown;
    };
    const Case cases[] = {{nullptr, false, "2.7.0.5"}, {"", false, "2.7.0.5"}, {"2.7.9.0", true, ""},
                          {"2.8.0.0", true, ""},       {"2.8.5.0", true, ""},  {"2.8.0.1", false, "2.8.0.1"},
                          {"2.8.4.0", false, "2.8.4"}, {"2.7.0.9", true, ""},  {"2.7.1.0", false, "2.7.1"},
                          {"2.7.0.65535", true, ""},   {"2.9.3.0", true, ""},  {"3.0.0.0", true, ""}};
    for (const Case& c : cases)
    {
        // Needed for each row: features accumulate and the first match wins, so without it the
        // version of an earlier row would be found again.
        Fake().reset();
        if (c.fileVersion)
            SetFeature("FileVersion", 3, c.fileVersion);
        TbqPano12Library library;
        const wxString message = ThrownMessage([&] { library.CheckVersion(); });
        if (c.accepted)
            EXPECT_TRUE(message.empty()) << (c.fileVersion ? c.fileVersion : "none");
        else
            EXPECT_TRUE(
                message.StartsWith(wxString::Format(wxT("全景图工具程序库(libpano13.so.3)的安装版本不兼容这个版本的 "
                                                        "Orvex。\n\nOrvex 兼容 libpano13.so.3 版本 2.7.9 "
                                                        "至 2.8.0，当前安装版本是 %s。\n\n"),
                                                    c.shown)))
                << message;
    }
}

TEST_F(FakePano13Test, FeaturesAnsweredByTheLibrary)
{
    SetFeature("MaxFFOV", 2, "160.5");
    SetFeature("CanCropOutside", 1, "1");
    SetFeature("Patch200309a", 3, "Yes");
    SetFeature("FilterType1", 3, "aa");
    TbqPano12Library library;
    EXPECT_TRUE(library.HasFeatureQueries());
    EXPECT_DOUBLE_EQ(library.GetMaxFFOV(), 160.5);
    EXPECT_TRUE(library.CanCropOutside());
    EXPECT_TRUE(library.HasPatch200309a());
    EXPECT_EQ(library.QueryFeatureString(wxT("FilterType1")), wxT("aa"));
    // A failed query must leave the caller's value alone, so a default set beforehand survives.
    int missing = 42;
    EXPECT_FALSE(library.QueryFeatureInt(wxT("NoSuchFeature"), missing));
    EXPECT_EQ(missing, 42);
    // The list is appended to, in the order the features were set; what the caller already had
    // stays in front.
    std::vector<wxString> names{wxT("kept")};
    EXPECT_TRUE(library.GetFeatureList(names));
    EXPECT_EQ(names, (std::vector<wxString>{wxT("kept"), wxT("MaxFFOV"), wxT("CanCropOutside"), wxT("Patch200309a"),
                                            wxT("FilterType1")}));
}

TEST_F(FakePano13Test, ALibraryWithoutFeatureQueriesAnswersNothing)
{
    TbqPano12Library library(wxString::FromUTF8(std::string(FAKE_PANO13_NO_QUERIES_PATH)));
    // The stand-in would answer these; without queryFeatureCount nobody asks.
    SetFeature("MaxFFOV", 2, "160");
    // This version would be accepted if it were read. CheckVersion still fails below, which shows
    // that the string was not asked for, although the fake still exports the query by name.
    SetFeature("FileVersion", 3, "2.9.0.0");
    EXPECT_FALSE(library.HasFeatureQueries());
    EXPECT_EQ(library.QueryFeatureString(wxT("FileVersion")), wxString());
    double value = 7;
    EXPECT_FALSE(library.QueryFeatureDouble(wxT("MaxFFOV"), value));
    EXPECT_EQ(value, 7);
    // Here -1 means that no maximum is known.
    EXPECT_EQ(library.GetMaxFFOV(), -1.0);
    EXPECT_FALSE(library.CanCropOutside());
    std::vector<wxString> names{wxT("kept")};
    EXPECT_FALSE(library.GetFeatureList(names));
    EXPECT_EQ(names, std::vector<wxString>{wxT("kept")});
    EXPECT_FALSE(ThrownMessage([&] { library.CheckVersion(); }).empty());
}

TEST_F(FakePano13Test, TheOptimiserRunsTheScriptWithoutTheLibrarysProgress)
{
    TbqPano12Library library;
    // Gamma and interpolator are members of the binding and have to reach the transformation
    // record with the call.
    library.m_Gamma = 2.2;
    library.m_Interpolator = 3;
    library.RunFilterMain(wxT("/tmp/某个/script.txt"));
    EXPECT_EQ(Calls().filterMainCalls, 1);
    EXPECT_EQ(Calls().tool, 3);
    EXPECT_EQ(Calls().mode, 35);
    EXPECT_EQ(Calls().interpolator, 3);
    EXPECT_EQ(Calls().gamma, 2.2);
    // The optimiser works on the script alone, yet the fake reads both image records, so they have
    // to be present; they are one pixel in size.
    EXPECT_EQ(Calls().sourceWidth, 1u);
    EXPECT_EQ(Calls().destinationHeight, 1u);
    EXPECT_EQ(Calls().adjust.magic, 50);
    EXPECT_EQ(Calls().adjust.mode, 9);
    // The path reaches the library as UTF-8 bytes, matching this source's literal.
    EXPECT_STREQ(Calls().adjust.scriptFile.name, "/tmp/某个/script.txt");
    EXPECT_EQ(Calls().stitchingMagic, 70);
    EXPECT_EQ(Calls().progressCalls, 0);
}

TEST_F(FakePano13Test, AScriptPathTheRecordCannotHoldIsRefusedBeforeTheCall)
{
    TbqPano12Library library;
    // The longest path that fits: for a field of N bytes, the slash and N - 2 letters make N - 1
    // characters, and the terminator takes the last byte. One more letter has to be refused
    // instead of being cut, since a cut path would name another file.
    const wxString longest = wxT("/") + wxString(wxT('a'), sizeof(fullPath::name) - 2);
    library.RunFilterMain(longest);
    EXPECT_EQ(Calls().filterMainCalls, 1);
    EXPECT_TRUE(ThrownMessage([&] { library.RunFilterMain(longest + wxT("b")); }).Contains(longest + wxT("b")));
    // The count is still 1, so the refusal came before the library was entered.
    EXPECT_EQ(Calls().filterMainCalls, 1);
}

TEST_F(FakePano13Test, CorrectionPassesItsModeAndCopiesOnlyEightBitResults)
{
    struct Case
    {
        unsigned resultBits;
        bool accepted;
    };
    // The bits are those of the fake's result, not of the source, which stays at four channels of
    // 8 bits. Results of 24 and 32 bits become three and four channels; 48 and 64 bits are refused
    // only after the library has returned them.
    for (const Case c : {Case{32, true}, Case{24, true}, Case{48, false}, Case{64, false}})
    {
        Fake().reset();
        Fake().answers()->correctionBitsPerPixel = c.resultBits;
        TbqPano12Library library;
        TvkMemBitmap source = MakeBitmap(3, 2, 4, vkpf8BitInt), destination;
        const wxString message = ThrownMessage([&] { library.CorrectImage(&source, destination, false); });
        EXPECT_EQ(message.empty(), c.accepted) << c.resultBits << ": " << message;
        EXPECT_EQ(Calls().mode, 41);
        EXPECT_EQ(Calls().tool, 1);
        EXPECT_EQ(Calls().preferencesMagic, 20);
        EXPECT_EQ(Calls().setImageDefaultsCalls, 1);
        // The library's result is freed by the library, on failure too.
        EXPECT_EQ(Calls().myfreeCalls, 1);
        if (c.accepted)
        {
            EXPECT_EQ(destination.GetWidth(), 2);
            EXPECT_EQ(destination.GetPixelFormat().NumChannels(), static_cast<int>(c.resultBits / 8));
        }
        else
            EXPECT_EQ(message, wxT("Pixelformat 不被支持"));
    }
}

TEST_F(FakePano13Test, CorrectionAskingForSettingsOrFailingIsAnError)
{
    TbqPano12Library library;
    TvkMemBitmap source = MakeBitmap(3, 2, 3, vkpf8BitInt), destination;
    // Asking for the settings is refused before the library is called, hence the count of 0 here
    // and of 1 after the failing correction below.
    EXPECT_FALSE(ThrownMessage([&] { library.CorrectImage(&source, destination, true); }).empty());
    EXPECT_EQ(Calls().filterMainCalls, 0);
    Fake().answers()->success = 0;
    EXPECT_FALSE(ThrownMessage([&] { library.CorrectImage(&source, destination, false); }).empty());
    EXPECT_EQ(Calls().filterMainCalls, 1);
    // The three-channel source is passed with mode 33, where the four-channel one in the test
    // above gives 41.
    EXPECT_EQ(Calls().mode, 33);
}

// The warp's cases against the stand-in, which renders nothing.
class FakePanoWarpTest : public FakePano13Test
{
protected:
    // The bitmaps and their parameters describe the same sizes, 40 x 30 for the source, so a test
    // that replaces one has to replace the other. The destination starts at 1 x 1, which makes the
    // resizing to the panorama's 60 x 30 visible.
    TvkMemBitmap source = MakeBitmap(40, 30, 4, vkpf8BitInt);
    TvkMemBitmap destination = MakeBitmap(1, 1, 4, vkpf8BitInt);
    TvkWarpImageParams sourceParams = Picture(vkwpRectilinear, 50, 40, 30);
    TvkWarpImageParams panorama = Picture(vkwpEquirectangular, 180, 60, 30);
    TbqPanoramaToolsWarpOptions options;

    // Returns the message of the exception, empty when the warp succeeded. The members are read at
    // the time of the call, so a test changes them first and may warp repeatedly.
    wxString Warp(bool fast = false)
    {
        return ThrownMessage(
            [&] { WarpImageWithPanoTools(source, destination, sourceParams, panorama, fast, nullptr, options); });
    }
};

TEST_F(FakePanoWarpTest, APlainWarpPassesTheInsertModeAndTheLens)
{
    sourceParams.lensA = 0.01;
    sourceParams.lensC = -0.02;
    sourceParams.shiftD = 4;
    options.interpolator = 2;
    options.gamma = 1.5;
    EXPECT_EQ(Warp(), wxString());
    EXPECT_EQ(Calls().makePanoCalls, 1);
    EXPECT_EQ(Calls().tool, 3);
    EXPECT_EQ(Calls().mode, 43);
    EXPECT_EQ(Calls().interpolator, 2);
    EXPECT_EQ(Calls().gamma, 1.5);
    EXPECT_EQ(Calls().setAdjustDefaultsCalls, 1);
    const aPrefs& adjust = Calls().adjust;
    EXPECT_EQ(adjust.magic, 50);
    EXPECT_EQ(adjust.mode, 2);
    EXPECT_EQ(adjust.im.width, 40u);
    EXPECT_EQ(adjust.im.hfov, 50);
    EXPECT_EQ(adjust.im.cP.magic, 20u);
    EXPECT_TRUE(adjust.im.cP.radial);
    // The constant term is what the lens coefficients leave of 1, so that they sum to 1: with a =
    // 0.01, b = 0 and c = -0.02 it is 1 - 0.01 + 0.02 = 1.01. The coefficient a itself stands at
    // index 3.
    EXPECT_DOUBLE_EQ(adjust.im.cP.radial_params[1][0], 1 - 0.01 + 0.02);
    EXPECT_DOUBLE_EQ(adjust.im.cP.radial_params[2][3], 0.01);
    // Only one shift was set, so one direction is switched on and the other stays off.
    EXPECT_TRUE(adjust.im.cP.horizontal);
    EXPECT_EQ(adjust.im.cP.horizontal_params[0], 4);
    EXPECT_FALSE(adjust.im.cP.vertical);
    EXPECT_EQ(adjust.pano.width, 60u);
    EXPECT_EQ(adjust.pano.format, 4);
    EXPECT_EQ(adjust.pano.selection.bottom, 30);
    EXPECT_EQ(destination.GetWidth(), 60);
    EXPECT_EQ(destination.GetHeight(), 30);
    EXPECT_EQ(Calls().progressCalls, 0);
}

TEST_F(FakePanoWarpTest, ALensWithoutCoefficientsHasNoRadialCorrection)
{
    EXPECT_EQ(Warp(), wxString());
    // The correction is off, but its terms are still filled in as the identity, with a constant
    // term of 1.
    EXPECT_FALSE(Calls().adjust.im.cP.radial);
    EXPECT_EQ(Calls().adjust.im.cP.radial_params[0][4], 1000);
    EXPECT_EQ(Calls().adjust.im.cP.radial_params[0][0], 1);
}

TEST_F(FakePanoWarpTest, PreDownsamplingUnlessTheFilterAntiAliases)
{
    // Ten source pixels per output pixel: downsampled by 7 unless the filter is "aa".
    panorama = Picture(vkwpEquirectangular, 36, 60, 30);
    // The panorama has 36 / 60 = 0.6 degrees per pixel and this source 24 / 400 = 0.06, which
    // gives the ratio of ten.
    sourceParams = Picture(vkwpRectilinear, 24, 400, 300);
    source = MakeBitmap(400, 300, 4, vkpf8BitInt);
    options.interpolator = 1;
    struct Case
    {
        const char* filter;
        bool preDownsample;
        unsigned width;
    };
    // The source width the library receives shows the decision: 400 / 7 is 57 in whole pixels.
    // Only the second row downsamples; the first is stopped by its "aa" filter and the third by
    // the option.
    for (const Case c : {Case{"aa", true, 400}, Case{"bicubic", true, 57}, Case{"bicubic", false, 400}})
    {
        Fake().reset();
        SetFeature("FilterType1", 3, c.filter);
        options.preDownsample = c.preDownsample;
        EXPECT_EQ(Warp(), wxString());
        EXPECT_EQ(Calls().sourceWidth, c.width) << c.filter << c.preDownsample;
    }
}

TEST_F(FakePanoWarpTest, ACropBeyondTheBorderNeedsTheLibrarysFeature)
{
    sourceParams.cropLeft = -5;
    // The first warp is refused before MakePano. Setting the feature is enough for the same
    // parameters to pass, so the answer is asked for again with each warp.
    const wxString message = Warp();
    EXPECT_TRUE(message.StartsWith(wxT("你的方案包含被剪切在原始图象边界之外的图象"))) << message;
    EXPECT_TRUE(message.Contains(wxT("libpano13.so.3")));
    EXPECT_EQ(Calls().makePanoCalls, 0);
    SetFeature("CanCropOutside", 1, "1");
    EXPECT_EQ(Warp(), wxString());
    EXPECT_EQ(Calls().makePanoCalls, 1);
    // The negative edge is handed on as it is and not clamped to the image, together with the flag
    // that switches the cut on.
    EXPECT_EQ(Calls().adjust.im.selection.left, -5);
    EXPECT_EQ(Calls().adjust.im.cP.cutFrame, 1);
}

TEST_F(FakePanoWarpTest, AnEmptyPanoramaCropSizesTheDestinationOnly)
{
    // Equal edges make a crop of no width: there is nothing to render, but the caller still gets a
    // destination of the panorama's size.
    panorama.cropRight = panorama.cropLeft;
    EXPECT_EQ(Warp(), wxString());
    EXPECT_EQ(Calls().makePanoCalls, 0);
    EXPECT_EQ(destination.GetWidth(), 60);
    EXPECT_EQ(destination.GetHeight(), 30);
}

TEST_F(FakePanoWarpTest, ASourceBelowTwoByTwoLeavesTheStripUntouched)
{
    // One pixel wide and five high: a single side below 2 is enough to skip the library.
    source = MakeBitmap(1, 5, 4, vkpf8BitInt);
    sourceParams = Picture(vkwpRectilinear, 50, 1, 5);
    EXPECT_EQ(Warp(), wxString());
    EXPECT_EQ(Calls().makePanoCalls, 0);
    destination.BeginRead();
    // Byte 3 is the alpha of the first pixel in row 10. The bitmap started with an alpha of (3 * 7
    // + 255) % 256 = 20, so the 0 shows a cleared, transparent strip and not leftover content.
    EXPECT_EQ(destination.GetLine(10)[3], 0);
    destination.EndRead();
}

TEST_F(FakePanoWarpTest, FailuresOfTheLibraryCarryItsName)
{
    Fake().answers()->success = 0;
    // The library only reports a success of 0; the library's name and the text are added on the
    // way out.
    EXPECT_EQ(Warp(), wxT("一个错误发生在全景图工具 (libpano13.so.3):\n\npano12: 插入失败"));
}

TEST_F(FakePanoWarpTest, FastTransformIsReadByTheLibraryAndLeavesNoOptionsFile)
{
    const std::string before = std::filesystem::current_path().string();
    EXPECT_EQ(Warp(true), wxString());
    // The fake opens the file by its bare name, so this holds only if the working folder during
    // the call is where the warp wrote it.
    EXPECT_TRUE(Calls().optionsFileSeen);
    EXPECT_STREQ(Calls().optionsLine, "FAST_TRANSFORM\r\n");
    EXPECT_EQ(std::filesystem::current_path().string(), before);
    EXPECT_FALSE(std::filesystem::exists("pano12_opt.txt"));
    // Clears the sign of the first warp, which would otherwise hide that the second one wrote no
    // file.
    Fake().reset();
    EXPECT_EQ(Warp(false), wxString());
    EXPECT_FALSE(Calls().optionsFileSeen);
    // A failing warp goes back to the working folder as well.
    Fake().answers()->success = 0;
    EXPECT_FALSE(Warp(true).empty());
    EXPECT_EQ(std::filesystem::current_path().string(), before);
}
TEST_F(FakePanoWarpTest, AnOptionsFileThatCannotBeWrittenIsTheSystemsWriteFailure)
{
    // No file of this process may grow: the options line fails as a full disk would.
    struct NoFileGrowth
    {
        rlimit old{};
        // As a member initialiser this runs before the constructor's body lowers the limit. With
        // the signal's default action, a write beyond the limit would end the process; ignored,
        // the write fails with an error instead.
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        NoFileGrowth()
        {
            getrlimit(RLIMIT_FSIZE, &old);
            // Only the soft limit drops to 0. The hard limit is kept, because an unprivileged
            // process could not raise it again afterwards.
            const rlimit none{0, old.rlim_max};
            setrlimit(RLIMIT_FSIZE, &none);
        }
        ~NoFileGrowth()
        {
            // The limit is lifted before the old handler returns, so no write can meet the limit
            // with the default action in place.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
    };
    const std::string before = std::filesystem::current_path().string();
    wxString message;
    {
        // The limit covers the warp alone and ends with this block, so that the checks below can
        // again write their output to a file.
        const NoFileGrowth noGrowth;
        message = Warp(true);
    }
    EXPECT_TRUE(message.StartsWith(wxString::FromUTF8("未能写入到文件:\n"))) << message;
    EXPECT_TRUE(message.Contains(wxT("pano12_opt.txt: "))) << message;
    EXPECT_EQ(Calls().makePanoCalls, 0);
    EXPECT_EQ(std::filesystem::current_path().string(), before);
}

TEST_F(FakePanoWarpTest, ASwapFolderGivenRelativeStillTakesTheOptionsFile)
{
    // The warp changes the working folder, so a swap folder named relative to the old one must
    // not be resolved against the new one.
    char name[] = "orvex_swap_XXXXXX";
    // Creates the folder in the current working folder and replaces the X's in the array, which
    // from here on holds the real name.
    ASSERT_NE(::mkdtemp(name), nullptr);
    struct RelativeSwapFolder
    {
        const char* name;
        // The manager is global to the process, so its swap folders are reset before this one is
        // deleted; later tests would otherwise be pointed at a folder that is gone. As a
        // destructor it also runs when a check throws.
        ~RelativeSwapFolder()
        {
            TvkVirtualMemoryManagerV2::Global().SetSwapFolders({}, {});
            std::filesystem::remove_all(name);
        }
    } swap{name};
    TvkVirtualMemoryManagerV2::Global().SetSwapFolders({wxString(name) + wxT("/")}, {true});
    EXPECT_EQ(Warp(true), wxString());
    EXPECT_TRUE(Calls().optionsFileSeen);
    // The library saw the options file, yet the swap folder is empty afterwards: the warp has
    // removed what it wrote.
    EXPECT_TRUE(std::filesystem::is_empty(name));
}
// A thread started before the warp reads its working folder while the library renders.
struct OtherThread
{
    // Fulfilled from inside MakePano to let the other thread go; it may be set only once, since a
    // second set_value throws.
    std::promise<void> render;
    std::promise<std::filesystem::path> seen;
    // Shared, so that the callback can wait for the value and the test can still fetch it later.
    std::shared_future<std::filesystem::path> seenFuture = seen.get_future().share();
    // Tells the test whether the callback has already fulfilled the render promise.
    bool rendering = false;
};

// The fake takes a plain function pointer, so its callback cannot capture anything and reaches the
// test's state through this pointer instead.
OtherThread*& Other()
{
    static OtherThread* other = nullptr;
    return other;
}

TEST_F(FakePanoWarpTest, OtherThreadsKeepTheirWorkingFolderWhileTheLibraryRenders)
{
    // Image loads and swap files of other stitcher threads may use paths relative to the
    // working folder: the warp's own folder must not become theirs.
    const std::filesystem::path before = std::filesystem::current_path();
    OtherThread state;
    Other() = &state;
    // Started before the warp, the thread waits until the library is rendering and only then reads
    // its working folder. It uses the test's local state, so it has to be joined before that goes
    // out of scope.
    std::thread other([render = state.render.get_future(), &state]() mutable {
        render.wait();
        state.seen.set_value(std::filesystem::current_path());
    });
    Fake().answers()->duringMakePano = [] {
        Other()->rendering = true;
        Other()->render.set_value();
        // Holds the rendering until the other thread has read its folder. Without this wait the
        // warp could finish and restore the folder first, and the check would prove nothing.
        Other()->seenFuture.wait();
    };
    const wxString message = Warp(true);
    // Without a rendering the other thread is let go all the same.
    if (!state.rendering)
        state.render.set_value();
    other.join();
    Other() = nullptr;
    EXPECT_EQ(message, wxString());
    EXPECT_TRUE(state.rendering);
    EXPECT_EQ(state.seenFuture.get(), before);
    EXPECT_EQ(std::filesystem::current_path(), before);
}
} // namespace
