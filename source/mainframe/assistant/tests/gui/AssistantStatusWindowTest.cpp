// The assistant's status text (10001) and the Exposure/HDR status text (10536) of the main window
// over states of the rowA project: the exact page each shows and whether it is shown, as the
// project and its statistics change; and a picture of the assistant page with its text.
#include "AssistantWindowSupport.h"
#include "Screenshot.h"
#include "StatusTexts.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
using namespace statustexts;

constexpr int kAssistantStatusId = 10001;
constexpr int kExposureStatusId = 10536;

class AssistantStatusWindowTest : public AssistantWindowFixture
{
protected:
    // The statistics work in the background: waits until the text shows what is expected.
    void ExpectStatus(int id, const std::string& expected, const std::string& name)
    {
        TvkwxStaticHtml* status = Html(id);
        ASSERT_TRUE(status);
        PumpUntil([&] { return status->GetPage().utf8_string() == expected; }, name.c_str());
        EXPECT_EQ(status->GetPage().utf8_string(), expected) << name;
        EXPECT_EQ(status->IsShown(), !expected.empty()) << name;
    }

    // Replaces the control points by one between each pair, of the distance, unless the points are
    // those already there; then sets the flags.
    void SetControlPoints(const std::vector<std::array<int, 2>>& pairs, double distance, bool generated,
                          bool optimised)
    {
        if (pairs != m_Pairs || distance != m_Distance)
        {
            m_Unit->DeleteAllControlPoints();
            for (const auto& [a, b] : pairs)
                AddPoint(a, b, 0, distance);
            m_Pairs = pairs;
            m_Distance = distance;
        }
        TorxProject& project = Project();
        project.SetBool(&project.autoControlPointsDone, generated);
        project.SetBool(&project.hasBeenOptimized, optimised);
    }

    void AppendCopiesOfFirstImage(int count)
    {
        TorxProject& project = Project();
        {
            TbqUpdateLocker lock(&project);
            for (int i = 0; i < count; ++i)
            {
                TorxImage& image = *project.AppendImage();
                image.fileName.Set(project.images[0]->fileName.Get());
                image.width = project.images[0]->width;
                image.height = project.images[0]->height;
            }
        }
        project.NotifyStructureChanged(0, -1, -1);
    }

    void SetFloatSources(const std::vector<bool>& floats)
    {
        TorxProject& project = Project();
        {
            TbqUpdateLocker lock(&project);
            for (size_t i = 0; i < floats.size(); ++i)
                project.images[i]->metadata.pixelFormat = TvkPixelFormat(3, floats[i] ? vkpf32BitFloat : vkpf8BitInt);
        }
        project.NotifyStructureChanged(0, -1, -1);
    }

    std::vector<std::array<int, 2>> m_Pairs;
    double m_Distance = -1;
};

// Each row's text differs from the one before, so that a stale page cannot pass for the new one;
// rows that keep the points change only the project's flags, which the statistics do not see.
TEST_F(AssistantStatusWindowTest, AssistantTextFollowsPointsGenerationAndOptimisation)
{
    struct Row
    {
        const char* name;
        std::vector<std::array<int, 2>> pairs;
        double distance;
        bool generated;
        bool optimised;
        std::string expected;
    };
    const std::vector<std::array<int, 2>> chain{{0, 1}, {1, 2}, {2, 3}};
    const Row rows[] = {
        {"rowA as opened", {}, -1, false, true, ""},
        {"points not optimised", chain, -1, false, false, kOptimise},
        {"the same points optimised", chain, -1, false, true, kPreview},
        {"the same points changed", chain, -1, false, false, kOptimise},
        {"a point 25 pixels off", chain, 25, false, true, kSuspicious + kGap + kPreview},
        {"a point 20 pixels off", chain, 20, false, true, kPreview},
        {"generated, none found", {}, -1, true, true, kMissing},
        {"generated, two groups, not optimised", {{0, 1}, {2, 3}}, -1, true, false, kMissing + kGap + kOptimise},
        {"generated, all joined", chain, -1, true, true, kPreview},
        {"generated, all joined, 25 pixels off", chain, 25, true, false, kSuspicious + kGap + kOptimise},
    };
    OpenFrame();
    for (const Row& row : rows)
    {
        SetControlPoints(row.pairs, row.distance, row.generated, row.optimised);
        ExpectStatus(kAssistantStatusId, row.expected, row.name);
    }
}

TEST_F(AssistantStatusWindowTest, ExposureTextFollowsSourcesHdrModeAndBrackets)
{
    OpenFrame();
    ExpectStatus(kExposureStatusId, "", "rowA, HDR off");
    TorxProject& project = Project();
    project.SetBool(&project.hdrSettings.enabled, true);
    ExpectStatus(kExposureStatusId, kNoExposure, "HDR on, no exposure data");
    SetExposureTimes({0.01, 0.01, 0.01, 0.01});
    ExpectStatus(kExposureStatusId, kSameExposure, "one exposure time");

    // Six images at three levels repeating in order.
    AppendCopiesOfFirstImage(2);
    SetExposureTimes({1, 0.25, 0.0625, 1, 0.25, 0.0625});
    ExpectStatus(kExposureStatusId, BracketSets(2, 3) + kUnlinked, "two sets of three, unlinked");
    SetLinks({false, true, true, false, true, true});
    ExpectStatus(kExposureStatusId, BracketSets(2, 3) + kLinked, "two sets of three, linked");
    SetLinks({false, false, false, false, false, false});
    SetExposureTimes({1, 0.25, 0.0625, 0.25, 1, 0.0625});
    ExpectStatus(kExposureStatusId, ExposureLevels(3), "three levels without sets");

    SetFloatSources({true, false, false, false, false, false});
    ExpectStatus(kExposureStatusId, kMixedSources, "one HDR source among LDR ones");
    SetFloatSources({true, true, true, true, true, true});
    ExpectStatus(kExposureStatusId, "", "HDR sources in HDR mode");
    project.SetBool(&project.hdrSettings.enabled, false);
    ExpectStatus(kExposureStatusId, kHdrSources, "HDR sources, HDR off");
}

TEST_F(AssistantStatusWindowTest, AssistantPageOfAnUnoptimisedProjectShowsItsText)
{
    OpenFrame();
    SetControlPoints({{0, 1}, {1, 2}, {2, 3}}, -1, false, false);
    ExpectStatus(kAssistantStatusId, kOptimise, "points not optimised");
    ASSERT_EQ(CurrentPage(), 10005);
    // At the first size the whole page shows, the text under the step buttons included.
    wxWindow* page = m_Frame->FindWindow(10005);
    TvkwxStaticHtml* status = Html(kAssistantStatusId);
    PumpUntil([&] { return status->GetScreenRect().GetBottom() < page->GetScreenRect().GetBottom(); },
              "the text inside the page");
    TAKE_SCREENSHOT(page, "assistant-unoptimised");
}
} // namespace
