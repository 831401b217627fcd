// The claim of a batch start to become this user's batch stitcher, on a fake clock: a free
// lock is taken, a held one makes it offer the command line again until the holder takes it or
// the 10 s deadline passes, and an unusable private folder leaves it without a server.
#include "FileTestSupport.h"
#include "OrvexBatchHandOver.h"
#include "PrivateSocket.h"
#include "TbqBatchStitcherLink.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <unistd.h>

namespace
{
const char kNoBatchStitcher[] = "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。";
const char kCommandLine[] = "-x";

// Each reading moves one second on: the claim reads once at its start and once per failed offer.
std::uint64_t g_FakeNow = 0;
std::uint64_t FakeClock()
{
    g_FakeNow += 1000;
    return g_FakeNow;
}

// The batch stitcher that is starting: answers nothing until its turn, then takes the text.
class StartingBatchStitcher
{
public:
    // answerFrom: the offer (counted from 1) from which it takes the text; 0 never.
    StartingBatchStitcher(int answerFrom, int refusal)
    {
        SetBatchStitcherSender([this, answerFrom, refusal](const wxString& commandLine, TvkMultiLevelProgress*) {
            ++offers;
            EXPECT_EQ(commandLine, wxString(kCommandLine));
            if (answerFrom != 0 && offers >= answerFrom)
                return 0;
            if (refusal == 0)
                throw TvkException("not serving yet");
            return refusal;
        });
    }
    ~StartingBatchStitcher() { SetBatchStitcherSender({}); }
    StartingBatchStitcher(const StartingBatchStitcher&) = delete;
    StartingBatchStitcher& operator=(const StartingBatchStitcher&) = delete;

    int offers = 0;
};

class BatchClaimTest : public testing::Test
{
protected:
    BatchClaimTest()
    {
        g_FakeNow = 0;
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native().c_str());
    }

    std::string LockPath() const { return m_Folder.Native("orvex/orvex_batch.lock"); }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};

TEST_F(BatchClaimTest, AFreeLockIsTakenWithoutOffering)
{
    StartingBatchStitcher stitcher(1, 0);
    const OrvexBatchClaim claim = ClaimBatchStitcher(kCommandLine, FakeClock);
    EXPECT_FALSE(claim.handedOver);
    ASSERT_GE(claim.lockFd, 0);
    EXPECT_EQ(claim.socketPath, wxString::FromUTF8(m_Folder.Native("orvex/orvex_batch")));
    EXPECT_EQ(stitcher.offers, 0);
    EXPECT_EQ(platform::TryLockFileExclusively(LockPath()), -1) << "the claim holds the lock";
    ::close(claim.lockFd);
    const int again = platform::TryLockFileExclusively(LockPath());
    EXPECT_GE(again, 0) << "closing the descriptor frees it";
    ::close(again);
}

TEST_F(BatchClaimTest, AHeldLockMakesItOfferAgainUntilTakenOrTheDeadline)
{
    struct Case
    {
        const char* name;
        int answerFrom;
        // What the holder does before its turn: 0 no connection, else this reply.
        int refusal;
        bool handedOver;
        int offers;
    };
    // The deadline is 10 readings after the first: the offer made at the reading of 10 s
    // still counts, the one after it is never made.
    const Case cases[] = {
        {"taken at the first offer", 1, 0, true, 1},
        {"taken at the fourth offer", 4, 0, true, 4},
        {"taken at the last offer before the deadline", 10, 0, true, 10},
        {"never serving", 0, 0, false, 10},
        {"taken too late", 11, 0, false, 10},
        {"serving but taking no data", 0, -1, false, 10},
    };
    ASSERT_FALSE(platform::PreparePrivateSocketFolder("orvex_batch").empty());
    const int holder = platform::TryLockFileExclusively(LockPath());
    ASSERT_GE(holder, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_FakeNow = 0;
        StartingBatchStitcher stitcher(c.answerFrom, c.refusal);
        std::optional<OrvexBatchClaim> claim;
        try
        {
            claim = ClaimBatchStitcher(kCommandLine, FakeClock);
        }
        catch (const TvkException& e)
        {
            EXPECT_EQ(e.GetMessage(), wxString::FromUTF8(kNoBatchStitcher));
        }
        EXPECT_EQ(claim.has_value(), c.handedOver);
        if (claim)
        {
            EXPECT_TRUE(claim->handedOver);
            EXPECT_EQ(claim->lockFd, -1);
        }
        EXPECT_EQ(stitcher.offers, c.offers);
    }
    ::close(holder);
}

TEST_F(BatchClaimTest, ALockFreedWhileOfferingIsTaken)
{
    ASSERT_FALSE(platform::PreparePrivateSocketFolder("orvex_batch").empty());
    int holder = platform::TryLockFileExclusively(LockPath());
    ASSERT_GE(holder, 0);
    // The holder ends during the second offer without having served.
    SetBatchStitcherSender([&holder](const wxString&, TvkMultiLevelProgress*) -> int {
        if (g_FakeNow >= 2000 && holder >= 0)
        {
            ::close(holder);
            holder = -1;
        }
        throw TvkException("not serving");
    });
    const OrvexBatchClaim claim = ClaimBatchStitcher(kCommandLine, FakeClock);
    SetBatchStitcherSender({});
    EXPECT_FALSE(claim.handedOver);
    EXPECT_GE(claim.lockFd, 0);
    ::close(claim.lockFd);
}

// A lock that cannot be had at all is nobody starting to serve: waiting for it would only
// end in the wrong message ten seconds later.
TEST_F(BatchClaimTest, ALockFileThatCannotBeOpenedFailsAtOnce)
{
    ASSERT_FALSE(platform::PreparePrivateSocketFolder("orvex_batch").empty());
    std::filesystem::create_directory(LockPath());
    StartingBatchStitcher stitcher(0, 0);
    EXPECT_EQ(ThrownMessage([] { ClaimBatchStitcher(kCommandLine, FakeClock); }).utf8_string(),
              "不能打开文件 " + LockPath() + " 写入");
    EXPECT_EQ(stitcher.offers, 0);
}

TEST_F(BatchClaimTest, AnUnusablePrivateFolderLeavesItWithoutAServer)
{
    struct Case
    {
        const char* name;
        // Prepares the runtime folder; returns what XDG_RUNTIME_DIR is to be.
        std::string (*prepare)(const std::string& root);
    };
    const Case cases[] = {
        {"readable by others",
         [](const std::string& root) {
             std::filesystem::create_directories(root + "/open/orvex");
             std::filesystem::permissions(root + "/open/orvex", std::filesystem::perms(0755));
             return root + "/open";
         }},
        {"a link to a private folder",
         [](const std::string& root) {
             std::filesystem::create_directories(root + "/linked/real");
             std::filesystem::permissions(root + "/linked/real", std::filesystem::perms(0700));
             std::filesystem::create_directory_symlink(root + "/linked/real", root + "/linked/orvex");
             return root + "/linked";
         }},
        {"too long for a socket address",
         [](const std::string& root) {
             const std::string deep = root + "/" + std::string(120, 'd');
             std::filesystem::create_directories(deep);
             return deep;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string runtime = c.prepare(m_Folder.Native());
        ScopedEnvironment environment;
        environment.Set("XDG_RUNTIME_DIR", runtime.c_str());
        StartingBatchStitcher stitcher(1, 0);
        const OrvexBatchClaim claim = ClaimBatchStitcher(kCommandLine, FakeClock);
        EXPECT_FALSE(claim.handedOver);
        EXPECT_EQ(claim.lockFd, -1);
        EXPECT_TRUE(claim.socketPath.empty());
        EXPECT_EQ(stitcher.offers, 0);
    }
}
}
