// The field-of-view entries' limits for every panorama projection and lens type, just below,
// at and beyond each limit, with the exact refusals.
#include "TorxLensLinkCallbacks.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The ids tell the setters which entry the value was typed into. The vertical panorama entry's id,
// kPanoramaVfovTextId, comes from an included header instead.
constexpr int kHfovTextId = 10125;
constexpr int kLensHfovTextId = 10090;

// One limit in whole degrees. With inclusive set, max itself is still accepted: {360, true} takes
// 360, while {180, false} takes 179.999999999 and refuses 180.
struct Limit
{
    int max;
    bool inclusive;
};

// The two directions have separate limits because a projection may bound them differently:
// projection 1 allows 360 across but stays under 180 vertically, projection 9 allows 180 across
// and 360 vertically.
struct ProjectionLimits
{
    int projection;
    Limit horizontal;
    Limit vertical;
};

constexpr ProjectionLimits kProjectionLimits[] = {
    {0, {180, false}, {180, false}}, {1, {360, true}, {180, false}},  {2, {360, true}, {180, true}},
    {3, {360, true}, {360, true}},   {4, {360, true}, {360, true}},   {5, {360, false}, {360, false}},
    {6, {360, false}, {360, false}}, {7, {360, true}, {180, false}},  {8, {360, true}, {180, false}},
    {9, {180, true}, {360, true}},   {10, {180, false}, {360, true}}, {11, {180, false}, {360, true}},
    {12, {180, false}, {360, true}},
};

struct Probe
{
    const char* name;
    // Added to the limit's max to get the value that is entered.
    double offset;
};

// The step of 1e-9 is far below a degree, yet a double near 360 still resolves it, so "just below"
// really differs from "at".
constexpr Probe kProbes[] = {{"just below", -1e-9}, {"at", 0}, {"beyond", 1}};

// Rebuilds the refusal word for word. The inclusive wording says "not greater than", the exclusive
// one "less than", and the direction stays an English word inside the Chinese sentence.
std::string PanoramaRefusal(const char* direction, const Limit& limit)
{
    return std::string("对于该投影 ") + direction + (limit.inclusive ? " 视角不能大于 " : " 视角必须少于 ") +
           std::to_string(limit.max) + " °。";
}

// The value the entry is given and the message it answers; empty when accepted.
std::string ExpectedAnswer(double value, const Limit& limit, const std::string& refusal)
{
    // Comparing for equality is exact here, because a whole number of degrees plus an offset of 0
    // has no rounding.
    const bool accepted = value < limit.max || (value == limit.max && limit.inclusive);
    return accepted ? std::string() : refusal;
}
} // namespace

TEST(FieldOfViewLimitsTest, PanoramaEntriesFollowTheProjectionInBothDirections)
{
    for (const ProjectionLimits& row : kProjectionLimits)
    {
        for (const bool vertical : {false, true})
        {
            const Limit& limit = vertical ? row.vertical : row.horizontal;
            const char* direction = vertical ? "vertical" : "horizontal";
            for (const Probe& probe : kProbes)
            {
                SCOPED_TRACE(testing::Message() << "projection " << row.projection << ' ' << direction << ' '
                                                << probe.name << " the limit");
                // A new project for each probe keeps an accepted value from becoming the starting
                // value of the next one.
                TorxProject project(true);
                project.outputSettings.projection = row.projection;
                // 10 lies below every limit in the table, so a refused entry can be recognised by
                // the 10 that stays.
                project.outputSettings.hfov = 10;
                project.outputSettings.vfov = 10;
                const double value = limit.max + probe.offset;
                wxString error;
                const bool accepted =
                    SetPanoramaFieldOfView(nullptr, vertical ? kPanoramaVfovTextId : kHfovTextId, &project, value, error);
                const std::string expected = ExpectedAnswer(value, limit, PanoramaRefusal(direction, limit));
                EXPECT_EQ(error.utf8_string(), expected);
                // An empty expected message stands for acceptance, so the return value and the
                // message have to agree.
                EXPECT_EQ(accepted, expected.empty());
                EXPECT_EQ(vertical ? project.outputSettings.vfov : project.outputSettings.hfov,
                          accepted ? value : 10);
            }
        }
    }
}

TEST(FieldOfViewLimitsTest, LensEntryFollowsTheLensType)
{
    // Types beyond the named ones count as equirectangular.
    const std::pair<int, Limit> lensLimits[] = {
        {0, {180, false}}, {1, {360, true}}, {2, {360, true}}, {3, {360, true}}, {7, {360, true}}};
    for (const auto& [type, limit] : lensLimits)
    {
        for (const Probe& probe : kProbes)
        {
            SCOPED_TRACE(testing::Message() << "lens type " << type << ' ' << probe.name << " the limit");
            TorxProject project(true);
            project.lens.lensType = type;
            // 50 is valid for each type listed and differs from the probed values, so it shows
            // whether a refusal left the lens alone.
            project.lens.hfov = 50;
            const double value = limit.max + probe.offset;
            wxString error;
            const bool accepted = SetLensFieldOfView(nullptr, kLensHfovTextId, &project, value, error);
            // Unlike the panorama message, this one has no space before the degree sign; the
            // comparison is exact, so the difference matters.
            const std::string refusal = std::string("对于选择镜头类型，视角应该") +
                                        (limit.inclusive ? "不大于 " : "小于 ") + std::to_string(limit.max) + "°。";
            const std::string expected = ExpectedAnswer(value, limit, refusal);
            EXPECT_EQ(error.utf8_string(), expected);
            EXPECT_EQ(accepted, expected.empty());
            EXPECT_EQ(project.lens.hfov, accepted ? value : 50);
        }
        // Zero passes the upper limit of each type and so needs a refusal of its own, checked once
        // per type.
        wxString error;
        TorxProject project(true);
        project.lens.lensType = type;
        EXPECT_FALSE(SetLensFieldOfView(nullptr, kLensHfovTextId, &project, 0, error));
        EXPECT_EQ(error.utf8_string(), "视角应该大过零。");
    }
}
