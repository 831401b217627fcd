// How runs end: failures, cancels, signals and crashes report, set the exit status and leave
// no temporary file; hostile scripts get a clear message and no output.
#include "ChildProcess.h"
#include "OutputFile.h"
#include "Signals.h"
#include "Weftmaker.h"
#include "WeftmakerTestSupport.h"
#include "pt_compat.h"

#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace
{
using namespace weftest;

struct Ending
{
    int status;
    std::string messages;
};

Ending RunInProcess(std::vector<std::string> words)
{
    words.insert(words.begin(), "weftmaker");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    const int status = weft::RunWeftmaker(static_cast<int>(words.size()), argv.data(), stdin, false);
    return {status, testing::internal::GetCapturedStderr()};
}

// Progress calls seen by the observer, and the call that answers "cancel" (0 for none).
std::vector<std::string> g_titles;
int g_calls = 0;
int g_cancelAt = 0;
int g_signalAt = 0;
int g_signal = 0;
// The run's folder, whose temporaries the observer lists in kSignalRecord just before it
// raises the signal: the test then knows there was something to remove.
const Folder* g_signalFolder = nullptr;
constexpr char kSignalRecord[] = "temporaries-at-signal.txt";

void RecordTemporaries()
{
    std::string names;
    for (const std::string& name : g_signalFolder->Leftovers())
        names += name + "\n";
    WriteFile(*g_signalFolder / kSignalRecord, names);
}

int Observe(int command, const char* argument)
{
    if (command == _initProgress)
        g_titles.push_back(argument);
    if (command != _setProgress)
        return 1;
    ++g_calls;
    if (g_signalAt != 0 && g_calls == g_signalAt)
    {
        if (g_signalFolder)
            RecordTemporaries();
        std::raise(g_signal);
    }
    return g_cancelAt == 0 || g_calls < g_cancelAt;
}

class RunEndings : public testing::Test
{
protected:
    void SetUp() override
    {
        g_titles.clear();
        g_calls = g_cancelAt = g_signalAt = g_signal = 0;
        g_signalFolder = nullptr;
        weft::SetProgressObserver(Observe);
    }
    void TearDown() override { weft::SetProgressObserver(nullptr); }

    // The signalled run had temporaries when the signal came, as the observer listed them in
    // this folder, and none is left; the list goes too.
    void ExpectTemporariesRemoved(const std::string& label)
    {
        const std::string record = folder / kSignalRecord;
        const std::string listed{std::istreambuf_iterator<char>(std::ifstream(record).rdbuf()), {}};
        std::filesystem::remove(record);
        EXPECT_NE(listed, "") << label << ": the run had no temporary to remove when the signal came";
        ExpectOnlyInputs(label);
    }

    // Only the inputs stay: no output, no temporary.
    void ExpectOnlyInputs(const std::string& label)
    {
        for (const std::string& name : folder.Names())
            EXPECT_TRUE(name.rfind("IMG_", 0) == 0 || name == "script.txt" || name == "notes.txt" ||
                        (name.find(".tif") != std::string::npos && name.rfind("pano", 0) != 0))
                << label << ": " << name;
    }

    Folder folder;
};

TEST_F(RunEndings, ProgressCountsImagesFromZero)
{
    const std::string script = WriteRowAScript(folder, 600, 300, "TIFF");
    ASSERT_EQ(RunInProcess({"-q", "-o", folder / "pano", script}).status, 0);
    const std::vector<std::string> first(g_titles.begin(), g_titles.begin() + 4);
    EXPECT_EQ(first, (std::vector<std::string>{"Converting Image 0", "Converting Image 1", "Converting Image 2",
                                               "Converting Image 3"}));
    EXPECT_NE(std::find(g_titles.begin(), g_titles.end(), "Flattening Image"), g_titles.end());
    EXPECT_TRUE(folder.Leftovers().empty());
}

TEST_F(RunEndings, CancelAtAnyStageLeavesNoTemporary)
{
    const std::string script = WriteRowAScript(folder, 600, 300, "TIFF");
    ASSERT_EQ(RunInProcess({"-q", "-o", folder / "pano", script}).status, 0);
    const int total = g_calls;
    std::filesystem::remove(folder / "pano.tif");
    for (int at : {1, 2, 5, total / 2, total - 1, total})
    {
        g_calls = 0;
        g_cancelAt = at;
        EXPECT_EQ(RunInProcess({"-q", "-o", folder / "pano", script}).status, weft::kFailureExitCode) << at;
        ExpectOnlyInputs("cancel at " + std::to_string(at));
    }
}

TEST_F(RunEndings, MovedLayersStayAfterALaterFailure)
{
    const std::string script = WriteRowAScript(folder, 600, 300, "TIFF_m");
    std::filesystem::create_directory(folder / "pano0002.tif");
    WriteFile(folder / "pano0002.tif/keep", "");
    const Ending ending = RunInProcess({"-q", "-o", folder / "pano", script});
    EXPECT_EQ(ending.status, weft::kFailureExitCode);
    EXPECT_NE(ending.messages.find("Could not rename " + folder / "pano0002.tif"), std::string::npos)
        << ending.messages;
    EXPECT_TRUE(std::filesystem::exists(folder / "pano0000.tif"));
    EXPECT_TRUE(std::filesystem::exists(folder / "pano0001.tif"));
    EXPECT_TRUE(folder.Leftovers().empty());
}

TEST_F(RunEndings, MixedDepthsStopAtTheSecondKind)
{
    const std::vector<Shot> shots = RowAShots();
    std::vector<std::string> names;
    for (const Shot& shot : shots)
        names.push_back(shot.file);
    names[2] = "deep.tif";
    for (std::size_t i = 0; i < shots.size(); ++i)
        if (i != 2)
            std::filesystem::copy_file(oracle::SourcePath("examples/rowA/" + shots[i].file), folder / names[i]);
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is missing (scripts/install-deps.sh installs it)";
    ASSERT_EQ(oracle::Execute({"convert", oracle::SourcePath("examples/rowA/" + shots[2].file), "-depth", "16",
                               folder / "deep.tif"})
                  .exitCode,
              0);
    const std::string script = WriteRowAScript(folder, 600, 300, "TIFF", names);
    const Ending ending = RunInProcess({"-q", "-o", folder / "pano", script});
    EXPECT_EQ(ending.status, weft::kFailureExitCode);
    EXPECT_NE(ending.messages.find("All source images must have the same pixelsize."), std::string::npos)
        << ending.messages;
    ExpectOnlyInputs("mixed depths");
}

struct HostileCase
{
    const char* name;
    std::string script;
    const char* message;
};

TEST_F(RunEndings, HostileScriptsGiveAMessageAndNoOutput)
{
    WriteRowAScript(folder, 600, 300, "TIFF");
    WriteFile(folder / "notes.txt", "not an image\n");
    const std::string images = "m g1 i0\no f0 w1200 h900 v40 y-30 n\"IMG_100.jpg\"\no f0 w1200 h900 v40 y-10 n\"IMG_101.jpg\"\n";
    const std::vector<HostileCase> cases = {
        {"empty", "", "No Input Images"},
        {"no p-line", images, "Please set Panorama width/height"},
        {"w0 v0", "p f2 w0 h0 v0 n\"TIFF\"\n" + images, "Please set Panorama width/height"},
        {"huge width", "p f2 w2147483647 h300 v100 n\"TIFF\"\n" + images, "Not enough memory"},
        {"missing image", "p f2 w600 h300 v100 n\"TIFF\"\nm g1 i0\no f0 w1200 h900 v40 n\"gone.jpg\"\n",
         "Could not read image"},
        {"text as image", "p f2 w600 h300 v100 n\"TIFF\"\nm g1 i0\no f0 w1200 h900 v40 n\"notes.txt\"\n",
         "Could not read image"},
        // The library drops every option of a format text it cannot read, quality and
        // progressive flag alike: the JPEG it would write is not the one asked for.
        {"format options the library cannot read", "p f2 w600 h300 v100 n\"JPEG q95 g\"\n" + images,
         "Could not read the format options"},
    };
    for (const HostileCase& c : cases)
    {
        WriteFile(folder / "script.txt", c.script);
        const Ending ending = RunInProcess({"-q", "-o", folder / "pano", folder / "script.txt"});
        EXPECT_NE(ending.status, 0) << c.name;
        EXPECT_FALSE(ending.messages.empty()) << c.name;
        EXPECT_NE(ending.messages.find(c.message), std::string::npos) << c.name << ": " << ending.messages;
        ExpectOnlyInputs(c.name);
    }
}

// Orvex writes the feather width on the p line; the library answers it with a notice that
// feathering is ignored. The panorama is written all the same, so the run succeeds.
TEST_F(RunEndings, ALibraryNoticeIsNoFailure)
{
    if (!HaveTool("identify"))
        GTEST_SKIP() << "ImageMagick is missing (scripts/install-deps.sh installs it)";
    const std::string script = WriteRowAScript(folder, 600, 300, "JPEG");
    std::string text{std::istreambuf_iterator<char>(std::ifstream(script).rdbuf()), {}};
    text.replace(text.find(" n\""), 0, " u20");
    WriteFile(script, text);
    const oracle::Outcome outcome = RunWeftmaker({"-o", folder / "pano", script});
    EXPECT_NE(outcome.errorOutput.find("Feathering is ignored"), std::string::npos) << outcome.errorOutput;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errorOutput;
    EXPECT_EQ(oracle::Run("identify", {"-format", "%m %w %h", folder / "pano.JPG"}, "").value_or("?"), "JPEG 600 300");
    EXPECT_TRUE(folder.Leftovers().empty());
    // Options of a format that takes none change nothing either, read or not.
    WriteRowAScript(folder, 600, 300, "TIFF c:LZW");
    const oracle::Outcome tiff = RunWeftmaker({"-o", folder / "pano", script});
    EXPECT_EQ(tiff.exitCode, 0) << tiff.errorOutput;
    EXPECT_EQ(oracle::Run("identify", {"-format", "%m %w %h", folder / "pano.tif"}, "").value_or("?"), "TIFF 600 300");
}

// libjpeg ends the process on a source it cannot decode, after two layers are written: they
// go all the same.
TEST_F(RunEndings, AnExitInsideTheLibraryLeavesNoTemporary)
{
    const std::string script = WriteRowAScript(folder, 300, 150, "TIFF");
    const std::string source = folder / RowAShots()[2].file;
    std::string bytes{std::istreambuf_iterator<char>(std::ifstream(source, std::ios::binary).rdbuf()), {}};
    const std::size_t table = bytes.find("\xFF\xC4");
    ASSERT_NE(table, std::string::npos);
    bytes.replace(table + 5, 35, 35, '\xFF');
    WriteFile(source, bytes);
    const oracle::Outcome outcome = RunWeftmaker({"-q", "-o", folder / "pano", script});
    EXPECT_EQ(outcome.exitCode, weft::kFailureExitCode) << outcome.errorOutput;
    EXPECT_NE(outcome.errorOutput, "");
    EXPECT_EQ(folder.Leftovers(), std::vector<std::string>{}) << outcome.errorOutput;
}

// A format text of 300 characters is one more unknown word: bounded buffers, the bitmap.
TEST_F(RunEndings, LongFormatTextIsAnUnknownWord)
{
    WriteRowAScript(folder, 600, 300, "TIFF");
    WriteFile(folder / "script.txt", "p f2 w600 h300 v100 n\"" + std::string(300, 'F') + "\"\nm g1 i0\n" +
                                         "o f0 w1200 h900 v40 y-30 n\"IMG_100.jpg\"\n");
    EXPECT_EQ(RunInProcess({"-q", "-o", folder / "pano", folder / "script.txt"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "pano.BMP"));
    EXPECT_TRUE(folder.Leftovers().empty());
}

// The dying run is forked from the test as it stands, so that it works in this test's folder:
// a run started afresh would make a folder of its own, which nobody then looks into.
TEST_F(RunEndings, SignalsRemoveTemporaries)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string script = WriteRowAScript(folder, 600, 300, "TIFF");
    const auto runUntil = [&](int signalNumber) {
        weft::InstallSignalHandlers();
        g_signalAt = 3;
        g_signal = signalNumber;
        g_signalFolder = &folder;
        std::string words[] = {"weftmaker", "-q", "-o", folder / "pano", script};
        char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), words[4].data(), nullptr};
        std::exit(weft::RunWeftmaker(5, argv, stdin, false));
    };
    EXPECT_EXIT(runUntil(SIGTERM), testing::ExitedWithCode(weft::kSignalExitCode), "");
    ExpectTemporariesRemoved("SIGTERM");
    EXPECT_EXIT(runUntil(SIGSEGV), testing::KilledBySignal(SIGSEGV), "");
    ExpectTemporariesRemoved("SIGSEGV");
}

// Ctrl-C while the output name is asked for interrupts the read: a cancel by signal, not an
// answered prompt.
TEST_F(RunEndings, SignalAtThePromptIsACancel)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string script = WriteRowAScript(folder, 600, 300, "TIFF");
    const auto interruptedRead = [](void*, char*, std::size_t) -> ssize_t {
        std::raise(SIGINT);
        errno = EINTR;
        return -1;
    };
    const auto runAtPrompt = [&]() {
        weft::InstallSignalHandlers();
        cookie_io_functions_t functions = {};
        functions.read = interruptedRead;
        std::FILE* terminal = fopencookie(nullptr, "r", functions);
        std::string words[] = {"weftmaker", "-q", script};
        char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
        std::exit(weft::RunWeftmaker(3, argv, terminal, true));
    };
    EXPECT_EXIT(runAtPrompt(), testing::ExitedWithCode(weft::kSignalExitCode), "");
    ExpectOnlyInputs("SIGINT at the prompt");
}
}

namespace
{
using namespace weftest;

// An RGB TIFF of 32-bit float samples, which the library reads as 128 bits per pixel.
void WriteFloatTiff(const std::string& path)
{
    constexpr std::uint32_t kSize = 16;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSize);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSize);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kSize);
    std::vector<float> row(kSize * 3, 0.5f);
    for (std::uint32_t y = 0; y < kSize; ++y)
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    TIFFClose(tiff);
}

struct SourceCase
{
    const char* name;
    const char* file;
    const char* pythonImage;  // PIL expression of a PNG source; null for the float TIFF
};

class UnsupportedSources : public testing::TestWithParam<SourceCase>
{
};

// The library's readers take these, but nothing after them carries the result: the run ends
// before any layer with the message and leaves only its inputs.
TEST_P(UnsupportedSources, EndTheRunWithAMessage)
{
    const SourceCase& c = GetParam();
    Folder folder;
    if (c.pythonImage)
    {
        const std::string missing = oracle::PythonModulesMissingReason("PIL");
        if (!missing.empty())
            GTEST_SKIP() << missing;
        ASSERT_EQ(oracle::RunPython({"-c", std::string("import sys; from PIL import Image; ") + c.pythonImage +
                                               ".save(sys.argv[1])",
                                     folder / c.file}),
                  0);
    }
    else
        WriteFloatTiff(folder / c.file);
    WriteFile(folder / "script.txt", std::string("p f2 w60 h30 v100 n\"TIFF\"\nm g1 i0\no f0 w64 h48 v40 n\"") + c.file +
                                         "\"\n");
    const oracle::Outcome outcome = RunWeftmaker({"-q", "-o", folder / "pano", folder / "script.txt"});
    EXPECT_EQ(outcome.exitCode, weft::kFailureExitCode);
    EXPECT_NE(outcome.errorOutput.find("Could not read image"), std::string::npos) << outcome.errorOutput;
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{c.file, "script.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    RunEndings, UnsupportedSources,
    testing::Values(SourceCase{"float_tiff", "float.tif", nullptr},
                    SourceCase{"rgb_png", "rgb.png", "Image.linear_gradient('L').resize((64, 48)).convert('RGB')"},
                    SourceCase{"palette_png", "palette.png",
                               "Image.linear_gradient('L').resize((64, 48)).convert('RGB').convert('P')"}),
    [](const auto& info) { return std::string(info.param.name); });
}

namespace
{
using namespace weftest;

// A full disk, planted as a file-size limit with SIGXFSZ ignored: a write beyond it fails with
// EFBIG as one on a full disk fails with ENOSPC. The limit comes just before the named output
// file is written, or when the named stage starts, and goes again before any other output file.
std::string g_fullAt;
rlim_t g_room = RLIM_INFINITY;

void LimitFileSize(bool full)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = full ? g_room : limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}

void FullBeforeOutput(const std::string& target)
{
    LimitFileSize(target == g_fullAt);
}

int FullAtStage(int command, const char* argument)
{
    if (command == _initProgress && g_fullAt == argument)
        LimitFileSize(true);
    return 1;
}

// Weftmaker run in a forked child as main runs it, the disk full once room bytes of a file are
// written from fullAt on. Standard error comes through a pipe, which no file-size limit reaches.
Ending RunWithFullDisk(const std::vector<std::string>& words, const std::string& fullAt, rlim_t room)
{
    int messages[2];
    if (pipe(messages) != 0)
        return {-1, "no pipe"};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(messages[1], STDERR_FILENO);
        close(messages[0]);
        close(messages[1]);
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(3);
        std::signal(SIGXFSZ, SIG_IGN);
        weft::InstallSignalHandlers();
        g_fullAt = fullAt;
        g_room = room;
        weft::SetOutputObserver(FullBeforeOutput);
        weft::SetProgressObserver(FullAtStage);
        std::vector<std::string> all{"weftmaker"};
        all.insert(all.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& word : all)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // exit, as main's return: what runs at exit runs here too.
        std::exit(weft::RunWeftmaker(static_cast<int>(all.size()), argv.data(), stdin, false));
    }
    close(messages[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(messages[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(messages[0]);
    const int status = childtest::WaitFor(child);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Contents(const Folder& folder)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : folder.Names())
        contents[name] = std::string{std::istreambuf_iterator<char>(std::ifstream(folder / name).rdbuf()), {}};
    return contents;
}

// The names that came, went or changed.
std::string Differences(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::string names;
    for (const auto& [name, bytes] : after)
        if (!before.count(name) || before.at(name) != bytes)
            names += name + (before.count(name) ? " (changed) " : " (new) ");
    for (const auto& [name, bytes] : before)
        if (!after.count(name))
            names += name + " (gone) ";
    return names;
}

struct FullDiskCase
{
    const char* name;
    const char* format;
    const char* file;     // the output file whose size the room is measured by
    const char* stage;    // the stage that writes it as a temporary; null when written as itself
    const char* message;  // what the run then says; null for the file's name
};

void PrintTo(const FullDiskCase& c, std::ostream* out)
{
    *out << c.name;
}

class FullDisk : public testing::TestWithParam<FullDiskCase>
{
};

// The disk is full when the file begins (the library's Photoshop writers then fail an
// assertion of their own), fills in the middle of the file, or one byte before its end (a
// writer that leaves its last buffer to an unchecked close loses only that). Each time the run
// ends with 1 and a message, naming the file when the disk filled while it was written, and
// the earlier panorama stays as it was, with no temporary file beside it.
TEST_P(FullDisk, KeepsTheEarlierPanoramaAndSaysWhatFailed)
{
    const FullDiskCase& c = GetParam();
    Folder folder;
    const std::vector<std::string> words{"-q", "-o", folder / "pano", WriteRowAScript(folder, 300, 150, c.format)};
    ASSERT_EQ(RunWithFullDisk(words, "", 0).status, 0);
    const std::map<std::string, std::string> before = Contents(folder);
    ASSERT_EQ(before.count(c.file), 1u) << Differences({}, before);
    const rlim_t size = before.at(c.file).size();
    const std::string message = c.message ? c.message : folder / c.file;
    for (const rlim_t room : {rlim_t{0}, size / 2, size - 1})
    {
        const Ending ending = RunWithFullDisk(words, c.stage ? c.stage : folder / c.file, room);
        EXPECT_EQ(ending.status, weft::kFailureExitCode) << room << " of " << size << " bytes: " << ending.messages;
        EXPECT_NE(ending.messages.find(message), std::string::npos)
            << room << " of " << size << " bytes: " << ending.messages;
        EXPECT_EQ(Differences(before, Contents(folder)), "") << room << " of " << size << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    RunEndings, FullDisk,
    testing::Values(
        FullDiskCase{"TIFF", "TIFF", "pano.tif", "Flattening Image", "Error while flattening TIFF-image"},
        FullDiskCase{"TIFF_m", "TIFF_m", "pano0002.tif", "Converting Image 2", "Could not create TIFF-file"},
        FullDiskCase{"TIFF_mask", "TIFF_mask", "pano0000.tif", "Inserting Alpha Channel",
                     "Could not create stitching masks"},
        FullDiskCase{"PSD", "PSD", "pano.PSD", nullptr, nullptr},
        FullDiskCase{"PSD_m", "PSD_m", "pano.psd", nullptr, nullptr},
        FullDiskCase{"PSD_mask", "PSD_mask", "pano.psd", nullptr, nullptr},
        FullDiskCase{"PNG", "PNG", "pano.PNG", nullptr, nullptr},
        FullDiskCase{"JPEG", "JPEG", "pano.JPG", nullptr, nullptr},
        FullDiskCase{"QTVR", "QTVR", "pano.BMP", nullptr, nullptr},
        FullDiskCase{"bitmap", "BMP", "pano.BMP", nullptr, nullptr},
        FullDiskCase{"IVR_image", "IVR", "pano.JPG", nullptr, nullptr},
        FullDiskCase{"IVR_file", "IVR", "pano.IVR", nullptr, nullptr},
        FullDiskCase{"IVR_java_page", "IVR_java", "pano.HTML", nullptr, nullptr},
        FullDiskCase{"VRML_face", "VRML", "pano_r.JPG", nullptr, nullptr},
        FullDiskCase{"VRML_scene", "VRML", "pano.WRL", nullptr, nullptr},
        FullDiskCase{"PAN", "PAN", "pano.PAN", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A limit on the size of files (ulimit -f) stops the program's writes as a full disk does,
// instead of its signal ending the process with the temporary files left behind.
TEST(FileSizeLimit, EndsTheRunAsAFullDiskDoes)
{
    Folder folder;
    const std::string script = WriteRowAScript(folder, 300, 150, "JPEG");
    ASSERT_EQ(RunWeftmaker({"-q", "-o", folder / "pano", script}).exitCode, 0);
    const std::map<std::string, std::string> before = Contents(folder);
    // In blocks of 512 or 1024 bytes: far below the size of the first layer.
    const oracle::Outcome limited = oracle::Execute(
        {"/bin/sh", "-c", "ulimit -f 8 && exec \"$@\"", "sh", WEFTMAKER_PROGRAM, "-q", "-o", folder / "pano", script});
    EXPECT_EQ(limited.signal, 0) << limited.errorOutput;
    EXPECT_EQ(limited.exitCode, weft::kFailureExitCode) << limited.errorOutput;
    EXPECT_NE(limited.errorOutput, "");
    EXPECT_EQ(Differences(before, Contents(folder)), "");
}
}
