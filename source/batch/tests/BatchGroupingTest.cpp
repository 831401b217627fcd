// Grouping one folder's images into proposed projects, with the metadata of each file injected
// in place of the image probe: the three modes, gaps, the size rule, the focal range and the
// equal-value rules.
#include "TorxBatchFolderScan.h"
#include "TorxImageInfo.h"
#include "TorxImageMetadata.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Each case describes a folder as a list of shots and names the groups expected from it, so no
// picture files are needed. The test turns the shots into paths and a lookup table, publishes the
// table through g_Shots and calls the grouping code, which asks InjectedInfo for the metadata of a
// path. The table must therefore be in place before the call and outlive it. Times are in
// milliseconds, and -1 stands for a missing value.
struct Shot
{
    const char* name;
    std::int64_t time; // ms; -1 undated
    double focal = 50;
    double iso = 100;
    double exposure = 0.01;
    double aperture = 8;
};

// InjectedInfo receives no context argument, so it finds the current table here. The pointer
// refers to a local of the loop in the test and is set anew for each case.
std::map<wxString, Shot>* g_Shots = nullptr;

// Fails for a path outside the table, or when the caller wants no metadata. The three integer
// outputs are left untouched.
bool InjectedInfo(const wxString& path, int*, int*, int*, bool, TorxImageMetadata* metadata)
{
    const auto shot = g_Shots->find(path);
    if (shot == g_Shots->end() || !metadata)
        return false;
    metadata->captureTime = shot->second.time;
    metadata->focalLength = shot->second.focal;
    metadata->iso = shot->second.iso;
    metadata->exposureTime = shot->second.exposure;
    metadata->aperture = shot->second.aperture;
    return true;
}

struct GroupingCase
{
    const char* name;
    int mode;
    int perProject;
    std::vector<Shot> shots; // in path order
    std::vector<std::vector<std::string>> expected;
    double minFocal = -1;
    bool sameIso = true;
};

// Takes at most ten shots, the number of names. The leading zero keeps path order equal to time
// order; Run(10, 1000) gives times 0 to 9000.
std::vector<Shot> Run(int count, std::int64_t gap)
{
    static const char* const kNames[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09"};
    std::vector<Shot> shots;
    for (int i = 0; i < count; ++i)
        shots.push_back({kNames[i], i * gap});
    return shots;
}

std::vector<GroupingCase> Cases()
{
    // The default limit between shots is 20 s: 20900 ms still counts as 20, while 21000 ms counts
    // as 21 and splits. In the size case the 98 s gap leaves runs of three and five; with a
    // minimum of four the first goes and the second stays whole. Values after the expected groups
    // are the lowest focal length, then whether ISO must match.
    return {
        {"mode 1 cuts ten into four, four and two", 1, 4, Run(10, 1000),
         {{"00", "01", "02", "03"}, {"04", "05", "06", "07"}, {"08", "09"}}},
        {"mode 0 keeps a single image", 0, 4, {{"00", -1}}, {{"00"}}},
        {"mode 1 keeps a single image", 1, 4, {{"00", -1}}, {{"00"}}},
        {"mode 1 below one image per project takes one", 1, 0, Run(2, 0), {{"00"}, {"01"}}},
        {"20.9 s stay together", 2, 1, {{"00", 0}, {"01", 20900}}, {{"00", "01"}}},
        {"21 s split", 2, 1, {{"00", 0}, {"01", 21000}}, {{"00"}, {"01"}}},
        {"a run of three is dropped, one of five kept", 2, 4,
         {{"00", 0}, {"01", 1000}, {"02", 2000}, {"03", 100000}, {"04", 101000}, {"05", 102000}, {"06", 103000},
          {"07", 104000}},
         {{"03", "04", "05", "06", "07"}}},
        {"undated images are never proposed, equal times keep path order", 2, 1,
         {{"00", 5000}, {"01", -1}, {"02", 5000}, {"03", 1000}}, {{"03", "00", "02"}}},
        {"no focal length is skipped without a split, 10 mm takes part", 2, 1,
         {{"00", 0, 10}, {"01", 1000, -1}, {"02", 2000, 10}, {"03", 3000, 9}}, {{"00", "02"}}, 10},
        {"ISO 100, 100, 200 split before the size rule", 2, 1,
         {{"00", 0, 50, 100}, {"01", 1000, 50, 100}, {"02", 2000, 50, 200}}, {{"00", "01"}, {"02"}}},
        {"ISO may differ when not asked to match", 2, 1,
         {{"00", 0, 50, 100}, {"01", 1000, 50, 100}, {"02", 2000, 50, 200}}, {{"00", "01", "02"}}, -1, false},
        {"exposure time, f-number and focal length split", 2, 1,
         {{"00", 0}, {"01", 1000, 50, 100, 0.02}, {"02", 2000, 50, 100, 0.02, 4}, {"03", 3000, 35, 100, 0.02, 4}},
         {{"00"}, {"01"}, {"02"}, {"03"}}},
        {"missing values count as equal", 2, 1,
         {{"00", 0, -1, -1, -1, -1}, {"01", 1000, -1, -1, -1, -1}}, {{"00", "01"}}},
    };
}

TEST(BatchGrouping, GroupsOneFolderByModeAndValues)
{
    // The image info function is shared by the whole process, so the earlier one is kept and put
    // back at the end. The checks in between use EXPECT, which carries on after a failure and so
    // still reaches that step.
    const auto previous = SetImageInfoFunction(&InjectedInfo);
    for (const GroupingCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        std::map<wxString, Shot> shots;
        std::vector<wxString> files;
        for (const Shot& shot : c.shots)
        {
            files.push_back(wxString("/f/") + shot.name);
            shots[files.back()] = shot;
        }
        g_Shots = &shots;
        // The gap limit and the upper focal length keep their defaults, on which the expected
        // groups rely.
        TorxBatchFinderSettings settings;
        settings.mode = c.mode;
        settings.numImagesPerProject = c.perProject;
        settings.minFocalLength = c.minFocal;
        settings.sameIso = c.sameIso;
        TorxBatchBuilderProjects found;
        std::recursive_mutex lock;
        GroupImagesIntoProjects(nullptr, settings, found, files, lock);

        std::vector<std::vector<std::string>> groups;
        for (int i = 0; i < found.NumElements(); ++i)
        {
            groups.emplace_back();
            // Drops the "/f/" put in front above, so "/f/00" is compared as "00".
            for (const wxString& file : found.Get(i)->Files())
                groups.back().push_back(file.Mid(3).utf8_string());
        }
        EXPECT_EQ(groups, c.expected);
    }
    g_Shots = nullptr;
    SetImageInfoFunction(previous);
}
}
