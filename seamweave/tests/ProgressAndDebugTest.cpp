// Progress arithmetic, the console line with its time estimate, dump names and "profile.txt".
#include "ml_debug_output.h"
#include "ml_image_files.h"
#include "ml_progress.h"

#include "SeamweaveTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace
{
using namespace seamweave;
using seamweave_test::scratch_folder;

TEST(progress_base, StepsAndScopes)
{
    progress_base fresh;
    fresh.set_step_end(60);
    fresh.set_position(50);
    // Half of a step from 0 to 60.
    EXPECT_DOUBLE_EQ(fresh.position(), 30);

    progress_base nested;
    nested.set_step_end(20);
    // Finishing the first step puts the position at 20, which is where the next step begins: 20 to
    // 60.
    nested.set_position(100);
    nested.set_step_end(60);
    {
        const progress_scope scope(&nested, "inner");
        // Inside the scope, percentages refer to the outer step from 20 to 60, so 50 means 40. The
        // position set next is half of 20 to 40, which is 30.
        nested.set_step_end(50);
        EXPECT_DOUBLE_EQ(nested.step_end(), 40);
        EXPECT_DOUBLE_EQ(nested.step_start(), 20);
        nested.set_position(50);
        EXPECT_DOUBLE_EQ(nested.position(), 30);
    }
    nested.set_step_end(100);
    EXPECT_DOUBLE_EQ(nested.step_end(), 100) << "the scope is closed again";

    progress_base clamped;
    clamped.set_step_end(150);
    EXPECT_DOUBLE_EQ(clamped.step_end(), 100);
    clamped.set_position(-5);
    EXPECT_DOUBLE_EQ(clamped.position(), 0);
    // No scope was opened here, so these calls must not disturb the range that later steps are
    // measured against.
    clamped.end_scope();
    clamped.end_scope();
    clamped.set_step_end(50);
    EXPECT_DOUBLE_EQ(clamped.step_end(), 50) << "with no scope left the whole run counts";

    progress_base behind;
    behind.set_step_end(80);
    behind.set_position(100);
    // The position is already 80 when the step end drops to 30. The start is pulled back with it,
    // or the step would have a negative length.
    behind.set_step_end(30);
    EXPECT_DOUBLE_EQ(behind.step_start(), 30) << "the step start never passes the step end";
}

TEST(progress_scope, NoProgressReportsNothingAndFailuresCloseScopes)
{
    EXPECT_NO_THROW({
        const progress_scope scope(nullptr, "x");
        set_position(nullptr, 10);
        set_step_end(nullptr, 10);
    });
    progress_base progress;
    progress.set_step_end(50);
    try
    {
        const progress_scope scope(&progress, "failing");
        throw std::runtime_error("failure");
    }
    catch (const std::runtime_error&)
    {
    }
    // Unwinding must have closed the scope. Were it still open, 100 would be taken of the range 0
    // to 50 and the step would end at 50.
    progress.set_step_end(100);
    EXPECT_DOUBLE_EQ(progress.step_end(), 100);
}

// Milliseconds, as the seconds worked out in the console test show.
std::uint64_t g_now = 0;

std::uint64_t fake_clock()
{
    return g_now;
}

// Standard output of action, byte for byte.
std::string captured_stdout(const std::function<void()>& action)
{
    // Text buffered earlier has to leave first, or it would end up in the captured file. The flush
    // after the action matters likewise, before the real output is put back.
    std::fflush(stdout);
    char name[] = "/tmp/seamweave-stdout-XXXXXX";
    const int file = mkstemp(name);
    // The file loses its name at once but lives on through the descriptor, so closing it is the
    // whole cleanup.
    unlink(name);
    const int saved = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);
    action();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text(static_cast<std::size_t>(lseek(file, 0, SEEK_END)), '\0');
    pread(file, text.data(), text.size(), 0);
    close(file);
    return text;
}

struct line_step
{
    std::uint64_t now;
    double position;
    const char* printed;  // empty: nothing
};

TEST(console_progress, LineAndTimeLeft)
{
    // Small advances print nothing: 25.4 after 25 is silent, 25.6 is not. The estimate starts from
    // the last printed position, not the new one: at 25 the sum is floor(1.2 x 10 x 80 / 20) + 1 =
    // 49 s, and at 25.6 it is floor(1.1875 x 10 x 75 / 25) + 1 = 36 s.
    const line_step steps[] = {
        {5000, 0.05, ""},
        {5000, 20, "Processing: 20.0%, time left (appx) 0h:0m:0s          \r"},
        {15000, 20.05, ""},
        {15000, 25, "Processing: 25.0%, time left (appx) 0h:0m:49s          \r"},
        {15000, 25.4, ""},
        {15000, 25.6, "Processing: 25.6%, time left (appx) 0h:0m:36s          \r"},
        // floor(1.186 x 4000 x 74.4 / 25.6) + 1 = 13788 s; the step falls back to 0.1.
        {4005000, 50, "Processing: 50.0%, time left (appx) 3h:49m:48s          \r"},
        // floor(1.125 x 4000 x 50 / 50) + 1 = 4501 s.
        {4005000, 50.2, "Processing: 50.2%, time left (appx) 1h:15m:1s          \r"},
    };
    // Set before the progress object is built, so that no time has passed when the first line is
    // printed.
    g_now = 5000;
    console_progress progress(fake_clock);
    progress.set_step_end(100);
    for (const line_step& step : steps)
    {
        g_now = step.now;
        EXPECT_EQ(captured_stdout([&] { progress.set_position(step.position); }), step.printed) << step.position;
    }
}

TEST(dump_counter, FourHexDigitPrefixes)
{
    dump_counter counter;
    EXPECT_EQ(counter.next(), "0000_Verb_");
    // Fourteen calls use up 0001 to 000e, which makes the next one 000f and the one after it the
    // carry to 0010.
    for (int i = 1; i < 15; ++i)
        counter.next();
    EXPECT_EQ(counter.next(), "000f_Verb_");
    EXPECT_EQ(counter.prefix(), "000f_Verb_");
    EXPECT_EQ(counter.next(), "0010_Verb_");
    const std::string& process_prefix = next_dump_prefix();
    // Addresses are compared, not texts: a reference kept from an earlier call has to show the
    // prefix of the latest one.
    EXPECT_EQ(&process_prefix, &process_dump_counter().prefix()) << "the blend parameters refer to one text";
}

// Runs in folder as the current folder and comes back.
class scoped_current_folder
{
public:
    // The old folder is read in the initialiser, before the body changes it.
    explicit scoped_current_folder(const std::string& folder) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~scoped_current_folder() { std::filesystem::current_path(m_old); }
    scoped_current_folder(const scoped_current_folder&) = delete;
    scoped_current_folder& operator=(const scoped_current_folder&) = delete;

private:
    std::filesystem::path m_old;
};

TEST(debug_output, DumpNames)
{
    scratch_folder folder;
    // Declared after the scratch folder, so the process leaves that folder before it is removed.
    const scoped_current_folder current(folder.path());
    const dib_ptr dib = create_dib(3, 2, 32, false);
    dump_pyramid_dib(false, "0003_Verb_", "DBGP_AlphaMask", dib);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    dump_pyramid_dib(true, "0003_Verb_", "DBGP_AlphaMask", dib);
    dump_dib("0004_Verb_", "Seam", ".png", dib);
    // The writer adds its own underscore after the prefix, hence the two in a row. Pyramid dumps
    // get ".tif" by themselves, while dump_dib takes the extension from the caller.
    EXPECT_EQ(load_image_file("0003_Verb__DBGP_AlphaMask.tif")->width(), 3);
    EXPECT_EQ(load_image_file("0004_Verb__Seam.png")->height(), 2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

TEST(debug_output, ProfileFileHoldsExactlyTwoLines)
{
    scratch_folder folder;
    const scoped_current_folder current(folder.path());
    // Longer than the new text, so leftovers would show if the file were overwritten without being
    // cut.
    seamweave_test::write_bytes("profile.txt", "an older, longer profile\nwith more lines\n");
    write_profile_file();
    EXPECT_EQ(seamweave_test::file_bytes("profile.txt"),
              "All Profiled Time: 0.00000000(sec)\n===CALLS==|=%All=|=%Exl=|%miliSec=|%mSecMax=| Name |\n");

    std::filesystem::remove("profile.txt");
    // A folder of that name makes the file impossible to write. The failure must stay silent, and
    // the one entry counted afterwards is this folder itself.
    std::filesystem::create_directory("profile.txt");
    EXPECT_NO_THROW(write_profile_file());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "nothing left behind";
}
}
