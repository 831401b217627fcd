// What each project notification renews in the bitmap collection: one row per trigger.
#include "TorxBitmapUpdateTriggers.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Checks two lookup functions that turn a project notification into a description of what the
// bitmap collection has to renew. One takes an event number with an argument, the other a project
// and the address of the changed field. The expected values are compared whole, so a single
// differing flag fails the row. Results that several rows share are named here; the others are
// written out in their rows.
constexpr TorxUpdateTrigger kNothing{};
constexpr TorxUpdateTrigger kAllForcedRestart{true, -1, true, false, true};
constexpr TorxUpdateTrigger kFrame{true, -1, false, true, false};
constexpr TorxUpdateTrigger kColours{true, -1, false, false, false};
}

TEST(BitmapUpdateTriggers, StructureEvents)
{
    struct Case
    {
        int event;
        int a;
        TorxUpdateTrigger expected;
    };
    // Event 4 alone hands its argument on: with 2 the trigger names image 2, and with -1 it equals
    // kAllForcedRestart. Events 1 and 3 also get 2 but still answer with -1.
    for (const Case& c : std::vector<Case>{
             {0, -1, kAllForcedRestart},
             {1, 2, kAllForcedRestart},
             {3, 2, kAllForcedRestart},
             {4, 2, {true, 2, true, false, true}},
             {4, -1, {true, -1, true, false, true}},
             {2, 2, kNothing},
             {5, 2, kNothing},
             {6, -1, kNothing},
             {7, -1, kNothing},
             {8, -1, kNothing},
         })
    {
        SCOPED_TRACE(testing::Message() << "event " << c.event);
        EXPECT_EQ(TriggerOfStructureEvent(c.event, c.a), c.expected);
    }
}

TEST(BitmapUpdateTriggers, FieldChanges)
{
    // The keys are addresses of members of this very object, so it must be the one passed to
    // TriggerOfFieldChange; the same field of another project would not match.
    TorxProject project(false);
    TorxProject& p = project;
    TorxOutputSettings& o = p.outputSettings;
    struct Case
    {
        const char* field;
        // Null stands for a change of every field, and its row sets all the flags that the single
        // fields set between them.
        const void* key;
        TorxUpdateTrigger expected;
    };
    // The last rows take fields that lie beside watched ones, such as the HDR method beside the
    // HDR switch, to show that the match is by exact field.
    for (const Case& c : std::vector<Case>{
             {"every field", nullptr, {true, -1, true, true, true}},
             {"hfov", &o.hfov, kFrame},
             {"vfov", &o.vfov, kFrame},
             {"projection", &o.projection, kFrame},
             {"crop left", &o.cropLeft, kFrame},
             {"crop right", &o.cropRight, kFrame},
             {"crop top", &o.cropTop, kFrame},
             {"crop bottom", &o.cropBottom, kFrame},
             {"rectilinear compression x", &o.rectCompressionX, kFrame},
             {"rectilinear compression y", &o.rectCompressionY, kFrame},
             {"cylindrical compression", &o.cylindricalCompressionY, kFrame},
             {"transverse cylindrical compression", &o.transverseCylindricalCompressionX, kFrame},
             {"vedutismo compression", &o.vedutismoCompressionX, kFrame},
             {"transverse vedutismo compression", &o.transverseVedutismoCompressionY, kFrame},
             {"stereographic compression", &o.stereographicCompression, kFrame},
             {"full-frame fisheye compression", &o.rectifisheyeCompression, kFrame},
             {"white balance red", &p.wbExposure[0], kColours},
             {"white balance blue", &p.wbExposure[1], kColours},
             {"exposure", &p.wbExposure[2], kColours},
             {"HDR exposure offset", &p.hdrSettings.displayExposure, kColours},
             {"exposure correction", &p.exposureCorrection, {true, -1, true, false, false}},
             {"HDR switch", &p.hdrSettings.enabled, {true, -1, true, false, true}},
             {"vignetting", &p.vignettingParams, kColours},
             {"camera curve", &p.cameraCurveParams, kColours},
             {"output file", &o.outputFile, kNothing},
             {"output width", &p.outputWidth, kNothing},
             {"feather width", &o.featherWidth, kNothing},
             {"HDR method", &p.hdrSettings.method, kNothing},
         })
    {
        // The key is just an address, so the name is what identifies a failing row.
        SCOPED_TRACE(c.field);
        EXPECT_EQ(TriggerOfFieldChange(p, c.key), c.expected);
    }
}
