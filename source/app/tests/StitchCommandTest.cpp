// The stitch command of the data unit: the Panorama Tools route's settings from the options.
#include "DataUnitTestSupport.h"
#include "TbqPanoramaToolsBridge.h"

namespace
{
// Checks that ConfigurePanoToolsStitcher fills the bridge's programs, option strings and console
// flag from the option store. An empty store must give the values of a default-constructed bridge,
// and a store with every option set must give those values. Each case passes in a bridge that
// already holds other values, so a field the call fails to write shows up as a mismatch.
class StitchCommandTest : public DataUnitFixture
{
};

TEST_F(StitchCommandTest, PanoramaToolsRouteTakesItsProgramsFromTheOptions)
{
    struct Case
    {
        const char* name;
        TbqConfigValues options;
        TbqPanoramaToolsBridge expected;
    };
    TbqPanoramaToolsBridge configured;
    configured.stitcherApp = "/opt/weftmaker";
    configured.seamweaveOptions = "-s 2";
    configured.enblendOptions = "--wrap";
    configured.seamweaveApp = "/opt/seamweave";
    configured.enblendApp = "/usr/bin/enblend";
    configured.showConsole = true;
    const Case cases[] = {
        {"new store", {}, TbqPanoramaToolsBridge()},
        {"every option set",
         {{"WeftmakerApp", "/opt/weftmaker"},
          {"SeamweaveOptions", "-s 2"},
          {"EnblendOptions", "--wrap"},
          {"SeamweaveApp", "/opt/seamweave"},
          {"EnblendApp", "/usr/bin/enblend"},
          {"ShowBlendPluginConsoleWindow", true}},
         configured},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto unit = MakeDataUnitOver(c.options);
        TbqPanoramaToolsBridge bridge;
        bridge.stitcherApp = "stale";
        bridge.seamweaveOptions = "stale";
        bridge.enblendOptions = "stale";
        bridge.seamweaveApp = "stale";
        bridge.enblendApp = "stale";
        // The opposite of the expected flag, so the check fails unless the call writes it,
        // whichever value the case expects.
        bridge.showConsole = !c.expected.showConsole;
        // Just a recognisable non-null address for the comparison at the end; it points at the
        // bridge itself and must not be used as an editor.
        TbqScriptEditor* const editor = reinterpret_cast<TbqScriptEditor*>(&bridge);
        bridge.scriptEditor = editor;
        unit->ConfigurePanoToolsStitcher(bridge);

        EXPECT_EQ(bridge.stitcherApp, c.expected.stitcherApp);
        EXPECT_EQ(bridge.seamweaveOptions, c.expected.seamweaveOptions);
        EXPECT_EQ(bridge.enblendOptions, c.expected.enblendOptions);
        EXPECT_EQ(bridge.seamweaveApp, c.expected.seamweaveApp);
        EXPECT_EQ(bridge.enblendApp, c.expected.enblendApp);
        EXPECT_EQ(bridge.showConsole, c.expected.showConsole);
        EXPECT_EQ(bridge.scriptEditor, editor) << "a field the options do not own";
    }
}
}
