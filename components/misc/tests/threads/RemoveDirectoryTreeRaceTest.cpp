// Removing a tree while another thread keeps swapping one of its folders with a link to a
// folder outside the tree: the walk must never follow the link, whichever moment it is
// swapped in.
#include "../FileTestSupport.h"
#include "TbqFileUtilities.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <thread>

namespace
{
namespace fs = std::filesystem;

TEST(RemoveDirectoryTreeRace, LinkSwappedInMidWalkIsNeverFollowed)
{
    TemporaryFolder folder;
    fs::create_directory(folder.Native("outside"));
    // Many folder and link pairs give the walk many moments at which a swap can land.
    constexpr int kRounds = 100;
    constexpr int kPairs = 32;
    for (int round = 0; round < kRounds; ++round)
    {
        WriteBytes(folder.Native("outside/keep"), "x");
        const std::string tree = folder.Native("tree");
        for (int i = 0; i < kPairs; ++i)
        {
            fs::create_directories(tree + "/sub" + std::to_string(i));
            WriteBytes(tree + "/sub" + std::to_string(i) + "/file", "x");
            fs::create_directory_symlink(folder.Native("outside"), tree + "/link" + std::to_string(i));
        }
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            for (int i = 0; !stop.load(); i = (i + 1) % kPairs)
            {
                const std::string sub = tree + "/sub" + std::to_string(i);
                const std::string link = tree + "/link" + std::to_string(i);
                renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
            }
        });
        try
        {
            RemoveDirectoryTree(folder.Path("tree"));
        }
        catch (const TvkException&)
        {
            // An entry renamed under the listing may be missed, or a listing opened on a
            // name just swapped away: the tree then stays, which is allowed.
        }
        stop = true;
        swapper.join();
        ASSERT_TRUE(fs::exists(folder.Native("outside/keep"))) << "round " << round;
        fs::remove_all(tree);
    }
}
}
