// The index selection: dense list, position table and the swap-with-last deselection.
#include "TvkIndexSelection.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Checks a selection that keeps the chosen indices in a dense list, beside a way to ask for a
// single index. Selected reads that list in its stored order, so the tests can pin how selecting
// and deselecting arrange it, and Fails turns a TvkException into a yes or no. Short fixed
// sequences cover order, resetting and misuse, and a long mixed run is compared with a plain
// vector of flags.
std::vector<std::int32_t> Selected(const TvkIndexSelection& selection)
{
    std::vector<std::int32_t> items;
    for (std::int32_t k = 0; k < selection.GetNumSelectedElements(); ++k)
        items.push_back(selection.GetSelectedElement(k));
    return items;
}

// Only TvkException counts as the expected failure; any other exception passes through and fails
// the test.
bool Fails(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const TvkException&)
    {
        return true;
    }
    return false;
}

TEST(IndexSelection, DeselectionMovesTheLastSelectedIntoThePlace)
{
    TvkIndexSelection selection;
    selection.Init(10);
    for (std::int32_t i : {7, 2, 9, 4})
        selection.Select(i);
    EXPECT_EQ(Selected(selection), (std::vector<std::int32_t>{7, 2, 9, 4}));
    // The 2 sits at position 1 of {7, 2, 9, 4}; the last entry, 4, moves there and the list
    // shrinks by one. Deselecting 9 afterwards removes the last entry itself, so nothing moves.
    selection.Deselect(2);
    EXPECT_EQ(Selected(selection), (std::vector<std::int32_t>{7, 4, 9}));
    selection.Deselect(9);
    EXPECT_EQ(Selected(selection), (std::vector<std::int32_t>{7, 4}));
    for (std::int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(selection.IsSelected(i), i == 7 || i == 4) << i;
    selection.Select(2);
    EXPECT_EQ(Selected(selection), (std::vector<std::int32_t>{7, 4, 2}));
}

TEST(IndexSelection, InitAndClearStartEmpty)
{
    TvkIndexSelection selection;
    EXPECT_EQ(selection.GetSize(), 0);
    selection.Resize(3);
    // Something must be selected before Init, so that the checks below can show it is forgotten.
    selection.Select(1);
    selection.Init(5);
    EXPECT_EQ(selection.GetSize(), 5);
    EXPECT_EQ(selection.GetNumSelectedElements(), 0);
    EXPECT_FALSE(selection.IsSelected(1));
    selection.Select(4);
    selection.Free();
    EXPECT_EQ(selection.GetSize(), 0);
    EXPECT_EQ(selection.GetNumSelectedElements(), 0);
    selection.Init(0);
    EXPECT_EQ(selection.GetNumSelectedElements(), 0);
}

TEST(IndexSelection, MisuseFailsAssertionsInsteadOfCorruptingTheTables)
{
    TvkIndexSelection selection;
    selection.Init(4);
    selection.Select(3);
    EXPECT_TRUE(Fails([&] { selection.Select(3); }));
    EXPECT_TRUE(Fails([&] { selection.Deselect(0); }));
    EXPECT_TRUE(Fails([&] { selection.IsSelected(4); }));
    EXPECT_TRUE(Fails([&] { selection.Select(-1); }));
    // One element is selected, so position 1 is already out of range, although 1 is a valid index
    // in a selection of size 4.
    EXPECT_TRUE(Fails([&] { selection.GetSelectedElement(1); }));
    EXPECT_TRUE(Fails([&] { selection.Init(-1); }));
    EXPECT_EQ(Selected(selection), std::vector<std::int32_t>{3});
}

TEST(IndexSelection, RandomUseMatchesAPlainSet)
{
    TvkIndexSelection selection;
    selection.Init(64);
    std::vector<bool> model(64, false);
    // A fixed start value makes every run repeat the same steps, so a failure can be reproduced.
    std::uint32_t state = 12345;
    for (int step = 0; step < 2000; ++step)
    {
        state = state * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after a short cycle, so they are shifted out
        // before the remainder picks an index from 0 to 63.
        const std::int32_t i = static_cast<std::int32_t>((state >> 8) % 64);
        // The model decides which call is legal, as selecting twice or deselecting an unselected
        // index would throw.
        if (model[i])
            selection.Deselect(i);
        else
            selection.Select(i);
        model[i] = !model[i];
    }
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(selection.IsSelected(i), model[i]) << i;
        if (model[i])
            expected.push_back(i);
    }
    std::vector<std::int32_t> items = Selected(selection);
    // Each deselection may reorder the list, so only the sorted contents can be compared with the
    // ascending model.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, expected);
}
}
