// The services the project model takes from the preview code: capture dates as text, the
// periods of exposure series, unique file names, and the image probe and warning hooks.
#include "RecordTestSupport.h"
#include "TbqFileSystem.h"
#include "TbqRandom.h"
#include "TorxExposureSeries.h"
#include "TorxImageInfo.h"
#include "TorxImageMetadata.h"
#include "TorxIsoDateTime.h"
#include "TorxUniqueFileName.h"
#include "TorxWarnings.h"

#include "Random15.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Checks small helpers by feeding them tables, random values and replaced hooks. The date tests
// convert between text and milliseconds since 1970 under a time zone set for the test and restored
// afterwards. The period tests look for repeating and mirrored series in lists of numbers. The
// file name tests work in a folder of their own and restart the random generator to know
// beforehand which names it will draw. The probe and warning tests swap in a function, call the
// helper that uses it and put the previous function back, since the hook is shared by the whole
// process.
struct DateCase
{
    const char* name;
    const char* text;
    std::int64_t milliseconds;
};

// Runs the date tests in a zone with daylight saving time, so that any conversion through
// the local zone would move the hour that does not exist there.
class IsoDates : public testing::TestWithParam<DateCase>
{
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        m_HadZone = zone != nullptr;
        if (zone)
            m_Zone = zone;
        // The zone is one hour ahead of UTC, with summer time from the last Sunday in March to the
        // last Sunday in October. On 2021-03-28 the hour from 02:00 to 03:00 is missing, which the
        // daylight_saving_gap case falls into.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // The C library takes up a changed TZ for its local time functions only through this call,
        // here and when it is restored.
        tzset();
    }
    void TearDown() override
    {
        if (m_HadZone)
            setenv("TZ", m_Zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells a variable that was unset from one that was empty, because the two must be restored
    // differently.
    bool m_HadZone = false;
    // Holds a copy, since the text that getenv points to may go away when setenv changes the
    // variable.
    std::string m_Zone;
};

TEST_P(IsoDates, RoundTrip)
{
    const DateCase& c = GetParam();
    EXPECT_EQ(FormatIsoDateTime(c.milliseconds), c.text);
    EXPECT_EQ(ParseIsoDateTime(c.text), c.milliseconds);
}

// The numbers are the texts read as they stand, with no zone applied: 2019-11-30 is day 18230
// after the epoch, times 86,400,000 milliseconds, and noon adds 43,200,000. Times before 1970 are
// negative.
INSTANTIATE_TEST_SUITE_P(
    Dates, IsoDates,
    testing::Values(DateCase{"unset", "0000-00-00T00:00:00", kUnsetDateTime},
                    DateCase{"epoch", "1970-01-01T00:00:00", 0},
                    DateCase{"midnight", "2019-11-30T00:00:00", 1575072000000},
                    DateCase{"noon", "2019-11-30T12:00:00", 1575115200000},
                    DateCase{"daylight_saving_gap", "2021-03-28T02:30:00", 1616898600000},
                    DateCase{"leap_day", "2024-02-29T23:59:59", 1709251199000},
                    DateCase{"before_1970", "1969-12-31T23:59:59", -1000},
                    DateCase{"first_year", "0001-01-01T00:00:00", -62135596800000}),
    CaseName());

TEST(IsoDates, MillisecondsAreCutAndOtherTextsAreUnset)
{
    // 999 milliseconds are dropped, not rounded up to the next second.
    EXPECT_EQ(FormatIsoDateTime(1575072000999), "2019-11-30T00:00:00");
    // -1 gives the text for an unset date, while -1000 in the table above is a real time one
    // second before the epoch.
    EXPECT_EQ(FormatIsoDateTime(-1), "0000-00-00T00:00:00");
    // Each text breaks the format or the calendar in its own way: length, separators, a letter or
    // sign among the digits, wide digits, or a field out of range. February 29 fails in 2019 but
    // is accepted for 2024 in the table above.
    for (const char* text :
         {"", "2019-11-30 00:00:00", "2019-11-30T00:00:0", "2019-11-30T00:00:000", "2019/11/30T00:00:00",
          "2019-11-30T00-00:00", "2019-1a-30T00:00:00", "0000-11-30T00:00:00", "2019-00-30T00:00:00",
          "2019-11-00T00:00:00", "2019-13-01T00:00:00", "2019-02-29T00:00:00", "2019-11-30T24:00:00",
          "2019-11-30T00:60:00", "2019-11-30T00:00:60", "+019-11-30T00:00:00", "２０１９-11-30T00:00:00"})
        EXPECT_EQ(ParseIsoDateTime(U(text)), kUnsetDateTime) << text;
}

TEST(IsoDates, RandomTimesReadBack)
{
    RandomValues random(17);
    for (int i = 0; i < 2000; ++i)
    {
        // The factor 16 widens the range to 32 billion seconds, about 1000 years either way from
        // 1970. The cast comes before the multiplication because the product does not fit into 32
        // bits.
        const std::int64_t seconds = static_cast<std::int64_t>(random.Int(-2000000000, 2000000000)) * 16;
        const wxString text = FormatIsoDateTime(seconds * 1000);
        ASSERT_EQ(ParseIsoDateTime(text), seconds * 1000) << text;
    }
}

struct PeriodCase
{
    const char* name;
    std::vector<double> values;
    // 0 stands for no period found.
    int repeat, mirrored;
};

class ExposurePeriods : public testing::TestWithParam<PeriodCase>
{
};

TEST_P(ExposurePeriods, OfRepeatingAndAlternatingSeries)
{
    EXPECT_EQ(DetectRepeatPeriod(GetParam().values), GetParam().repeat);
    EXPECT_EQ(DetectMirroredPeriod(GetParam().values), GetParam().mirrored);
}

// A period needs whole blocks, so five values have none, and two equal values do not count as a
// period of 1. In a mirrored series each block runs backwards from the one before: 1 2 3, 3 2 1, 1
// 2 3 has period 3. NaN equals nothing, not even itself, so it cannot repeat.
INSTANTIATE_TEST_SUITE_P(
    Series, ExposurePeriods,
    testing::Values(PeriodCase{"not_a_multiple", {1, 2, 1, 2, 1}, 0, 0},
                    PeriodCase{"three", {1, 2, 3, 1, 2, 3}, 3, 0},
                    PeriodCase{"mirrored_two", {1, 2, 2, 1}, 0, 2}, PeriodCase{"pair", {1, 1}, 0, 0},
                    PeriodCase{"mirrored_three", {-2, 0, 2, 2, 0, -2}, 0, 3},
                    PeriodCase{"mirrored_three_twice", {1, 2, 3, 3, 2, 1, 1, 2, 3}, 0, 3},
                    PeriodCase{"broken_repeat", {1, 2, 3, 1, 2, 4}, 0, 0},
                    PeriodCase{"broken_mirror", {1, 2, 2, 3}, 0, 0}, PeriodCase{"empty", {}, 0, 0},
                    PeriodCase{"single", {5}, 0, 0}, PeriodCase{"no_return", {1, 2, 3}, 0, 0},
                    PeriodCase{"not_numbers", {NAN, 1, NAN, 1}, 0, 0}),
    CaseName());

class UniqueFileNames : public testing::Test
{
protected:
    UniqueFileNames()
    {
        // ctest runs the tests of this fixture side by side: one folder each.
        folder = std::filesystem::path(ORVEX_TEST_BINARY_DIR) /
                 (std::string("unique_names_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left behind, since the folder name is
        // the same each time.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~UniqueFileNames() override { std::filesystem::remove_all(folder); }

    wxString Prefix() const { return wxString::FromUTF8((folder / "orxtmp_").string()); }

    std::filesystem::path folder;
};

TEST_F(UniqueFileNames, RandomStringsUseCapitalsAndDigits)
{
    for (int i = 0; i < 200; ++i)
    {
        const wxString text = RandomString(6);
        ASSERT_EQ(text.length(), 6u);
        for (wxUniChar ch : text)
            ASSERT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) << text;
    }
    EXPECT_EQ(RandomString(0), "");
}

TEST_F(UniqueFileNames, AreReservedAsPrivateEmptyFiles)
{
    const wxString name = MakeUniqueFileName(Prefix(), ".tif");
    ASSERT_TRUE(name.StartsWith(Prefix()));
    ASSERT_TRUE(name.EndsWith(".tif"));
    // Six random characters and the four of ".tif".
    EXPECT_EQ(name.length(), Prefix().length() + 6 + 4);
    struct stat info{};
    // lstat looks at the entry itself; stat would follow a link and describe its target.
    ASSERT_EQ(lstat(name.fn_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Only the owner may read and write the file, and its existence is what reserves the name.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
}

TEST_F(UniqueFileNames, APlantedLinkIsNeverFollowed)
{
    const std::filesystem::path target = folder / "victim.txt";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // link is made.
    std::ofstream(target) << "keep";
    // The generator started alike draws the same name first: plant a link there.
    platform::SetRandomStart(4711);
    const wxString first = Prefix() + RandomString(6) + ".tif";
    std::filesystem::create_symlink(target, first.utf8_string());
    // This target does not exist, so the second link leads nowhere; opening the name with ordinary
    // creation would make the file through the link.
    const std::filesystem::path dangling = folder / "nowhere.txt";
    platform::SetRandomStart(4711);
    // Draws the first name again and drops it, which brings the generator to the second one.
    RandomString(6);
    const wxString second = Prefix() + RandomString(6) + ".tif";
    std::filesystem::create_symlink(dangling, second.utf8_string());

    // From this start the first two candidates are the planted names, so the function has to pass
    // over both and draw a third.
    platform::SetRandomStart(4711);
    const wxString name = MakeUniqueFileName(Prefix(), ".tif");
    EXPECT_NE(name, first);
    EXPECT_NE(name, second);
    // The link must still be there: a taken name is skipped, not deleted and used again.
    EXPECT_TRUE(std::filesystem::is_symlink(first.utf8_string()));
    std::ifstream kept(target);
    std::string contents;
    kept >> contents;
    EXPECT_EQ(contents, "keep");
    EXPECT_FALSE(std::filesystem::exists(dangling));
}

TEST_F(UniqueFileNames, AFolderWhoseNameIsNotUtf8KeepsItsBytes)
{
    // The byte 0xFE does not occur in UTF-8, so the path survives only if it goes through
    // PathFromNative and NativePath.
    const std::filesystem::path odd = folder / "tmp-\xfe";
    ASSERT_TRUE(std::filesystem::create_directory(odd));
    const wxString name = MakeUniqueFileName(PathFromNative(odd.string() + "/orxtmp_"), ".tif");
    const std::string native = NativePath(name);
    // rfind with position 0 looks only at the start, so this tests that the path begins with the
    // folder's own bytes.
    EXPECT_EQ(native.rfind(odd.string() + "/orxtmp_", 0), 0u) << native;
    EXPECT_TRUE(std::filesystem::is_regular_file(native));
}

TEST_F(UniqueFileNames, AFolderThatCannotHoldThemThrows)
{
    // The folder "missing" is not created, so no candidate can succeed; the function must throw
    // instead of trying further names without end.
    const wxString missing = wxString::FromUTF8((folder / "missing" / "orx_").string());
    EXPECT_THROW(MakeUniqueFileName(missing, ".tif"), TvkException);
}

TEST(ImageInfo, WithoutAProbeNothingIsKnown)
{
    const TorxImageInfoFunction previous = SetImageInfoFunction(nullptr);
    // Values other than 0 show that the outputs are reset even though nothing was probed; the
    // metadata likewise goes back to -1 for an unknown aperture.
    int width = 5, height = 6, rotation = 7;
    TorxImageMetadata metadata;
    metadata.aperture = 8;
    EXPECT_FALSE(GetImageInfo("/a.jpg", &width, &height, &rotation, true, &metadata));
    EXPECT_EQ(std::tie(width, height, rotation), std::make_tuple(0, 0, 0));
    EXPECT_EQ(metadata.aperture, -1);
    // Each output pointer may be null when the caller does not need that value.
    EXPECT_FALSE(GetImageInfo("/a.jpg", nullptr, nullptr, nullptr, false, nullptr));
    SetImageInfoFunction(previous);
}

TEST(ImageInfo, AProbeThatThrowsGivesFalse)
{
    const TorxImageInfoFunction previous = SetImageInfoFunction(
        [](const wxString&, int* width, int*, int*, bool, TorxImageMetadata*) -> bool {
            *width = 10;
            // GetImageInfo has to catch this and return false, so callers need no handler for a
            // broken image.
            throw TvkException("broken file");
        });
    int width = 0, height = 0;
    EXPECT_FALSE(GetImageInfo("/a.jpg", &width, &height, nullptr, false, nullptr));
    SetImageInfoFunction(previous);
}

TEST(Warnings, ReturnOnOkAndAbortOtherwise)
{
    // Static for the function without captures, so set afresh: a repeated run starts as the first.
    static std::vector<std::string> asked;
    static bool answer;
    asked.clear();
    answer = true;
    const TorxWarningFunction previous = SetWarningFunction([](const wxString& text) {
        asked.push_back(text.utf8_string());
        return answer;
    });
    EXPECT_NO_THROW(WarnOkCancelOrAbort(U("输出文件已经存在")));
    answer = false;
    EXPECT_THROW(WarnOkCancelOrAbort("second"), TvkAbort);
    // The texts arrive in order and unchanged, including the one that is not ASCII, and the
    // declined warning was asked as well.
    EXPECT_EQ(asked, (std::vector<std::string>{"输出文件已经存在", "second"}));
    SetWarningFunction(nullptr);
    // With no function set, nobody can agree, so the result is the same as a refusal.
    EXPECT_THROW(WarnOkCancelOrAbort("nobody asks"), TvkAbort);
    SetWarningFunction(previous);
}
}
