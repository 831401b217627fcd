// The control-point page's rules without windows: the generate labels for each selection, the
// types the type choice offers, the pairs the navigation shows, the panes after images come
// and go, and how points look.
#include "TorxControlPointTypes.h"
#include "TorxGenerateLabels.h"
#include "TorxPairNavigation.h"
#include "TorxPointLook.h"

#include <gtest/gtest.h>

namespace
{
// The expected texts equal those MakeGenerateLabels passes to TranslateUtf8, so the test needs a
// run in which that call hands them back unchanged.
TEST(PageRulesTest, GenerateLabelsNameWhatTheyWorkOn)
{
    struct Case
    {
        std::vector<int> selected;
        const char* all;
        const char* selection;
        const char* autopanoAll;
        const char* autopanoSelection;
    };
    // None and one selected must read alike; two is the only size that names the images, and three
    // returns to the general wording while keeping the labels for all images.
    const Case cases[] = {
        {{}, "生成控制点\tCtrl+Alt+G", "为选择的图像生成控制点\tCtrl+Shift+G", "AutoPano",
         "Autopano 选择的图像"},
        {{3}, "生成控制点\tCtrl+Alt+G", "为选择的图像生成控制点\tCtrl+Shift+G", "AutoPano",
         "Autopano 选择的图像"},
        {{2, 5}, "为全部图像生成控制点\tCtrl+Alt+G", "为图像 2 和 5 生成控制点\tCtrl+Shift+G",
         "在全部图像上运行 Autopano", "Autopano 图像 2 和 5"},
        {{0, 1, 2}, "为全部图像生成控制点\tCtrl+Alt+G", "为选择的图像生成控制点\tCtrl+Shift+G",
         "在全部图像上运行 Autopano", "Autopano 选择的图像"},
    };
    for (const Case& c : cases)
    {
        const TorxGenerateLabels labels = MakeGenerateLabels(c.selected);
        EXPECT_EQ(c.all, labels.generateAll.utf8_string()) << c.selected.size();
        EXPECT_EQ(c.selection, labels.generateSelected.utf8_string()) << c.selected.size();
        EXPECT_EQ(c.autopanoAll, labels.autopanoAll.utf8_string()) << c.selected.size();
        EXPECT_EQ(c.autopanoSelection, labels.autopanoSelected.utf8_string()) << c.selected.size();
    }
}

TEST(PageRulesTest, TypeChoiceLeavesOutNormalPointsWithinOneImage)
{
    // Type 4 is absent, so from there on position and type differ: 5 is entry 4.
    const std::vector<int> inUse{0, 1, 2, 3, 5, 6};
    struct Case
    {
        bool sameImage;
        int entry;
        int type;
    };
    // Entry 4 is type 5 between two images but 6 within one, where the list is one shorter.
    // Entries 6 and 5 are the first past the end of the two lists, -1 lies before both.
    const Case cases[] = {
        {false, 0, 0}, {false, 4, 5}, {false, -1, 0}, {false, 6, 0},
        {true, 0, 1},  {true, 4, 6},  {true, -1, 1},  {true, 5, 1},
    };
    for (const Case& c : cases)
    {
        const std::vector<int> offered = OfferedControlPointTypes(inUse, c.sameImage);
        EXPECT_EQ(c.sameImage ? 5u : 6u, offered.size());
        EXPECT_EQ(c.type, TypeOfEntry(offered, c.entry, c.sameImage)) << c.sameImage << " entry " << c.entry;
    }
    // The entry of a type: its position, 0 for one not offered (normal within one image too).
    const std::vector<int> same = OfferedControlPointTypes(inUse, true);
    // The list is {1, 2, 3, 5, 6} here, so 5 is at position 3; with type 0 kept, as in the last
    // check, it is at 4.
    EXPECT_EQ(3, EntryOfType(same, 5));
    EXPECT_EQ(0, EntryOfType(same, 0));
    EXPECT_EQ(0, EntryOfType(same, 4));
    EXPECT_EQ(4, EntryOfType(OfferedControlPointTypes(inUse, false), 5));
}

TEST(PageRulesTest, NavigationKeepsShownImagesOnTheirSide)
{
    // Both ends wrap, and a single image steps onto itself.
    EXPECT_EQ(4, WrapImageIndex(0, -1, 5));
    EXPECT_EQ(0, WrapImageIndex(4, 1, 5));
    EXPECT_EQ(2, WrapImageIndex(1, 1, 5));
    EXPECT_EQ(0, WrapImageIndex(0, 1, 1));

    struct Case
    {
        const char* name;
        TorxShownPair shown;
        int a;
        int b;
        std::vector<int> images;
        TorxShownPair placed;
    };
    // The fourth row starts from the third's result: two single images in turn fill the right
    // pane, then the left. Without a list an image already shown changes nothing, while with one
    // it still sets lastRight. The lists {7, 0} and {1, 0} show that the order of the list, not of
    // the panes, picks the image to be replaced.
    const Case cases[] = {
        {"pair without list", {0, 1, false}, 3, 4, {}, {3, 4, false}},
        {"single image shown stays", {0, 1, false}, 1, -1, {}, {0, 1, false}},
        {"single image to the pane not used last", {0, 1, false}, 3, -1, {}, {0, 3, true}},
        {"and then the other one", {0, 3, true}, 4, -1, {}, {4, 3, false}},
        {"listed: a already shown right", {0, 1, false}, 1, -1, {5}, {0, 1, true}},
        {"listed: replaces the shown partner", {0, 1, false}, 3, -1, {7, 0}, {3, 1, false}},
        {"listed: first shown partner, right", {0, 1, false}, 3, -1, {1, 0}, {0, 3, true}},
        {"listed: none shown", {0, 1, true}, 3, -1, {7}, {3, 1, false}},
        {"nothing asked", {0, 1, true}, -1, -1, {7}, {0, 1, true}},
    };
    for (const Case& c : cases)
    {
        const TorxShownPair placed = PlaceImagePair(c.shown, c.a, c.b, c.images);
        EXPECT_EQ(c.placed.left, placed.left) << c.name;
        EXPECT_EQ(c.placed.right, placed.right) << c.name;
        EXPECT_EQ(c.placed.lastRight, placed.lastRight) << c.name;
    }

    EXPECT_TRUE(IsPointShownSwapped(1, 0, {0, 1, false}));
    // Image 2 is not shown, but 0 is on the left and stays there, which leaves the right for image
    // 1 of the point.
    EXPECT_TRUE(IsPointShownSwapped(2, 0, {0, 1, false}));
    EXPECT_FALSE(IsPointShownSwapped(0, 1, {0, 1, false}));
    // Image 1 is on the right, yet a point within one image has no sides to swap.
    EXPECT_FALSE(IsPointShownSwapped(1, 1, {0, 1, false}));
}

TEST(PageRulesTest, ShownImagesFollowInsertedAndRemovedImages)
{
    struct Case
    {
        int event;
        int a;
        int count;
        int shown;
        int mapped;
        bool force;
    };
    // The count is the one after the event. Removing image 1 moves shown image 2 to index 1
    // without force, as the picture is the same; shown image 1 keeps its index but needs force, as
    // another picture now has it. Removing the last image, 3, falls back to 2.
    const Case cases[] = {
        {0, -1, 3, 5, 2, false}, {0, -1, 3, -1, 0, false}, {0, -1, 0, 2, -1, false}, {1, 2, 5, 2, 3, false},
        {1, 2, 5, 1, 1, false},  {3, 1, 3, 2, 1, false},   {3, 1, 3, 1, 1, true},   {3, 3, 3, 3, 2, true},
        {3, 2, 3, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of what is expected, so a path that does not write force fails.
        bool force = !c.force;
        EXPECT_EQ(c.mapped, RemapShownImage(c.event, c.a, c.count, c.shown, force))
            << c.event << " " << c.a << " " << c.shown;
        EXPECT_EQ(c.force, force) << c.event << " " << c.a << " " << c.shown;
    }
}

TEST(PageRulesTest, PointsLookByTypeAndRow)
{
    EXPECT_EQ(0, PointShapeOfType(0));
    EXPECT_EQ(2, PointShapeOfType(1));
    EXPECT_EQ(1, PointShapeOfType(2));
    // Any type other than 0, 1 and 2 takes the line groups' shape.
    EXPECT_EQ(3, PointShapeOfType(7));
    EXPECT_EQ(wxColour(0, 255, 255), PointColourOfRow(0));
    EXPECT_EQ(wxColour(255, 0, 0), PointColourOfRow(12));
    // Row 14 is the last entry of the cycle and row 15 the first again; row 31 is 2 x 15 + 1, so
    // entry 1.
    EXPECT_EQ(wxColour(0, 128, 128), PointColourOfRow(14));
    EXPECT_EQ(wxColour(0, 255, 255), PointColourOfRow(15));
    EXPECT_EQ(wxColour(255, 255, 0), PointColourOfRow(31));
}
} // namespace
