// The seamweave program as a caller sees it: exit status, standard output and error, and the
// output file's size and pixels for command lines of every kind.
#include "ChildProcess.h"
#include "DibTestSupport.h"
#include "OutsideProgram.h"
#include "SeamweaveTestSupport.h"
#include "ml_blend_driver.h"
#include "ml_image_files.h"
#include "ml_pen.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <functional>

namespace
{
using namespace seamweave;
using seamweave_test::scratch_folder;

// Colour of canvas column x on a ring of width period: continuous across the wrap.
std::uint8_t ring_colour(std::int64_t x, std::int64_t period)
{
    // The value stays between 28 and 228, so the cast to a byte loses no more than the fraction.
    // For a period of 400, column 0 gives 128, column 100 gives 228, and column 399 gives 126,
    // next to the 128 of the column after the wrap.
    return static_cast<std::uint8_t>(128 + 100 * std::sin(2 * M_PI * static_cast<double>(x) / static_cast<double>(period)));
}

// A layer at canvas column x0 whose colours depend on the canvas position.
void write_layer(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t x0,
                 const std::function<std::array<std::uint8_t, 4>(std::int32_t, std::int32_t)>& colour)
{
    // x0 shifts the colours and nothing else; the layer's place on the canvas comes from the -xoff
    // on the command line. The two must agree for layers to match where they overlap: with x0 =
    // 200, a layer's column 0 has the colour of column 200 in a layer written with x0 = 0.
    const dib_ptr dib(new dib_rgba8(width, height));
    const pen_handle pen = dib->create_pen();
    for (std::int32_t y = 0; y < height; ++y)
    {
        pen->move_to(0, y);
        for (std::int32_t x = 0; x < width; ++x, pen->next())
            pen->set_byte4(colour(x0 + x, y));
    }
    save_image(dib, path);
}

std::array<std::uint8_t, 4> flat(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return {r, g, b, 255};
}

oracle::Outcome run(const std::vector<std::string>& arguments, const std::string& folder)
{
    // The program writes relative names into its current folder, so it runs inside folder.
    std::vector<std::string> words{"/usr/bin/env", "-C", folder, SEAMWEAVE_PROGRAM};
    // env changes the folder before it starts the program, so the arguments may name files
    // relative to the folder, and a relative SEAMWEAVE_PROGRAM would be looked up there too.
    words.insert(words.end(), arguments.begin(), arguments.end());
    return oracle::Execute(words);
}

std::set<std::string> folder_entries(const std::string& folder)
{
    // The iterator also reports hidden files, so comparing two of these sets shows a temporary
    // file that a run left behind. Subfolders are named but not entered.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::array<std::uint8_t, 4> pixel(i_dib& dib, std::int32_t x, std::int32_t y)
{
    const pen_handle pen = dib.create_pen();
    pen->move_to(x, y);
    return pen->get_byte4();
}

TEST(SeamweaveProgram, UsageAndFailures)
{
    scratch_folder folder;
    write_layer(folder.file("a.tif"), 60, 40, 0, [](std::int32_t, std::int32_t) { return flat(200, 10, 10); });
    // The first 300 bytes keep the start of a real TIFF, so this file fails for its missing rest
    // and not for an unknown format.
    seamweave_test::write_bytes(folder.file("cut.tif"), seamweave_test::file_bytes(folder.file("a.tif")).substr(0, 300));
    // The old output is plain text, so a run that opened it for writing would change the bytes
    // compared at the end of each case.
    seamweave_test::write_bytes(folder.file("out.tif"), "older output");
    struct failure_case
    {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string error_text;
    };
    // Status 2 stands for a refused command line and status 1 for a run that began and failed. The
    // offset 4294967296 is 2^32, which would turn into a harmless 0 if it were cut to 32 bits. The
    // two offsets of the canvas case fit 32 bits one by one, but the span between them, about 4.29
    // billion columns, does not.
    const failure_case cases[] = {
        {"no argument", {}, 2, ""},
        {"one input", {"-o", "out.tif", "a.tif"}, 2, ""},
        {"output option without its value", {"a.tif", "a.tif", "-o"}, 2, ""},
        // A value that is no number, or one its option cannot hold, stops the run before any file is read.
        {"offset that is no number", {"-o", "out.tif", "a.tif", "-xoff", "abc", "a.tif"}, 2,
         "not a valid value: -xoff: abc"},
        {"offset beyond 32 bits", {"-o", "out.tif", "a.tif", "-yoff", "4294967296", "a.tif"}, 2,
         "not a valid value: -yoff: 4294967296"},
        {"distance ratio that is no number", {"-o", "out.tif", "-DER", "nan", "a.tif", "a.tif"}, 2,
         "not a valid value: -DER: nan"},
        {"error constant with a tail", {"-o", "out.tif", "-DEC", "0.5x", "a.tif", "a.tif"}, 2,
         "not a valid value: -DEC: 0.5x"},
        // An option it does not take stops the run before any file is read, as a refused value does.
        {"unknown option", {"-bogus", "-o", "out.tif", "a.tif", "a.tif"}, 2, "unknown option: -bogus"},
        {"option of another case", {"-o", "out.tif", "a.tif", "a.tif", "-O", "x.tif"}, 2, "unknown option: -O"},
        {"missing layer", {"-o", "out.tif", "a.tif", "missing.tif"}, 1, "missing.tif"},
        {"cut TIFF", {"-o", "out.tif", "a.tif", "cut.tif"}, 1, ""},
        {"canvas beyond 32 bits", {"-o", "out.tif", "-xoff", "-2147483000", "a.tif", "-xoff", "2147483000", "a.tif"}, 1,
         "Canvas is too large"},
        // a.tif's last column is the last 32-bit column, so the default wrap width W = x1 + 1 leaves 32 bits.
        {"wrap width beyond 32 bits", {"-o", "out.tif", "-w", "-xoff", "2147483588", "a.tif", "a.tif"}, 1,
         "Canvas is too large"},
    };
    // One listing, taken once the inputs and the old output exist, serves all cases, because no
    // failed run may add or remove a file.
    const std::set<std::string> before = folder_entries(folder.path());
    for (const failure_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const oracle::Outcome outcome = run(c.arguments, folder.path());
        EXPECT_EQ(outcome.exitCode, c.status);
        // rfind with position 0 tests for a prefix: the greeting must come first on the output
        // stream, even when the command line is refused.
        EXPECT_EQ(outcome.output.rfind(" seamweave 1.2.5 started, please wait...\n", 0), 0u);
        if (c.status == 2)
        {
            // A refused argument is named on the error stream, with the usage under it; a command
            // line short of files shows the usage alone on the output stream.
            const std::string usage = "seamweave -o out.jpg in_file1.jpg -xoff 100 in_file2.jpg\n";
            const std::string& usage_stream = c.error_text.empty() ? outcome.output : outcome.errorOutput;
            EXPECT_NE(usage_stream.find(usage), std::string::npos);
            // The time line belongs to runs that got past the command line, so it must be absent
            // here and present for status 1.
            EXPECT_EQ(outcome.output.find("Time spent"), std::string::npos);
            if (!c.error_text.empty())
            {
                // The error text must stand at the very start of the stream, so a message printed
                // before it would fail the case.
                EXPECT_EQ(outcome.errorOutput.rfind("seamweave: " + c.error_text + "\n", 0), 0u) << outcome.errorOutput;
                EXPECT_EQ(outcome.output.find(usage), std::string::npos);
            }
            else
            {
                EXPECT_EQ(outcome.errorOutput, "");
            }
        }
        else
        {
            EXPECT_NE(outcome.output.find("Time spent:"), std::string::npos);
            EXPECT_FALSE(outcome.errorOutput.empty());
            EXPECT_EQ(outcome.errorOutput.back(), '\n');
            EXPECT_NE(outcome.errorOutput.find(c.error_text), std::string::npos) << outcome.errorOutput;
        }
        EXPECT_EQ(seamweave_test::file_bytes(folder.file("out.tif")), "older output");
        EXPECT_EQ(folder_entries(folder.path()), before);
    }
}

TEST(SeamweaveProgram, FullDiskLeavesTheOlderOutput)
{
    if (oracle::FindOnPath("prlimit").empty())
        GTEST_SKIP() << "prlimit is missing (util-linux)";
    scratch_folder folder;
    // The inputs are written before the limit applies. They share canvas columns 150 to 199 and
    // together make a canvas of 350 x 100.
    write_layer(folder.file("a.tif"), 200, 100, 0, [](std::int32_t x, std::int32_t) { return flat(static_cast<std::uint8_t>(x), 9, 9); });
    write_layer(folder.file("b.tif"), 200, 100, 150, [](std::int32_t x, std::int32_t) { return flat(9, static_cast<std::uint8_t>(x), 9); });
    seamweave_test::write_bytes(folder.file("out.tif"), "older output");
    const std::set<std::string> before = folder_entries(folder.path());
    // The shell's ignored SIGXFSZ stays ignored through exec, so the write beyond the limit
    // fails with EFBIG as on a full disk instead of ending the program.
    const oracle::Outcome outcome =
        oracle::Execute({"/bin/sh", "-c", "trap '' XFSZ; exec \"$@\"", "sh", "/usr/bin/env", "-C", folder.path(), "prlimit",
                         "--fsize=30000", SEAMWEAVE_PROGRAM, "-o", "out.tif", "a.tif", "-xoff", "150", "b.tif"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_FALSE(outcome.errorOutput.empty());
    EXPECT_EQ(seamweave_test::file_bytes(folder.file("out.tif")), "older output");
    // An unchanged listing means that the partly written file was removed as well.
    EXPECT_EQ(folder_entries(folder.path()), before);
}

// The signal a user's Ctrl-C or a termination request sends, raised by the first write beyond
// the file size limit: that write goes to the hidden file the output is saved into.
int g_interrupt = 0;

void interrupt_instead(int)
{
    // A handler is told just the signal that arrived, so the one to send comes from the global.
    // Raising it here places the interrupt in the middle of the save.
    std::raise(g_interrupt);
}

// The parameter is the number of the signal to send.
class SeamweaveInterrupted : public testing::TestWithParam<int>
{
};

TEST_P(SeamweaveInterrupted, WhileSavingLeavesNoFile)
{
    scratch_folder folder;
    write_layer(folder.file("a.tif"), 200, 100, 0, [](std::int32_t x, std::int32_t) { return flat(static_cast<std::uint8_t>(x), 9, 9); });
    write_layer(folder.file("b.tif"), 200, 100, 150, [](std::int32_t x, std::int32_t) { return flat(9, static_cast<std::uint8_t>(x), 9); });
    // No out.tif exists yet, so the listing at the end must show neither a finished output nor a
    // partly written one.
    const std::set<std::string> before = folder_entries(folder.path());
    // The handler, the file size limit and the redirected output are set inside the lambda, so
    // that they act on the child and not on the test program.
    const childtest::ChildRun run = childtest::RunInChild([&] {
        g_interrupt = GetParam();
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            return std::string("no /dev/null");
        // Without this handler SIGXFSZ would end the child by its default action, with the wrong
        // signal. A caught signal falls back to its default across exec, which is why this test
        // calls run_seamweave directly and does not start the program.
        std::signal(SIGXFSZ, interrupt_instead);
        const rlimit limit{30000, 30000};
        setrlimit(RLIMIT_FSIZE, &limit);
        run_seamweave({"-o", folder.file("out.tif"), folder.file("a.tif"), "-xoff", "150", folder.file("b.tif")});
        // Reached when the run comes back in spite of the signal; the text then goes into the
        // report.
        return std::string("not interrupted");
    });
    const int status = childtest::WaitFor(run.child);
    // The child must end by the signal itself. Tidying up and then leaving with an exit status
    // would fail WIFSIGNALED, and a caller could not tell that the run was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << "wait status " << status << run.report;
    EXPECT_EQ(folder_entries(folder.path()), before);
}

// The names replace the indexes 0 and 1 that the test names would otherwise end in.
INSTANTIATE_TEST_SUITE_P(SeamweaveProgram, SeamweaveInterrupted, testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

// check looks at the pixels of the saved file, once its size has matched width and height. printed
// must occur somewhere on the output stream.
struct run_case
{
    const char* name;
    std::vector<std::string> arguments;
    std::int32_t width;
    std::int32_t height;
    std::function<void(i_dib&)> check;
    std::string printed;
};

TEST(SeamweaveProgram, CommandLinesAndTheirOutputs)
{
    scratch_folder folder;
    const auto red = [](std::int32_t, std::int32_t) { return flat(200, 30, 30); };
    const auto blue = [](std::int32_t, std::int32_t) { return flat(30, 30, 200); };
    write_layer(folder.file("red.tif"), 100, 80, 0, red);
    write_layer(folder.file("blue.tif"), 100, 80, 0, blue);
    write_layer(folder.file("small.tif"), 20, 20, 0, blue);
    constexpr std::int32_t ring = 400;
    // Red depends on the canvas column and closes over the ring, while green follows the row, so a
    // shift in either direction changes the colour.
    const auto ring_layer = [](std::int32_t x, std::int32_t y) {
        return flat(ring_colour(x, ring), static_cast<std::uint8_t>(y), 90);
    };
    // The pair covers columns 0 to 219 and 200 to 419. On a ring of 400 the last 20 columns fall
    // on 0 to 19, so the layers overlap at both ends.
    write_layer(folder.file("ring0.tif"), 220, 50, 0, ring_layer);
    write_layer(folder.file("ring1.tif"), 220, 50, 200, ring_layer);
    // These layers cover columns 37 to 256 and 237 to 456, so past the wrap the second one reaches
    // columns 0 to 56.
    write_layer(folder.file("shifted0.tif"), 220, 50, 37, ring_layer);
    write_layer(folder.file("shifted1.tif"), 220, 50, 237, ring_layer);

    const run_case cases[] = {
        {"a layer inside the first grows nothing",
         {"-o", "out.tif", "red.tif", "-xoff", "30", "-yoff", "20", "small.tif"}, 100, 80,
         [](i_dib& out) {
             EXPECT_EQ(pixel(out, 0, 0), flat(200, 30, 30));
             EXPECT_EQ(pixel(out, 99, 79), flat(200, 30, 30));
         },
         ""},
        {"disjoint layers leave a transparent gap", {"-o", "out.tif", "red.tif", "-xoff", "150", "-yoff", "-10", "blue.tif"},
         250, 90,
         [](i_dib& out) {
             // The blue layer starts at row -10, which moves all rows down by 10: the red layer
             // begins at output row 10, and (0, 0) lies above it. Columns 100 to 149 belong to
             // neither layer.
             EXPECT_EQ(pixel(out, 120, 50), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
             EXPECT_EQ(pixel(out, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
             EXPECT_EQ(pixel(out, 10, 10), flat(200, 30, 30));
             EXPECT_EQ(pixel(out, 200, 0), flat(30, 30, 200));
         },
         ""},
        {"equal offsets place the union at the origin", {"-o", "out.tif", "-xoff", "100", "-yoff", "100", "red.tif", "blue.tif"},
         100, 80, [](i_dib& out) { EXPECT_EQ(pixel(out, 50, 40)[3], 255); }, ""},
        {"HorWrap crops the canvas to its width", {"-o", "out.tif", "-HorWrap", "4000", "red.tif", "-xoff", "60", "blue.tif"},
         4000, 80,
         [](i_dib& out) {
             // The layers end at column 159, so a canvas of 4000 columns is transparent at its
             // right end.
             EXPECT_EQ(pixel(out, 0, 0)[3], 255);
             EXPECT_EQ(pixel(out, 3999, 0)[3], 0);
         },
         ""},
        {"WrapMode 3 is refused and the run goes on", {"-o", "out.tif", "-WrapMode", "3", "red.tif", "-xoff", "60", "blue.tif"},
         160, 80, [](i_dib&) {}, "Invalid WrapMode (disabled ...)"},
        {"-w closes the ring seamlessly", {"-o", "out.tif", "-w", "-HorWrap", "400", "ring0.tif", "-xoff", "200", "ring1.tif"},
         400, 50,
         [](i_dib& out) {
             for (std::int32_t y = 0; y < 50; ++y)
             {
                 const auto left = pixel(out, 0, y);
                 const auto right = pixel(out, ring - 1, y);
                 EXPECT_EQ(left[3], 255);
                 // The two edge columns are neighbours on the ring and differ by 2 in the source,
                 // 128 against 126; the rest of the 6 is room for blending and rounding.
                 EXPECT_LE(std::abs(left[0] - right[0]), 6) << y;
                 EXPECT_LE(std::abs(left[0] - ring_colour(0, ring)), 4) << y;
             }
         },
         ""},
        {"-w with the smallest x offset 37 keeps canvas columns 0 .. W - 1",
         {"-o", "out.tif", "-w", "-HorWrap", "400", "-xoff", "37", "shifted0.tif", "-xoff", "237", "shifted1.tif"}, 400, 50,
         [](i_dib& out) {
             // Columns 100 and 300 are the peak and the trough, 228 and 28. An output shifted by
             // the offset of 37 would show about 211 at column 100, far outside the tolerance of
             // 2.
             EXPECT_LE(std::abs(pixel(out, 100, 25)[0] - ring_colour(100, ring)), 2);
             EXPECT_LE(std::abs(pixel(out, 300, 25)[0] - ring_colour(300, ring)), 2);
             EXPECT_EQ(pixel(out, 40, 25)[3], 255);
         },
         ""},
    };
    for (const run_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, a run that saved nothing could pass on the output of the case before it.
        std::filesystem::remove(folder.file("out.tif"));
        const oracle::Outcome outcome = run(c.arguments, folder.path());
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput;
        EXPECT_EQ(outcome.errorOutput, "");
        EXPECT_NE(outcome.output.find(c.printed), std::string::npos);
        const dib_ptr out = load_image_file(folder.file("out.tif"));
        // The size check must stop the test, because check reads fixed positions that a smaller
        // image would not have.
        ASSERT_EQ(out->width(), c.width);
        ASSERT_EQ(out->height(), c.height);
        c.check(*out);
    }
}

TEST(SeamweaveProgram, FileStorageGivesTheSameBytes)
{
    scratch_folder folder;
    // The two layers differ in their shared columns 50 to 89, so the seam and the blend have real
    // differences to work on.
    write_layer(folder.file("a.tif"), 90, 60, 0, [](std::int32_t x, std::int32_t y) { return flat(static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 3), 50); });
    write_layer(folder.file("b.tif"), 90, 60, 50, [](std::int32_t x, std::int32_t y) { return flat(static_cast<std::uint8_t>(255 - x), 70, static_cast<std::uint8_t>(y)); });
    const oracle::Outcome outcome = run({"-o", "program.tif", "-w", "a.tif", "-xoff", "50", "-yoff", "7", "b.tif"}, folder.path());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput;
    // The same options as in the run above, but with full paths, since this call does not change
    // the current folder.
    command_line line = parse_command_line({"-o", folder.file("in_process.tif"), "-w", folder.file("a.tif"), "-xoff", "50",
                                            "-yoff", "7", folder.file("b.tif")});
    {
        // The setting must hold for the whole of blend_all; the closing brace puts the old one
        // back before the files are compared.
        seamweave_test::scoped_file_storage forced;
        blend_all(line, nullptr);
    }
    EXPECT_EQ(seamweave_test::file_bytes(folder.file("in_process.tif")), seamweave_test::file_bytes(folder.file("program.tif")));
}
}
