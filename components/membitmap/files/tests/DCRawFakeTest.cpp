// Decoding and information runs against a stand-in dcraw: failures and their messages, hostile
// PPM headers, cancellation while output never ends, argument vectors and finding the program.
#include "ConvertLine.h"
#include "FakeDCRaw.h"
#include "ThrownMessage.h"
#include "TvkMemBitmap.h"
#include "TvkRawFileInfo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A binary PPM header and big-endian samples.
std::string Ppm(int width, int height, const std::vector<std::uint16_t>& samples)
{
    // The maximum 65535 makes each sample two bytes, written high byte first. Nothing ties the
    // sample count to the size, so callers pass width * height * 3 samples themselves: 24 for a
    // 4x2 image.
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n65535\n";
    for (const std::uint16_t sample : samples)
        bytes += {static_cast<char>(sample >> 8), static_cast<char>(sample & 0xFF)};
    return bytes;
}

// Steps of 2731 change both bytes of nearly each sample, so swapped bytes or shifted samples show.
// Values wrap at 16 bits: sample 23 is 62820, sample 24 would be 65551 and becomes 15.
std::vector<std::uint16_t> Ramp(int count)
{
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(static_cast<std::uint16_t>(i * 2731 + 7));
    return samples;
}

// The arguments the fake wrote to its file "args", each ended by a zero byte.
std::vector<std::string> ArgumentsOf(const FakeDCRaw& fake)
{
    std::vector<std::string> arguments;
    const std::string bytes = ReadBytes(fake.folder.Native("args"));
    // Each pass takes the text up to the next zero byte and goes on behind it, so an empty
    // argument is kept as an empty string. This relies on the last argument being ended by a zero
    // byte too, as kRecordArguments does.
    for (std::size_t at = 0; at < bytes.size();)
    {
        const std::size_t end = bytes.find('\0', at);
        arguments.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return arguments;
}

// The quoted "$@" keeps blanks and newlines inside one argument, and a zero byte can't occur
// within an argument, so the list splits again without doubt. The file is overwritten by each run,
// so ArgumentsOf shows only the latest one.
const char kRecordArguments[] = "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > args\n";

// Decoding reports a raw file that does not exist before anything else can be tested, so one has
// to be there. Its content is arbitrary, as the fake scripts do not read it.
std::string RawFile(const FakeDCRaw& fake)
{
    WriteBytes(fake.folder.Native("a.nef"), "raw");
    return fake.folder.Native("a.nef");
}

TEST(DCRawFake, DecodeFailuresGiveTheirMessagesAndLeaveTheBitmapUnlocked)
{
    struct Case
    {
        const char* name;
        std::string script;
        std::string output; // written to out.ppm for the script to print
        const char* message;
    };
    // The header takes 13 bytes and the two rows 24 each, 61 in all. Cutting 24 bytes therefore
    // leaves exactly the first row, while the 20 bytes of the last case end 7 bytes into it.
    const std::string full = Ppm(4, 2, Ramp(24));
    // A death by signal is expected as 128 plus its number, so kill -9 gives 137. At 6 bytes a
    // pixel, a width of 400000000 needs 2400000000 bytes a row, beyond a signed 32-bit count;
    // 357913941 needs 2147483646, which just fits until padding is added.
    const std::vector<Case> cases = {
        {"error text", "echo '  Cannot decode file a.nef ' >&2; exit 1", "", "dcraw 错误: Cannot decode file a.nef"},
        {"silent exit", "exit 3", "", "dcraw 失败退出代码 3。"},
        {"killed", "kill -9 $$", "", "dcraw 失败退出代码 137。"},
        {"grey image", "cat out.ppm", "P5\n4 2\n65535\n" + std::string(16, 'x'), "DCRaw 返回无效的 PPM 格式"},
        {"8-bit samples", "cat out.ppm", "P6\n4 2\n255\n" + std::string(24, 'x'), "DCRaw 返回无效的 PPM 格式"},
        {"width 0", "cat out.ppm", "P6\n0 2\n65535\n", "DCRaw 返回无效的 PPM 格式"},
        {"width -5", "cat out.ppm", "P6\n-5 2\n65535\n", "DCRaw 返回无效的 PPM 格式"},
        {"width 2^31", "cat out.ppm", "P6\n2147483648 2\n65535\n", "DCRaw 返回无效的 PPM 格式"},
        {"width too large for rows", "cat out.ppm", "P6\n400000000 1\n65535\n", "DCRaw 返回无效的 PPM 格式"},
        // Rows that fit 32-bit byte counts but not with the bitmap's line padding.
        {"width beyond the bitmap", "cat out.ppm", "P6\n357913941 2\n65535\n", "DCRaw 返回无效的 PPM 格式"},
        {"maximum not a number", "cat out.ppm", "P6\n4 2\n6e4\n", "DCRaw 返回无效的 PPM 格式"},
        {"half the rows", "cat out.ppm", full.substr(0, full.size() - 24), "dcraw 错误: Premature end of file"},
        {"one byte short", "cat out.ppm", full.substr(0, full.size() - 1), "dcraw 错误: Premature end of file"},
        {"header cut", "cat out.ppm", "P6\n4 2\n", "dcraw 错误: Premature end of file"},
        {"nothing", "exit 0", "", "dcraw 错误: Premature end of file"},
        // The exit code is checked before the missing rows.
        {"half the rows and a failure", "cat out.ppm; echo broken >&2; exit 2", full.substr(0, 20), "dcraw 错误: broken"},
    };
    for (const Case& c : cases)
    {
        // A new fake, bitmap and progress for each case keep what one failure leaves behind from
        // hiding or causing another.
        FakeDCRaw fake(c.script);
        WriteBytes(fake.folder.Native("out.ppm"), c.output);
        TvkMemBitmap bitmap;
        TvkMultiLevelProgress progress;
        progress.SetPumpMessages(false);
        EXPECT_EQ(MessageOf([&] { LoadRawFile(&progress, wxString::FromUTF8(RawFile(fake)), bitmap, false); }),
                  c.message)
            << c.name;
        // A count of 0 means that a load which throws after it began writing rows has still ended
        // its access to the bitmap.
        EXPECT_EQ(bitmap.GetAccessCount(), 0) << c.name;
        // Levels the load adds for itself must be gone when it throws, or the caller's progress
        // would go on one level too deep.
        EXPECT_EQ(progress.GetLevels().size(), 1u) << c.name;
    }
}

TEST(DCRawFake, RowsArriveAsSixteenBitSamplesOrConvertedToEightBits)
{
    // 45 samples, so the ramp wraps once and the later rows hold small values again.
    const std::vector<std::uint16_t> samples = Ramp(3 * 5 * 3);
    FakeDCRaw fake(std::string(kRecordArguments) + "cat out.ppm");
    WriteBytes(fake.folder.Native("out.ppm"), Ppm(5, 3, samples));
    const std::string raw = RawFile(fake);
    TvkMemBitmap wide;
    LoadRawFile(nullptr, wxString::FromUTF8(raw), wide, false);
    // Checked before the second load, which runs the script again and overwrites the recorded
    // arguments.
    EXPECT_EQ(ArgumentsOf(fake), (std::vector<std::string>{"-c", "-4", "-o", "1", "-w", raw}));
    ASSERT_EQ(wide.GetPixelFormat(), (TvkPixelFormat{3, vkpf16BitInt}));
    ASSERT_EQ(wide.GetWidth(), 5);
    ASSERT_EQ(wide.GetHeight(), 3);
    TvkMemBitmap narrow;
    LoadRawFile(nullptr, wxString::FromUTF8(raw), narrow, true);
    ASSERT_EQ(narrow.GetPixelFormat(), pf24bit);
    wide.BeginRead();
    narrow.BeginRead();
    TvkByteBuffer scratch;
    for (int y = 0; y < 3; ++y)
    {
        std::vector<std::uint16_t> row(15);
        // 15 samples of 2 bytes make the 30 bytes. They are compared as native 16-bit numbers, so
        // the big-endian file order must have been turned round by the load.
        std::memcpy(row.data(), wide.GetLine(y), 30);
        EXPECT_EQ(row, std::vector<std::uint16_t>(samples.begin() + y * 15, samples.begin() + (y + 1) * 15)) << y;
        std::uint8_t expected[15];
        // The expected bytes come from ConvertLine itself: the test demands that loading in 8 bits
        // equals converting the 16-bit row, not a particular rounding. Only the 15 pixel bytes are
        // compared, without any line padding.
        ConvertLine(row.data(), expected, TvkPixelFormat{3, vkpf16BitInt}, pf24bit, 5, false, false, scratch);
        EXPECT_EQ(std::memcmp(narrow.GetLine(y), expected, 15), 0) << y;
    }
    narrow.EndRead();
    wide.EndRead();
}

TEST(DCRawFake, OutputThatNeverEndsIsCancelledAndDCRawKilled)
{
    const std::string ppm = Ppm(4, 2, Ramp(24));
    // The output stops at three places: before anything, after 8 bytes in the middle of the
    // maximum ("P6\n4 2\n6"), and after the first of two rows. Waiting must be cancellable in each
    // of these states.
    for (const std::string& printed : {std::string(), ppm.substr(0, 8), ppm.substr(0, ppm.size() - 24)})
    {
        // The fake names itself before it prints; the waits are counted from then on.
        FakeDCRaw fake("echo $$ > pid.new\nmv pid.new pid\ncat out.ppm\nexec tail -f /dev/null");
        WriteBytes(fake.folder.Native("out.ppm"), printed);
        // The script renames pid.new to pid, so the file appears only once it holds the whole
        // number. Through exec, tail keeps the shell's process id, so this number names the
        // process that holds the output open.
        const std::string pidFile = fake.folder.Native("pid");
        CancelAtCheck progress(5, [&] { return access(pidFile.c_str(), F_OK) == 0; });
        TvkMemBitmap bitmap;
        bool aborted = false;
        try
        {
            LoadRawFile(&progress, wxString::FromUTF8(RawFile(fake)), bitmap, false);
        }
        catch (const TvkAbort&)
        {
            aborted = true;
        }
        EXPECT_TRUE(aborted) << printed.size();
        // No checks left shows that the abort came from the counted waits and not from an earlier
        // error.
        EXPECT_EQ(progress.ChecksLeft(), 0);
        EXPECT_EQ(bitmap.GetAccessCount(), 0);
        EXPECT_EQ(progress.GetLevels().size(), 1u);
        // Killed and reaped: not even a zombie answers.
        const pid_t child = static_cast<pid_t>(std::stol(ReadBytes(fake.folder.Native("pid"))));
        // Signal 0 delivers nothing and only asks whether the process exists; a child that was
        // killed but not waited for would still make this return 0.
        EXPECT_EQ(kill(child, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST(DCRawFake, ErrorOutputFillingItsPipeDoesNotStallTheImage)
{
    // More than a pipe holds goes to standard error before the image: unread, it would stop
    // dcraw for good. What was read early still makes the message.
    const char kFlood[] = "echo early >&2; head -c 300000 /dev/zero | tr '\\0' ' ' >&2; cat out.ppm; ";
    struct Case
    {
        std::string script;
        const char* message;
    };
    // Both runs print the same flood and the same image; only the exit code decides. With 0 the
    // text on standard error is no failure, with 1 it becomes the message, without the newline and
    // the blanks that follow "early".
    for (const Case& c : {Case{std::string(kFlood) + "exit 0", ""}, Case{std::string(kFlood) + "exit 1", "dcraw 错误: early"}})
    {
        FakeDCRaw fake(c.script);
        WriteBytes(fake.folder.Native("out.ppm"), Ppm(4, 2, Ramp(24)));
        // A stalled run is cancelled after a number of empty waits it never needs otherwise.
        CancelAtCheck progress(20000, [] { return true; });
        TvkMemBitmap bitmap;
        const auto load = [&] { LoadRawFile(&progress, wxString::FromUTF8(RawFile(fake)), bitmap, false); };
        if (*c.message)
            EXPECT_EQ(MessageOf(load), c.message) << c.script;
        else
            EXPECT_NO_THROW(load()) << c.script;
        // Holds for the failing run as well: the image had arrived in full before the exit code
        // was looked at, and the bitmap keeps it.
        EXPECT_EQ(bitmap.GetWidth(), 4) << c.script;
    }
}

TEST(DCRawFake, OutputThatNeverEndsWithinTheHeaderIsRefused)
{
    // Output that keeps arriving never waits, so no cancellation could stop these.
    for (const char* script : {"printf 'P6 '; exec cat /dev/zero", "exec yes ''", "printf 'P6\\n4 2\\n'; exec yes ''"})
    {
        FakeDCRaw fake(script);
        TvkMemBitmap bitmap;
        EXPECT_EQ(MessageOf([&] { LoadRawFile(nullptr, wxString::FromUTF8(RawFile(fake)), bitmap, false); }),
                  "DCRaw 返回无效的 PPM 格式")
            << script;
    }
}

TEST(DCRawFake, ArgumentsArriveByteExact)
{
    FakeDCRaw fake(std::string(kRecordArguments) + "exit 0");
    // The names hold what a shell would split, expand or unquote; they arrive unchanged only if no
    // shell handles them on the way.
    for (const std::string name : {"a b.nef", "q\"uo'te.nef", "$HOME `x`.nef", "new\nline.nef", "-lead.nef", "尼康.nef"})
    {
        TvkRawFileInfo info;
        // No file of this name has been written yet; the information run passes the name on
        // without needing one.
        GetRawFileInfo(wxString::FromUTF8(name), info);
        // A leading dash would be read by dcraw as an option, so "-lead.nef" has to arrive as
        // "./-lead.nef".
        const std::string expected = name[0] == '-' ? "./" + name : name;
        EXPECT_EQ(ArgumentsOf(fake), (std::vector<std::string>{"-i", "-v", expected})) << name;
        const std::string path = fake.folder.Native(name);
        WriteBytes(path, "raw");
        // The script records its arguments and prints no image, so this error is the expected end
        // of the run. The full path does not begin with a dash and is passed without a prefix.
        EXPECT_EQ(MessageOf([&] { TvkMemBitmap bitmap; LoadRawFile(nullptr, wxString::FromUTF8(path), bitmap, false); }),
                  "dcraw 错误: Premature end of file");
        EXPECT_EQ(ArgumentsOf(fake), (std::vector<std::string>{"-c", "-4", "-o", "1", "-w", path})) << name;
    }
}

TEST(DCRawFake, InformationIsReadInTheLocalEncodingAndFailuresReported)
{
    // "尼康" in CP936, then lines ending in CR LF.
    FakeDCRaw fake("printf 'Camera: \\304\\341\\277\\265 D70\\r\\nISO speed: 200\\r\\nOutput size: 3008 x 2000\\n'");
    TvkRawFileInfo info;
    // A value from an earlier call must not survive, neither here nor in the failing run below.
    info.camera = "stale";
    GetRawFileInfo("a.nef", info);
    EXPECT_EQ(info.camera, U("尼康 D70"));
    EXPECT_EQ(info.isoSpeed, 200);
    EXPECT_EQ(info.outputWidth, 3008);
    EXPECT_EQ(info.outputHeight, 2000);
    // The output has no aperture line, and -1 marks a value that was not given.
    EXPECT_EQ(info.aperture, -1);
    fake.Rewrite("printf 'Camera: X\\n'; echo 'a.nef: unsupported file format.' >&2; exit 1");
    EXPECT_EQ(MessageOf([&] { GetRawFileInfo("a.nef", info); }), "dcraw 错误: a.nef: unsupported file format.");
    // The failing run did print a camera line, yet nothing of it may reach the caller: the old
    // name is cleared and "X" is not taken over.
    EXPECT_EQ(info.camera, "");
}

TEST(DCRawFake, TheProgramIsFoundByPathOrOnPATHOrReportedMissing)
{
    FakeDCRaw fake("printf 'Camera: On PATH\\n'");
    ScopedEnvironment environment;
    // The fake's folder comes first so that it wins over an installed dcraw; the system folders
    // stay for the tools that scripts call.
    environment.Set("PATH", (fake.folder.Native() + ":/usr/bin:/bin").c_str());
    TvkRawFileInfo info;
    SetDCRawPath("dcraw");
    GetRawFileInfo("a.nef", info);
    EXPECT_EQ(info.camera, "On PATH");

    const std::string missingRaw = fake.folder.Native("missing.nef");
    struct Case
    {
        std::string program;
        std::string raw;
        std::string message;
    };
    // An empty program path gives the bare message, while a path or name that was tried is added
    // on a second line. The last case has a working program, so there the missing raw file is what
    // gets reported.
    for (const Case& c : {Case{"", RawFile(fake), "未能找到 dcraw 应用程序，需要 RAW 文件支持"},
                          Case{"/nonexistent/dcraw", RawFile(fake), "未能找到 dcraw 应用程序，需要 RAW 文件支持:\n/nonexistent/dcraw"},
                          Case{"orvex-no-dcraw", RawFile(fake), "未能找到 dcraw 应用程序，需要 RAW 文件支持:\norvex-no-dcraw"},
                          Case{fake.folder.Native("dcraw"), missingRaw, "文件不存在: " + missingRaw}})
    {
        SetDCRawPath(wxString::FromUTF8(c.program));
        TvkMemBitmap bitmap;
        EXPECT_EQ(MessageOf([&] { LoadRawFile(nullptr, wxString::FromUTF8(c.raw), bitmap, false); }), c.message)
            << c.program;
        // The information run does not look for the raw file, so with the working program of the
        // last case it would not fail.
        if (c.raw != missingRaw)
        {
            EXPECT_EQ(MessageOf([&] { GetRawFileInfo(wxString::FromUTF8(c.raw), info); }), c.message) << c.program;
        }
    }
}
}
