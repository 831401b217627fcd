// Pixel memory: the memory-or-file decision, view sizes, the temporary file and its failures.
#include "ml_memory_budget.h"
#include "ml_pixel_storage.h"

#include "ChildProcess.h"
#include "SeamweaveTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

namespace
{
using namespace seamweave;
using seamweave_test::scoped_environment;
using seamweave_test::scoped_file_storage;
using seamweave_test::scratch_folder;

constexpr std::uint64_t MiB = 1ull << 20;
constexpr std::uint64_t GiB = 1ull << 30;

// Globals, because fake_available takes no arguments. Each case resets the count before its call,
// so no case depends on those run earlier.
int g_available_asked = 0;
std::uint64_t g_available = 0;

std::uint64_t fake_available()
{
    ++g_available_asked;
    return g_available;
}

struct fits_case
{
    const char* name;
    std::uint64_t size;
    memory_counters counters;
    std::uint64_t available;
    bool in_ram;
    // Whether the decision needs the system's reading at all. It is skipped when size or counters
    // already settle the matter.
    bool asks_available;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const fits_case& c, std::ostream* out)
{
    *out << c.name;
}

class fits_in_ram_cases : public testing::TestWithParam<fits_case>
{
};

TEST_P(fits_in_ram_cases, DecidesMemoryOrFile)
{
    const fits_case& c = GetParam();
    g_available_asked = 0;
    g_available = c.available;
    EXPECT_EQ(fits_in_ram(c.size, c.counters, fake_available), c.in_ram);
    EXPECT_EQ(g_available_asked, c.asks_available ? 1 : 0);
}

// Images up to 8 MiB stay in memory even with nothing available. Larger ones go to a file without
// asking once size plus both counters exceeds 768 MiB: 100 + 600 + 69 = 769 is over, 100 + 600 +
// 68 = 768 is not. Then the available memory must cover the size plus 512 MiB, so 100 MiB needs
// 612 MiB and one byte less means a file.
INSTANTIATE_TEST_SUITE_P(
    Decisions, fits_in_ram_cases,
    testing::Values(
        fits_case{"Rgba1000x1000AlwaysInMemory", 1000ull * 1000 * 4, {}, 0, true, false},
        fits_case{"EightMibInMemory", 8 * MiB, {700 * MiB, 60 * MiB}, 0, true, false},
        fits_case{"Rgba20000x12000NeedsAFileWithoutAsking", 20000ull * 12000 * 4, {}, 64 * GiB, false, false},
        fits_case{"CounterAbove4GibMeansFile", 9 * MiB, {5 * GiB, 0}, 64 * GiB, false, false},
        fits_case{"MappedAbove4GibMeansFile", 9 * MiB, {0, 4 * GiB + 1}, 64 * GiB, false, false},
        fits_case{"OverTheBlockAndViewLimit", 100 * MiB, {600 * MiB, 69 * MiB}, 64 * GiB, false, false},
        fits_case{"JustAtTheLimitAsks", 100 * MiB, {600 * MiB, 68 * MiB}, 64 * GiB, true, true},
        fits_case{"TooLittleAvailable", 100 * MiB, {}, 612 * MiB - 1, false, true},
        fits_case{"ExactlyEnoughAvailable", 100 * MiB, {}, 612 * MiB, true, true}),
    [](const testing::TestParamInfo<fits_case>& info) { return info.param.name; });

struct budget_case
{
    memory_counters counters;
    std::uint64_t budget;
};

TEST(view_budget, ShrinksWithUseDownToFourMib)
{
    // The budget is a sixteenth of what is left of 1536 MiB, but at least 4 MiB. With 1024 + 256
    // in use, 256 / 16 gives 16 MiB; with 1400, 136 / 16 gives 8.5 MiB, which is 8704 KiB; with
    // 1500, 2.25 is raised to 4. Use above 1536 MiB must not wrap the unsigned subtraction into a
    // huge budget.
    const budget_case cases[] = {
        {{0, 0}, 1536 * MiB / 16},
        {{1024 * MiB, 256 * MiB}, 16 * MiB},
        {{1400 * MiB, 0}, 8704 * 1024},
        {{1500 * MiB, 0}, 4 * MiB},
        {{1536 * MiB, 0}, 4 * MiB},
        {{8 * GiB, 0}, 4 * MiB},
    };
    for (const budget_case& c : cases)
        EXPECT_EQ(view_budget(c.counters), c.budget) << c.counters.ram_total << " + " << c.counters.mapped_total;
}

TEST(alloc_pixel_storage, SmallImagesInMemoryLargeOnesDecidedFirst)
{
    const std::shared_ptr<i_pixel_storage> small = alloc_pixel_storage(1000, 1000, 32);
    ASSERT_NE(dynamic_cast<ram_storage*>(small.get()), nullptr);
    EXPECT_EQ(small->stride(), 4000);
    EXPECT_NE(small->whole_image_address(), nullptr);
    EXPECT_EQ(small->row_address(7), small->whole_image_address() + 7 * 4000);
    // The last byte of the last row: the block has to reach that far and arrive zeroed.
    EXPECT_EQ(small->row_address(999)[3999], 0);
    // The block itself starts on a 16-byte boundary. As strides are multiples of 16, the other
    // rows are then aligned as well.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small->row_address(0)) % 16, 0u);
}

TEST(alloc_pixel_storage, StrideIsAMultipleOfSixteen)
{
    // Width, bits per pixel, expected stride. Five 24-bit pixels take 15 bytes and fit in 16, six
    // take 18 and need 32. Zero width gives zero, not a minimum of 16.
    const std::int64_t strides[][3] = {{1, 24, 16}, {5, 24, 16}, {6, 24, 32}, {3, 32, 16}, {5, 32, 32}, {1, 128, 16},
                                       {3, 128, 48}, {0, 32, 0}};
    for (const auto& s : strides)
        EXPECT_EQ(row_stride(static_cast<std::int32_t>(s[0]), static_cast<std::int32_t>(s[1])), s[2]);
}

TEST(alloc_pixel_storage, UnaddressableSizeIsAnAllocationFailure)
{
    // About 2^31 x 2^31 pixels of 16 bytes is roughly 2^66 bytes, more than 64 bits hold. The size
    // has to be rejected before it wraps into a small number that would allocate successfully.
    EXPECT_THROW(alloc_pixel_storage(2147483647, 2147483647, 128), std::bad_alloc);
    EXPECT_THROW(alloc_pixel_storage(-1, 10, 32), std::bad_alloc);
}

struct view_case
{
    std::int32_t width;
    std::int32_t height;
    std::int32_t bits;
    std::uint32_t rows_per_view;
};

TEST(file_storage, MapsAFewRowsPerViewAndReusesIdleViews)
{
    // Both images would otherwise be judged by their size, and the first, at 400,000 bytes, is
    // small enough to stay in memory.
    scoped_file_storage forced;
    for (const view_case& c : {view_case{1000, 100, 32, 12}, view_case{40000, 16, 128, 8}})
    {
        SCOPED_TRACE(c.width);
        const std::shared_ptr<i_pixel_storage> storage = alloc_pixel_storage(c.width, c.height, c.bits);
        auto* file = dynamic_cast<file_storage*>(storage.get());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->whole_image_address(), nullptr);
        EXPECT_EQ(file->rows_per_view(), c.rows_per_view);
        const std::uint64_t file_size = static_cast<std::uint64_t>(c.height) * file->stride();
        EXPECT_EQ(file->file().size(), file_size);

        // A pen's walk: the next row is obtained before the previous one is released.
        std::uint8_t* previous = nullptr;
        for (std::int32_t y = 0; y < c.height; ++y)
        {
            std::uint8_t* row = file->row_address(y);
            EXPECT_EQ(row[0], 0);
            // The first and last byte of the full stride are marked with different values, so a
            // row mapped at the wrong offset or cut short is noticed when read back.
            row[0] = static_cast<std::uint8_t>(y + 1);
            row[file->stride() - 1] = static_cast<std::uint8_t>(y + 2);
            if (previous != nullptr)
                file->release_row(y - 1);
            previous = row;
        }
        // The loop releases a row only after obtaining the next, so the last one is still held
        // here. Left that way, its view would keep a use count above zero and fail the check
        // below.
        file->release_row(c.height - 1);
        const std::vector<file_storage::view_state> views = file->views();
        // The walk holds at most two neighbouring rows, so two views are enough even where it
        // crosses from one to the next.
        ASSERT_LE(views.size(), 2u) << "views are reused instead of multiplying";
        for (const file_storage::view_state& view : views)
        {
            EXPECT_EQ(view.use_count, 0);
            // A mapping can only start at a multiple of the granularity, so a view may begin
            // before the first row it serves.
            EXPECT_EQ(view.offset % temp_file::allocation_granularity(), 0u);
            EXPECT_LE(view.offset + view.size, file_size);
        }
        // Views are recycled, so their order in the list says nothing about their place in the
        // file. The one with the highest offset has to be looked up.
        const auto last = std::max_element(views.begin(), views.end(),
                                           [](const auto& a, const auto& b) { return a.offset < b.offset; });
        EXPECT_EQ(last->offset + last->size, file_size) << "the last view ends at the file's end";

        // The bytes went to the file: read them back through fresh views.
        for (std::int32_t y = c.height - 1; y >= 0; --y)
        {
            const std::uint8_t* row = file->row_address(y);
            EXPECT_EQ(row[0], static_cast<std::uint8_t>(y + 1));
            EXPECT_EQ(row[file->stride() - 1], static_cast<std::uint8_t>(y + 2));
            file->release_row(y);
        }
    }
}

std::vector<std::string> open_temporary_files()
{
    std::vector<std::string> targets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        // The error_code overload skips a descriptor whose link cannot be read instead of throwing
        // out of the loop.
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.find("/ZQ_") != std::string::npos)
            targets.push_back(target);
    }
    return targets;
}

TEST(temp_file, NamelessWhileTheImageLivesAndGoneAfterwards)
{
    // Declared first and so destroyed last, after TMPDIR is restored and the storage has closed
    // its file.
    scratch_folder folder;
    scoped_environment tmpdir("TMPDIR", folder.path());
    scoped_file_storage forced;
    {
        const std::shared_ptr<i_pixel_storage> storage = alloc_pixel_storage(64, 64, 32);
        const std::string name = dynamic_cast<file_storage&>(*storage).file().name();
        EXPECT_EQ(name.rfind(folder.path() + "/ZQ_", 0), 0u) << name;
        const std::vector<std::string> open = open_temporary_files();
        ASSERT_EQ(open.size(), 1u);
        // Linux appends " (deleted)" to the link target once a file has no name left. The storage
        // still remembers the name for its messages, while the folder is already empty, so even a
        // killed process leaves nothing there.
        EXPECT_EQ(open[0], name + " (deleted)");
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
    EXPECT_TRUE(open_temporary_files().empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(temp_file, MissingTemporaryFolderNamesTheFile)
{
    scoped_environment tmpdir("TMPDIR", "/nonexistent/x");
    scoped_file_storage forced;
    try
    {
        alloc_pixel_storage(64, 64, 32);
        ADD_FAILURE() << "no failure";
    }
    catch (const std::runtime_error& error)
    {
        // The X's are still in the name because no file was created to replace them.
        EXPECT_STREQ(error.what(), "Failed CreateFile : No such file or directory, filename : /nonexistent/x/ZQ_XXXXXX");
    }
}

TEST(temp_file, FileSizeLimitFailsAtCreation)
{
    scratch_folder folder;
    scoped_environment tmpdir("TMPDIR", folder.path());
    // Run in a child because the file size limit applies to the whole process, and an unprivileged
    // process cannot raise a hard limit again.
    const childtest::ChildRun run = childtest::RunInChild([] {
        // The default action of SIGXFSZ ends the process. With the signal ignored, the call fails
        // with "File too large" and can be reported.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        force_file_storage(true);
        try
        {
            // 4096 x 4096 x 4 bytes is 64 MiB, far over the 1 MiB limit set above.
            alloc_pixel_storage(4096, 4096, 32);
            return std::string("no failure");
        }
        catch (const std::exception& error)
        {
            return std::string(error.what());
        }
    });
    childtest::WaitFor(run.child);
    const std::string expected = "\nFailed SetEndOfFile : File too large,  for file : " + folder.path() + "/ZQ_";
    // Only the start is compared, since the rest of the file name differs from run to run.
    EXPECT_EQ(run.report.substr(0, expected.size()), expected) << run.report;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}
}
