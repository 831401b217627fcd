// The console job aligning the unaligned rowA project from several random starts of the
// control-point generation: the orientations must hold on every path, not on one chosen start.
#include "ConsoleAlignChecks.h"
#include "DataUnitTestSupport.h"
#include "TestPaths.h"
#include "TorxControlPointRandomStart.h"
#include "TorxBatchConsoleJob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{
class ConsoleJobStarts : public DataUnitFixture, public testing::WithParamInterface<std::uint32_t>
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Folder.Native("rowA"));
        const std::filesystem::path example = testpaths::SourceFolder() + "/examples/rowA";
        for (const char* name : {"rowA-unaligned.orp", "IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"})
            std::filesystem::copy_file(example / name, m_Folder.Native("rowA/") + name);
        // Only the alignment follows the random path; the stitch would only add time.
        std::string text = ReadBytes(Project());
        const std::string stitch = "#-batchsettings_stitch 1";
        const std::size_t at = text.find(stitch);
        ASSERT_NE(at, std::string::npos);
        WriteBytes(Project(), text.replace(at, stitch.size(), "#-batchsettings_stitch 0"));
    }

    void TearDown() override { SetControlPointRandomStart(2); }

    std::string Project() const { return m_Folder.Native("rowA/rowA-unaligned.orp"); }
};

TEST_P(ConsoleJobStarts, AlignsTheShots)
{
    SetControlPointRandomStart(GetParam());
    const auto dataUnit = MakeDataUnit();
    std::ostringstream out;
    std::ostringstream err;
    TorxBatchConsoleJob job(*dataUnit, out, err, false);
    const TvkConsoleRunResult result = job.RunWithConsoleProgress(wxString::FromUTF8(Project()), wxString());
    ASSERT_TRUE(result.outcome.error.empty()) << err.str();
    EXPECT_EQ(err.str(), "");
    consolealign::ExpectAligned(Project());
}

INSTANTIATE_TEST_SUITE_P(ConsoleJob, ConsoleJobStarts, testing::Range<std::uint32_t>(1, 7));
}
