// The console job aligning the unaligned rowA project and a full circle of shots
// (examples/ringA) from several random starts of the control-point generation: the
// orientations must hold on every path, not on one chosen start, and the circle must close.
#include "../../../../components/examples/SceneErrors.h"
#include "ConsoleAlignChecks.h"
#include "DataUnitTestSupport.h"
#include "RowATestSupport.h"
#include "TestPaths.h"
#include "TorxBatchConsoleJob.h"
#include "TorxControlPointRandomStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The console job run on a project from the random start of the test's parameter; what it
// wrote to the error stream.
class ConsoleStartsFixture : public DataUnitFixture, public testing::WithParamInterface<std::uint32_t>
{
protected:
    void TearDown() override { SetControlPointRandomStart(2); }

    std::string AlignFromStart(const std::string& project)
    {
        SetControlPointRandomStart(GetParam());
        const auto dataUnit = MakeDataUnit();
        std::ostringstream out;
        std::ostringstream err;
        TorxBatchConsoleJob job(*dataUnit, out, err, false);
        const TvkConsoleRunResult result = job.RunWithConsoleProgress(wxString::FromUTF8(project), wxString());
        return result.outcome.error.empty() && err.str().empty() ? "" : "failed: " + err.str();
    }
};

class ConsoleJobStarts : public ConsoleStartsFixture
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

    std::string Project() const { return m_Folder.Native("rowA/rowA-unaligned.orp"); }
};

TEST_P(ConsoleJobStarts, AlignsTheShots)
{
    ASSERT_EQ(AlignFromStart(Project()), "");
    consolealign::ExpectAligned(Project());
}

INSTANTIATE_TEST_SUITE_P(ConsoleJob, ConsoleJobStarts, testing::Range<std::uint32_t>(1, 7));

class ConsoleRingStarts : public ConsoleStartsFixture
{
protected:
    void SetUp() override
    {
        const std::string example = testpaths::SourceFolder() + "/examples/ringA/";
        m_Shots = rowa::ReadTruth(wxString::FromUTF8(example + "truth.txt"));
        std::filesystem::create_directories(m_Folder.Native("ringA"));
        for (const rowa::Shot& shot : m_Shots)
            std::filesystem::copy_file(example + shot.file, m_Folder.Native("ringA/") + shot.file);
        // The shots unaligned, the lens at the camera data's field of view; aligned only.
        TorxProject project(false);
        rowa::AddShots(project, m_Shots, m_Folder.Native("ringA/"), 640, 480);
        project.lens.hfov = scenes::CameraDataFov(m_Shots[0].hfov);
        project.SyncLinkedImageValues();
        TorxProjectDefaults& align = project.defaults;
        align.batchStitch = false;
        align.batchAlign = true;
        align.generateControlPoints = align.optimize = align.optimizePrealign = align.straighten = true;
        align.fit = align.chooseProjection = align.setOptimumSize = align.optimizeExposure = false;
        const wxString name = wxString::FromUTF8(Project());
        WriteBytes(Project(), WriteProjectFile(project, kProjectFile, name).utf8_string());
    }

    std::string Project() const { return m_Folder.Native("ringA/ringA-unaligned.orp"); }

    std::vector<rowa::Shot> m_Shots;
};

TEST_P(ConsoleRingStarts, JoinsTheFirstAndLastShotsAndClosesTheCircle)
{
    ASSERT_EQ(AlignFromStart(Project()), "");
    TorxProject found(false);
    consolealign::ReadProject(Project(), found);
    const int count = static_cast<int>(m_Shots.size());
    ASSERT_EQ(static_cast<int>(found.images.size()), count);
    // Every shot is joined to the next one round the circle, the last to the first.
    std::set<std::pair<int, int>> joined;
    for (const auto& point : found.controlPoints)
        joined.insert(std::minmax(point->image1, point->image2));
    for (int i = 0; i < count; ++i)
    {
        const int next = (i + 1) % count;
        EXPECT_TRUE(joined.contains(std::minmax(i, next))) << i << "-" << next;
    }
    std::vector<scenes::Orientation> truth, orientations;
    for (int i = 0; i < count; ++i)
    {
        truth.push_back({m_Shots[i].yaw, m_Shots[i].pitch, m_Shots[i].roll});
        const TorxImage& image = *found.images[i];
        orientations.push_back({image.yaw, image.pitch, image.roll});
        EXPECT_LT(scenes::PercentError(image.ownLens ? image.lens.hfov : found.lens.hfov, m_Shots[i].hfov), 0.1) << i;
    }
    EXPECT_LT(scenes::WorstAfterCommonRotation(truth, orientations).Worst(), 0.05);
}

INSTANTIATE_TEST_SUITE_P(ConsoleJob, ConsoleRingStarts, testing::Range<std::uint32_t>(1, 4));
}
