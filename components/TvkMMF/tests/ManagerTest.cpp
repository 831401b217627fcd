// The manager's budget, allowance, folder order, alignment unit and swap-file creation across folders.
#include "VMTestSupport.h"

#include "TvkVMTempFile.h"

#include <gtest/gtest.h>

#include <map>

using namespace vmtest;

namespace
{
// Checks the manager's decisions about memory and swap folders against invented machines. Most
// tests replace some of the services with lambdas that return chosen memory sizes, free space or
// sector sizes, then build a manager from them and compare its answers with worked figures. The
// swap-file tests go further and try real folders on disk, some of which do not exist, to follow
// the fallback from one folder to the next and the error text that collects the failures.
constexpr std::int64_t kMB = 1000000;
// Folder sizes below are written in decimal megabytes, while the reserve added to a required size
// is 100 binary ones, 104857600 bytes.
constexpr std::int64_t kMiB = 1048576;

struct BudgetCase
{
    const char* name;
    std::uint64_t physical;
    std::uint64_t virtualBytes;
    // Applies to physical memory only; the address-space share does not depend on it.
    double fraction;
    std::int64_t budget;
    std::int64_t halfBudget;
};

class Budget : public testing::TestWithParam<BudgetCase>
{
};

// The address-space share is 0.7 of the total: for 4 GiB that is 3006477107 after cutting the
// fraction, less than half of 8 GiB, so it wins. With 64 GiB of address space the physical half,
// 4294967296, is the smaller. A negative fraction gives 0, and an odd budget of 1001 halves to
// 500.
TEST_P(Budget, IsTheSmallerOfPhysicalShareAndAddressSpaceShare)
{
    const BudgetCase& c = GetParam();
    TestMachine machine;
    TvkVMServices services = machine.Services();
    services.totalPhysicalMemory = [&] { return c.physical; };
    services.totalVirtualMemory = [&] { return c.virtualBytes; };
    TvkVirtualMemoryManagerV2 manager(services);
    manager.SetMemoryFraction(c.fraction);
    EXPECT_EQ(manager.GetBudget(), c.budget);
    EXPECT_EQ(manager.GetHalfBudget(), c.halfBudget);
}

INSTANTIATE_TEST_SUITE_P(
    Fractions, Budget,
    testing::Values(BudgetCase{"address_space_limits", 8 * kGiB, 4 * kGiB, 0.5, 3006477107, 1503238553},
                    BudgetCase{"physical_limits", 8 * kGiB, 64 * kGiB, 0.5, 4294967296, 2147483648},
                    BudgetCase{"zero_fraction", 8 * kGiB, 4 * kGiB, 0.0, 0, 0},
                    BudgetCase{"negative_fraction", 8 * kGiB, 4 * kGiB, -0.5, 0, 0},
                    BudgetCase{"odd_budget_halves_down", 1001, 1000000, 1.0, 1001, 500}),
    CaseName<BudgetCase>);

struct AllowanceCase
{
    const char* name;
    std::int64_t dirty;
    std::int64_t locked;
    // Locked bytes that are the caller's own; they are not held against it. With 300 MiB locked
    // and all of it the caller's, the allowance equals the idle one.
    std::int64_t mappedByCaller;
    std::int64_t allowance;
};

class Allowance : public testing::TestWithParam<AllowanceCase>
{
};

// Half budget 1,503,238,553 (8 GiB physical, 4 GiB address space, fraction 0.5).
TEST_P(Allowance, LeavesHalfOfWhatDirtyDataLeavesAndNeverLessThan100MiB)
{
    const AllowanceCase& c = GetParam();
    TestMachine machine;
    TvkVirtualMemoryManagerV2 manager(machine.Services());
    // The counters take differences, not totals, so the same amounts are subtracted again at the
    // end to bring them back to zero before the manager goes.
    manager.ChangeCounters({.dirty = c.dirty, .locked = c.locked});
    EXPECT_EQ(manager.GetMappedAllowance(c.mappedByCaller), c.allowance);
    manager.ChangeCounters({.dirty = -c.dirty, .locked = -c.locked});
}

// Idle, half of 1503238553 is 751619276. Dirty data of 503238553 leaves 1000000000, and half of
// that is the allowance. When dirty or locked bytes exceed the half budget, the floor of 104857600
// applies instead of a negative result.
INSTANTIATE_TEST_SUITE_P(
    Counters, Allowance,
    testing::Values(AllowanceCase{"idle", 0, 0, 0, 751619276},
                    AllowanceCase{"caller_mapping_counts_back", 0, 300 * kMiB, 300 * kMiB, 751619276},
                    AllowanceCase{"dirty_halves_the_room", 503238553, 0, 0, 500000000},
                    AllowanceCase{"huge_dirty", 100 * std::int64_t(kGiB), 0, 0, 104857600},
                    AllowanceCase{"huge_locked", 0, 100 * std::int64_t(kGiB), 50 * kMiB, 104857600}),
    CaseName<AllowanceCase>);

struct FolderOrderCase
{
    const char* name;
    std::vector<std::int64_t> freeBytes; // one folder each, named /folder0, /folder1, ...
    std::vector<bool> preferred;
    std::int64_t required;
    // Indexes into the folder list, best first; -1 stands for the default folder and comes last.
    std::vector<int> order;
};

class SwapFolderOrder : public testing::TestWithParam<FolderOrderCase>
{
};

// A folder is large enough from required + 104857600 free bytes. In the example that is 204857600,
// so folder 0 with 150 MB drops behind both others, and preferred folder 1 comes before the
// roomier folder 2. Among folders that are too small, free space decides and preference does not
// count; equal space keeps the list order.
TEST_P(SwapFolderOrder, PreferredThenOthersThenTooSmallThenDefault)
{
    const FolderOrderCase& c = GetParam();
    TestMachine machine;
    std::map<wxString, std::int64_t> freeBytes;
    std::vector<wxString> folders;
    for (std::size_t i = 0; i < c.freeBytes.size(); ++i)
    {
        folders.push_back(wxString::Format("/folder%d/", static_cast<int>(i)));
        freeBytes[folders.back()] = c.freeBytes[i];
    }
    TvkVMServices services = machine.Services();
    services.folderFreeBytes = [&](const wxString& folder) {
        EXPECT_NE(folder, SwapFolder(machine.folder)) << "the default folder is never asked";
        return freeBytes.count(folder) ? freeBytes[folder] : 0;
    };
    TvkVirtualMemoryManagerV2 manager(services);
    manager.SetSwapFolders(folders, c.preferred);
    std::vector<int> order;
    manager.GetSwapFolderOrder(c.required, order);
    EXPECT_EQ(order, c.order);
    // The best folder must agree with the front of the order, where a negative index means the
    // default folder.
    const wxString expectedBest = c.order.front() < 0 ? SwapFolder(machine.folder) : folders[c.order.front()];
    EXPECT_EQ(manager.GetBestSwapFolder(c.required), expectedBest);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SwapFolderOrder,
    testing::Values(FolderOrderCase{"no_folders", {}, {}, 0, {-1}},
                    FolderOrderCase{"example", {150 * kMB, 900 * kMB, 2000 * kMB}, {false, true, false}, 100 * kMB,
                                    {1, 2, 0, -1}},
                    FolderOrderCase{"missing_folder_has_nothing_free", {0, 500 * kMB}, {true, false}, 0, {1, 0, -1}},
                    FolderOrderCase{"equal_space_keeps_index_order", {300 * kMB, 300 * kMB, 300 * kMB},
                                    {false, false, false}, 0, {0, 1, 2, -1}},
                    FolderOrderCase{"limit_is_required_plus_100MiB",
                                    {100 * kMB + 104857600 - 1, 100 * kMB + 104857600}, {true, false}, 100 * kMB,
                                    {1, 0, -1}},
                    FolderOrderCase{"all_too_small_by_space", {10 * kMB, 50 * kMB}, {true, true}, 0, {1, 0, -1}}),
    CaseName<FolderOrderCase>);

// -1 is a valid index here and names the default folder, matching the order list. With two
// folders, 2 is the first index that fails.
TEST(SwapFolders, IndexOutsideTheListFailsAnAssertion)
{
    TestMachine machine;
    TvkVirtualMemoryManagerV2 manager(machine.Services());
    manager.SetSwapFolders({"/a/", "/b/"}, {false, false});
    TbqThreadSafeString folder;
    manager.GetSwapFolder(-1, folder);
    EXPECT_EQ(folder.Get(), SwapFolder(machine.folder));
    manager.GetSwapFolder(1, folder);
    EXPECT_EQ(folder.Get(), "/b/");
    for (int index : {2, 100})
    {
        const wxString message = ThrownMessage([&] { manager.GetSwapFolder(index, folder); });
        EXPECT_TRUE(message.StartsWith(wxString::FromUTF8("声明失败: components/TvkMMF/TvkVirtualMemoryManagerV2")))
            << Utf8(message);
    }
}

struct AlignmentCase
{
    const char* name;
    std::int32_t defaultSector;
    std::int32_t existingSector;
    // Larger than the other sizes in the table, so it would show in the result if a folder that
    // does not exist were counted.
    std::int32_t missingSector;
    std::int32_t alignment;
};

class AlignmentUnit : public testing::TestWithParam<AlignmentCase>
{
};

// The default folder takes part too: its 8192 beats the 4096 of the listed folder. When both
// existing folders report 0, the unit falls back to 65536.
TEST_P(AlignmentUnit, IsTheLargestSectorOfExistingFolders)
{
    const AlignmentCase& c = GetParam();
    TestMachine machine;
    TemporaryFolder existing;
    TvkVMServices services = machine.Services();
    services.volumeSectorSize = [&](const wxString& folder) {
        if (folder == SwapFolder(machine.folder))
            return c.defaultSector;
        return folder == SwapFolder(existing) ? c.existingSector : c.missingSector;
    };
    TvkVirtualMemoryManagerV2 manager(services);
    manager.SetSwapFolders({SwapFolder(existing), "/no/such/folder/"}, {false, false});
    EXPECT_EQ(manager.GetAlignment(), c.alignment);
}

INSTANTIATE_TEST_SUITE_P(
    Sectors, AlignmentUnit,
    testing::Values(AlignmentCase{"existing_folder_larger", 512, 4096, 131072, 4096},
                    AlignmentCase{"default_folder_larger", 8192, 4096, 131072, 8192},
                    AlignmentCase{"unknown_everywhere", 0, 0, 131072, 65536}),
    CaseName<AlignmentCase>);

// Removes text from the front of rest when rest starts with it.
bool TakeFront(std::string& rest, const std::string& text)
{
    // A rest shorter than the text compares unequal, and a mismatch leaves rest untouched.
    if (rest.compare(0, text.size(), text) != 0)
        return false;
    rest.erase(0, text.size());
    return true;
}

// Takes the message apart from the front, piece by piece, so that a missing, extra or reordered
// folder entry fails. The second folder is preferred but is still listed after the first, as
// neither exists.
TEST(SwapFileCreation, EveryFailedFolderIsListedWithTheDefaultFolderLast)
{
    TestMachine machine;
    TvkVMServices services = machine.Services();
    services.defaultFolder = "/no/such/default/";
    TvkVirtualMemoryManagerV2 manager(services);
    manager.SetSwapFolders({"/no/such/first/", "/no/such/second/"}, {false, true});
    TvkVMTempFile file(manager.GetFileLayer(), false);
    // 3145733 bytes must appear in the text as a whole 3 MB.
    const wxString message = ThrownMessage([&] { manager.CreateSwapFile(file, 3 * kMiB + 5); });

    // Per folder: the name tried, then the creation text naming it with the system's error.
    std::string rest = Utf8(message);
    // The full message is kept for the failure output, since rest shrinks with each step.
    const std::string all = rest;
    ASSERT_TRUE(TakeFront(rest, "Failed to create a temporary file of 3 MB. Please make sure that the destination "
                                "folder is writable.\n"))
        << all;
    for (const std::string folder : {"/no/such/first/", "/no/such/second/", "/no/such/default/"})
    {
        ASSERT_TRUE(TakeFront(rest, "\nFile name: " + folder + "BQ")) << all;
        // What follows BQ is not known beforehand, so it is read up to the line end. The inner
        // error text must then repeat exactly this name.
        const std::string name = folder + "BQ" + rest.substr(0, rest.find('\n'));
        // Removes just the unknown part of the name: the folder and the 2 characters of BQ are
        // already gone.
        rest.erase(0, name.size() - folder.size() - 2);
        ASSERT_TRUE(TakeFront(rest, "\nError: Failed to create a temporary file. Please make sure that the destination "
                                    "folder is writable.\n\nFile name: " +
                                        name + "\nError: No such file or directory 0x2"))
            << all;
    }
    // Nothing may follow the default folder's entry.
    EXPECT_TRUE(rest.empty()) << all;
    EXPECT_FALSE(file.IsCreated());
}

TEST(SwapFileCreation, FallsBackToTheNextFolder)
{
    TestMachine machine;
    TvkVirtualMemoryManagerV2 manager(machine.Services());
    manager.SetSwapFolders({"/no/such/folder/"}, {true});
    TvkVMTempFile file(manager.GetFileLayer(), false);
    manager.CreateSwapFile(file, 4096);
    EXPECT_TRUE(file.IsCreated());
    EXPECT_TRUE(file.GetFileName().StartsWith(SwapFolder(machine.folder) + "BQ")) << Utf8(file.GetFileName());
    // The created file shows no name in its folder even while the file object still holds it.
    EXPECT_TRUE(machine.folder.Names().empty());
}
}
