// The main window's full refresh decided without a window: enabled, shown and page states,
// the HDR output label and the blender route over project states, pages and selections.
#include "TorxMainFrameStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
// Feeds plain snapshots and views to EvaluateMainFrameStates and checks chosen ids in the
// resulting lists, so no window is needed. Each table case changes a fresh two-image project and a
// default view, then names only the ids it cares about. Find and Of locate an id in the right
// list, and a missing id counts as a failure of its own. Separate tests cover the label and flags,
// repeated ids and the index filter.
enum class Table
{
    Enabled,
    Shown,
    Page
};

// The table is part of the expectation because one id can have different values in two lists, such
// as 10132, which is both enabled and shown by separate rules.
struct Expected
{
    Table table;
    int id;
    bool value;
};

// The change runs on fresh inputs, so a case states only its difference from the base. Ids not
// listed in expected are not checked.
struct StatesCase
{
    const char* name;
    std::function<void(TorxMainFrameSnapshot&, TorxMainFrameView&)> change;
    std::vector<Expected> expected;
};

// Two plain images on the project's lens, own stitcher, simple mode, no control points.
TorxMainFrameSnapshot TwoImages()
{
    // Everything not set here keeps the struct's defaults, among them lens type 0, stitcher 0, HDR
    // off and EXIF on. The fisheye vector has one entry per image; cases that change the count
    // must keep the two in step.
    TorxMainFrameSnapshot snapshot;
    snapshot.imageCount = 2;
    snapshot.circularFisheye = {false, false};
    snapshot.someOnProjectLens = true;
    snapshot.someOnProjectShift = true;
    snapshot.someOnProjectShear = true;
    return snapshot;
}

// An empty result means the id is not in the list at all, which a plain false would hide. The
// first match is returned.
std::optional<bool> Find(const std::vector<TorxWantedState>& states, int id)
{
    for (const TorxWantedState& state : states)
    {
        if (state.id == id)
            return state.value;
    }
    return std::nullopt;
}

// Returns a reference into the given states, so these must outlive its use.
const std::vector<TorxWantedState>& Of(const TorxMainFrameStates& states, Table table)
{
    switch (table)
    {
    case Table::Enabled:
        return states.enabled;
    case Table::Shown:
        return states.shown;
    default:
        return states.pages;
    }
}

// Matches the ids AddPageStates writes; a page added there is checked by the two whole-list cases
// only once it is listed here too.
const int kAllPages[] = {10006, 10007, 10008, 10009, 10010, 10011, 10012, 10013, 10014, 10412, 10637};

std::vector<Expected> AllPages(bool shown)
{
    std::vector<Expected> expected;
    for (int page : kAllPages)
        expected.push_back({Table::Page, page, shown});
    return expected;
}

const std::vector<StatesCase>& Cases()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<StatesCase> cases = {
        {"simple mode without images shows only the assistant page",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             // With no images, detection or template in simple mode, each page condition is false.
             p.imageCount = 0;
             p.circularFisheye.clear();
         },
         AllPages(false)},
        {"advanced mode alone shows every page",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             p.imageCount = 0;
             p.circularFisheye.clear();
             // This one flag satisfies every page condition, even with no images at all.
             p.simpleProject = false;
         },
         AllPages(true)},
        {"first image selected on the sources page moves down only",
         [](TorxMainFrameSnapshot&, TorxMainFrameView& v) {
             // Index 0 of two images: 0 > 0 fails, so 10019 is off, while 0 < 1 holds and turns
             // 10022 on. One selected image is not a multiple selection, hence 10395 off.
             v.currentPage = 10006;
             v.selection = {0};
         },
         {{Table::Enabled, 10019, false},
          {Table::Enabled, 10711, false},
          {Table::Enabled, 10022, true},
          {Table::Enabled, 10712, true},
          {Table::Enabled, 10715, true},
          {Table::Enabled, 10016, true},
          {Table::Enabled, 10395, false}}},
        {"last image selected on the control-point page moves up only",
         [](TorxMainFrameSnapshot&, TorxMainFrameView& v) {
             // The mirror case: 1 > 0 holds and 1 < 1 fails. 10016 accepts either list page, but
             // 10715 needs page 10006 and stays off.
             v.currentPage = 10010;
             v.selection = {1};
         },
         {{Table::Enabled, 10019, true},
          {Table::Enabled, 10022, false},
          {Table::Enabled, 10715, false},
          {Table::Enabled, 10016, true}}},
        {"a selection off the list pages moves nothing",
         [](TorxMainFrameSnapshot&, TorxMainFrameView& v) {
             // Page 10011 is no list page, so 10016 is off despite the selection. 10395 and 10122
             // ignore the page, and 10026 needs this one together with at least two images.
             v.currentPage = 10011;
             v.selection = {0, 1};
         },
         {{Table::Enabled, 10019, false},
          {Table::Enabled, 10022, false},
          {Table::Enabled, 10016, false},
          {Table::Enabled, 10395, true},
          {Table::Enabled, 10122, true},
          {Table::Enabled, 10026, true},
          {Table::Enabled, wxID_ZOOM_IN, true}}},
        {"tone-mapped HDR",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             p.hdrEnabled = true;
             p.hdrMethod = 0;
             // The last format in the accepted range 0 to 3. 10540 stays hidden because the base
             // has no distinct exposure levels and two are needed.
             p.hdrFileFormat = 3;
         },
         {{Table::Enabled, 10421, true},
          {Table::Enabled, 10426, true},
          {Table::Enabled, 10611, false},
          {Table::Enabled, 10415, false},
          {Table::Enabled, 10131, true},
          {Table::Shown, 10435, true},
          {Table::Shown, 10132, false},
          {Table::Shown, 10540, false}}},
        {"tone-mapped HDR to a Radiance file",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             p.hdrEnabled = true;
             p.hdrMethod = 0;
             // One past the accepted range, so 10426 goes off although HDR and its method are
             // unchanged; two exposure levels are just enough for 10540.
             p.hdrFileFormat = 4;
             p.distinctExposureLevels = 2;
         },
         {{Table::Enabled, 10426, false}, {Table::Shown, 10540, true}}},
        {"fused HDR",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             p.hdrEnabled = true;
             // The method decides between 10417 and 10611, while 10603 needs only HDR and is on
             // for either method.
             p.hdrMethod = 1;
         },
         {{Table::Enabled, 10421, false},
          {Table::Enabled, 10417, false},
          {Table::Enabled, 10611, true},
          {Table::Enabled, 10603, true}}},
        {"script route with a JPEG file",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             p.stitcher = 2;
             // Type 7 enables 10084 but is not the type 8 that 10131 asks for on this route, so
             // the two ids differ.
             p.panoramaToolsFileType = 7;
         },
         {{Table::Enabled, 10132, false},
          {Table::Enabled, 10084, true},
          {Table::Enabled, 10131, false},
          {Table::Shown, 10118, true},
          {Table::Shown, 10171, false},
          {Table::Shown, 10155, true},
          {Table::Shown, 10156, false}}},
        {"script route with a TIFF file",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             p.stitcher = 2;
             // Type 8 reverses both results of the previous case.
             p.panoramaToolsFileType = 8;
         },
         {{Table::Enabled, 10084, false}, {Table::Enabled, 10131, true}, {Table::Enabled, 10183, true}}},
        {"own route writing layers only to a MOV file",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             // Layers only switches 10131 off on this route; file type 4 is the upper end of the
             // range that still enables 10084.
             p.outputLayerMode = 1;
             p.outputFileType = 4;
         },
         {{Table::Enabled, 10084, true},
          {Table::Enabled, 10131, false},
          {Table::Enabled, 10132, true},
          {Table::Shown, 10118, false},
          {Table::Shown, 10171, true}}},
        {"own route with an unknown file type",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) { p.outputFileType = 5; },
         {{Table::Enabled, 10084, false}, {Table::Enabled, 10131, true}}},
        {"per-point morph on the script route",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             // The two morph controls need mode 0 and stitcher 2 together; the two cases after
             // this one each take one of these away.
             p.morphMode = 0;
             p.stitcher = 2;
         },
         {{Table::Shown, 10104, true}, {Table::Shown, 10105, true}}},
        {"per-point morph on the own route",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) { p.morphMode = 0; },
         {{Table::Shown, 10104, false}, {Table::Shown, 10105, false}}},
        {"every point morphing on the script route",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             p.morphMode = 1;
             p.stitcher = 2;
         },
         {{Table::Shown, 10104, false}}},
        {"a circular crop shows the crop page in simple mode",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView& v) {
             // Only image 1 is circular, and it is also the crop image: that shows page 10009 in
             // simple mode but disables 10096, which wants a crop that is not circular. The zoom
             // commands follow from the current page.
             p.circularFisheye = {false, true};
             v.currentPage = 10009;
             v.cropImage = 1;
             v.selection = {1};
         },
         {{Table::Page, 10009, true},
          {Table::Page, 10010, false},
          {Table::Shown, 10187, true},
          {Table::Enabled, 10092, true},
          {Table::Enabled, 10096, false},
          {Table::Enabled, wxID_ZOOM_100, true}}},
        {"a rectangular crop image",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView& v) {
             // Another image being circular does not matter to 10096, which looks at image 0
             // alone. The page stays -1, so the zoom commands are off even with a valid crop
             // image.
             p.circularFisheye = {false, true};
             v.cropImage = 0;
         },
         {{Table::Enabled, 10092, true}, {Table::Enabled, 10096, true}, {Table::Enabled, wxID_ZOOM_100, false}}},
        {"a crop image past the images",
         [](TorxMainFrameSnapshot&, TorxMainFrameView& v) { v.cropImage = 2; },
         {{Table::Enabled, 10092, false}, {Table::Enabled, 10096, false}, {Table::Shown, 10187, false}}},
        {"linked images on their own values",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             // The base has all three project flags set, so they are cleared here to see their
             // commands go off, while the link flag turns 10436 on.
             p.someLinked = true;
             p.someOnProjectLens = false;
             p.someOnProjectShift = false;
             p.someOnProjectShear = false;
         },
         {{Table::Enabled, 10436, true},
          {Table::Enabled, 10078, false},
          {Table::Enabled, 10179, false},
          {Table::Enabled, 10194, false}}},
        {"unlinked images on the project's values",
         [](TorxMainFrameSnapshot&, TorxMainFrameView&) {},
         {{Table::Enabled, 10436, false},
          {Table::Enabled, 10078, true},
          {Table::Enabled, 10180, true},
          {Table::Enabled, 10195, true},
          {Table::Enabled, 10594, false},
          {Table::Enabled, 10186, true}}},
        {"lens values from EXIF",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) { p.useExif = true; },
         {{Table::Enabled, 10060, false}, {Table::Enabled, 10065, false}, {Table::Enabled, 10058, false}}},
        {"lens values typed in",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) { p.useExif = false; },
         {{Table::Enabled, 10060, true}, {Table::Enabled, 10073, true}, {Table::Enabled, 10058, true}}},
        {"a full-frame fisheye",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) { p.lensType = 3; },
         {{Table::Shown, 10065, true}, {Table::Shown, 10073, false}, {Table::Shown, 10133, true}}},
        {"an equirectangular lens",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) { p.lensType = 4; },
         {{Table::Shown, 10065, false}, {Table::Shown, 10073, true}, {Table::Shown, 10133, false}}},
        {"detection done and optimised makes a simple project ready",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             // Control points are set as well, since finished detection without any would count as
             // incomplete and disable 10053. Page 10007 stays hidden because being ready does not
             // mean advanced mode.
             p.autoControlPointsDone = true;
             p.hasBeenOptimized = true;
             p.controlPoints = true;
         },
         {{Table::Enabled, 10039, true},
          {Table::Enabled, 10053, true},
          {Table::Page, 10013, true},
          {Table::Page, 10011, true},
          {Table::Page, 10412, true},
          {Table::Page, 10007, false}}},
        {"detection that left several groups is incomplete",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             p.autoControlPointsDone = true;
             p.hasBeenOptimized = true;
             p.controlPoints = true;
             // The only difference from the case before: the project remains ready, so 10039 is
             // on, and just 10053 is held back.
             p.severalImageGroups = true;
         },
         {{Table::Enabled, 10039, true}, {Table::Enabled, 10053, false}}},
        {"detection done but not optimised",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             p.autoControlPointsDone = true;
             // Cleared explicitly because the default is true; detection alone would otherwise
             // make the project ready.
             p.hasBeenOptimized = false;
         },
         {{Table::Enabled, 10039, false}, {Table::Page, 10014, false}}},
        {"an applied template makes a simple project ready",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) { p.templateApplied = true; },
         {{Table::Enabled, 10038, true}, {Table::Page, 10014, true}, {Table::Page, 10011, false}}},
        {"the Panorama Tools optimiser in full",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             // 10152 needs both values, whereas 10134 and 10135 are opposites that depend on
             // simpleOptimizer alone.
             p.simpleOptimizer = false;
             p.optimizer = 1;
         },
         {{Table::Shown, 10152, true}, {Table::Shown, 10134, true}, {Table::Shown, 10135, false}}},
        {"the align and batch settings",
         [](TorxMainFrameSnapshot& p, TorxMainFrameView&) {
             // Control point generation keeps its default of true, so 10641 is on and 10642 fails
             // through this flag only. The folder modes match the 1 and 2 their ids ask for; the
             // file name mode stays 0, so 10208 is off.
             p.optimize = false;
             p.batchStitch = false;
             p.projectFolderMode = 1;
             p.panoramaFolderMode = 2;
         },
         {{Table::Enabled, 10641, true},
          {Table::Enabled, 10642, false},
          {Table::Enabled, 10063, false},
          {Table::Enabled, 10533, true},
          {Table::Enabled, 10208, false},
          {Table::Enabled, 10214, true}}},
    };
    return cases;
}

TEST(MainFrameStates, FollowTheProjectThePageAndTheSelection)
{
    for (const StatesCase& c : Cases())
    {
        // Adds the case's name to failure messages, which otherwise would give only an id.
        SCOPED_TRACE(c.name);
        // Made anew in each pass so that one case's changes cannot leak into the next.
        TorxMainFrameSnapshot snapshot = TwoImages();
        TorxMainFrameView view;
        c.change(snapshot, view);
        const TorxMainFrameStates states = EvaluateMainFrameStates(snapshot, view);
        for (const Expected& expected : c.expected)
        {
            const std::optional<bool> value = Find(Of(states, expected.table), expected.id);
            // Has to stop the test before the value is read, since an empty optional must not be
            // dereferenced. It also ends the remaining cases, while the comparison below reports a
            // mismatch and goes on.
            ASSERT_TRUE(value.has_value()) << expected.id;
            EXPECT_EQ(*value, expected.value) << expected.id;
        }
    }
}

TEST(MainFrameStates, HdrLabelAndRouteFollowTheProject)
{
    TorxMainFrameSnapshot snapshot = TwoImages();
    // HDR itself stays off in this test, which shows that the label depends on the method only.
    // The comparison expects the translation to return the source text unchanged.
    snapshot.hdrMethod = 0;
    EXPECT_EQ(EvaluateMainFrameStates(snapshot, {}).hdrOutputLabel, wxString::FromUTF8("色调映射全景图"));
    snapshot.hdrMethod = 1;
    // Stitcher 1 is neither the own nor the script route, so scriptRoute must still be false.
    snapshot.stitcher = 1;
    TorxMainFrameStates states = EvaluateMainFrameStates(snapshot, {});
    EXPECT_EQ(states.hdrOutputLabel, wxString::FromUTF8("曝光融合全景图"));
    EXPECT_FALSE(states.scriptRoute);
    snapshot.stitcher = 2;
    // Set against its default of true, so that a value merely left at the default would be
    // noticed.
    snapshot.outputNameBlank = false;
    states = EvaluateMainFrameStates(snapshot, {});
    EXPECT_TRUE(states.scriptRoute);
    EXPECT_FALSE(states.outputNameBlank);
}

// One id twice in a list would be set twice per refresh, the second undoing the first.
TEST(MainFrameStates, EachIdIsDecidedOncePerList)
{
    // One evaluation is enough: the lists hold the same ids for every input, and only the values
    // vary.
    const TorxMainFrameStates states = EvaluateMainFrameStates(TwoImages(), {});
    for (Table table : {Table::Enabled, Table::Shown, Table::Page})
    {
        // A new set for each table, because the same id in two different lists is allowed.
        std::set<int> seen;
        for (const TorxWantedState& state : Of(states, table))
            EXPECT_TRUE(seen.insert(state.id).second) << state.id;
    }
}

TEST(MainFrameStates, SelectionKeepsOnlyImageIndexes)
{
    // Drops -1 and the 3 that equals the count, and keeps 2 before 1, which shows that the result
    // is not sorted.
    EXPECT_EQ(KeepImageIndexes({-1, 0, 2, 3, 1}, 3), (std::vector<int>{0, 2, 1}));
    // With no images even index 0 is out of range.
    EXPECT_TRUE(KeepImageIndexes({0}, 0).empty());
}
}
