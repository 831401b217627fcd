// The output list of a stitch, its size estimates and the output files it names.
#include "RecordTestSupport.h"
#include "TorxOutputKind.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

namespace
{
// Runs BuildOutputList over a table of settings and compares the kinds, their file counts and
// their order with the expected list. Each row holds the HDR state, the layer mode, the output
// flags, the two skip arguments and the two counts that the test passes on.
struct OutputListCase
{
    const char* name;
    bool hdr;
    int method;
    int layerMode;
    // Tone-mapped, blend planes, layers, HDR blended, HDR blend planes, HDR layers.
    std::array<bool, 6> flags;
    bool skipHdrPanorama;
    bool skipBlendPlanes;
    int exposureLevels;
    int imageCount;
    std::vector<TorxOutputEntry> expected;
};

// Expected entries are {kind, count}. With 3 exposure levels and 5 images, kinds 2 and 5 count 3
// files and kinds 3 and 6 count 5. BlendedOnly sets all the HDR flags to show that they do nothing
// while HDR is off.
const OutputListCase kOutputListCases[] = {
    {"BlendedOnly", false, 1, 0, {true, true, true, true, true, true}, false, false, 3, 5, {{1, 1}}},
    {"LayersOnly", false, 1, 1, {}, false, false, 3, 5, {{3, 5}}},
    {"BlendedAndLayers", false, 1, 2, {}, false, false, 3, 5, {{1, 1}, {3, 5}}},
    {"NoStitchedImages", false, 1, 2, {}, false, false, 3, 0, {{1, 1}}},
    {"FusionListsNoHdrKind", true, 1, 2, {true, true, true, true, true, true}, false, false, 3, 5,
     {{0, 1}, {2, 3}, {3, 5}}},
    {"ToneMappingListsEverything", true, 0, 0, {true, true, true, true, true, true}, false, false, 3, 5,
     {{0, 1}, {2, 3}, {3, 5}, {4, 1}, {5, 3}, {6, 5}}},
    {"SkipsNamedKinds", true, 0, 0, {true, true, true, true, true, true}, true, true, 3, 5,
     {{0, 1}, {3, 5}, {5, 3}, {6, 5}}},
    {"HdrIgnoresTheLayerMode", true, 2, 1, {false, false, false, true, false, false}, false, false, 2, 4, {{4, 1}}},
    {"NoExposureLevels", true, 0, 0, {false, true, false, false, true, false}, false, false, 0, 4, {}},
};

class OutputList : public testing::TestWithParam<OutputListCase>
{
};

TEST_P(OutputList, KindsAndCounts)
{
    const OutputListCase& c = GetParam();
    TorxProject p(false);
    TorxHdrSettings& h = p.hdrSettings;
    h.enabled = c.hdr;
    h.method = c.method;
    p.outputLayerMode = c.layerMode;
    // The flags skip kind 1, which has no flag of its own: index 0 is kind 0, indices 1 to 5 are
    // kinds 2 to 6.
    h.outputToneMapped = c.flags[0];
    h.outputBlendPlanes = c.flags[1];
    h.outputLayers = c.flags[2];
    h.outputHdrBlended = c.flags[3];
    h.outputHdrBlendPlanes = c.flags[4];
    h.outputHdrLayers = c.flags[5];
    // A leftover entry shows that the list is replaced, not appended to.
    std::vector<TorxOutputEntry> outputs{{7, 7}};
    p.BuildOutputList(outputs, c.exposureLevels, c.imageCount, c.skipHdrPanorama, c.skipBlendPlanes);
    EXPECT_EQ(outputs, c.expected);
    EXPECT_EQ(p.GetLockCounts().activeReaders, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputList, testing::ValuesIn(kOutputListCases), CaseName());
}
