// The private socket folder's checks, the non-waiting single-instance lock and the peer's
// user id.
#include "PrivateSocket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gives each test a fresh temporary folder as XDG_RUNTIME_DIR, so that socket folders and lock
// files are made away from the user's real ones. The tests then change the state the platform code
// looks at (umask, folder modes, links, the environment, the expected user id) and check what it
// accepts. Environment and expected user id belong to the whole process, so TearDown puts both
// back before the folder is removed.
class PrivateSocketTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Copied into a string because a later setenv may invalidate the pointer from getenv; the
        // optional keeps an unset variable apart from an empty one.
        if (const char* value = std::getenv("XDG_RUNTIME_DIR"))
            m_SavedRuntime = value;
        char pattern[] = "/tmp/orvex-socket-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        setenv("XDG_RUNTIME_DIR", m_Root.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_SavedRuntime)
            setenv("XDG_RUNTIME_DIR", m_SavedRuntime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        platform::SetExpectedPeerUid(-1);
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    // lstat looks at a link itself, not its target, and the mask drops the file type bits. A
    // missing path gives 0.
    static mode_t ModeOf(const std::string& path)
    {
        struct stat info{};
        lstat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    std::string m_Root;
    std::optional<std::string> m_SavedRuntime;
};

TEST_F(PrivateSocketTest, CreatesThePrivateFolderWhateverTheUmask)
{
    // Under this umask a plain mkdir with 0700 would give 0500, a folder its owner could not write
    // to.
    const mode_t old = umask(0277);
    const std::string folder = platform::PreparePrivateSocketFolder("orvex_batch");
    // Put back before the checks, since the umask applies to the whole process.
    umask(old);
    EXPECT_EQ(folder, m_Root + "/orvex");
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(platform::PreparePrivateSocketFolder("orvex_batch"), folder) << "an existing folder of ours is used";
}

TEST_F(PrivateSocketTest, RefusesFoldersThatAreNotProvablyOurs)
{
    struct Case
    {
        const char* name;
        void (*prepare)(const std::string& root);
    };
    const Case cases[] = {
        {"group may enter",
         [](const std::string& root) {
             mkdir((root + "/orvex").c_str(), 0700);
             // chmod is not subject to the umask, so the group bits are certain to be set.
             chmod((root + "/orvex").c_str(), 0750);
         }},
        {"a link to a private folder",
         [](const std::string& root) {
             mkdir((root + "/real").c_str(), 0700);
             symlink((root + "/real").c_str(), (root + "/orvex").c_str());
         }},
        {"a file", [](const std::string& root) { close(open((root + "/orvex").c_str(), O_CREAT | O_WRONLY, 0700)); }},
    };
    for (const Case& c : cases)
    {
        // Removing a link leaves its target alone, so the real folder needs its own removal.
        std::filesystem::remove_all(m_Root + "/orvex");
        std::filesystem::remove_all(m_Root + "/real");
        c.prepare(m_Root);
        EXPECT_EQ(platform::PreparePrivateSocketFolder("orvex_batch"), "") << c.name;
    }
}

TEST_F(PrivateSocketTest, PathsTooLongForASocketAddressOrRelativeRuntimeFolders)
{
    // 107 bytes is the longest socket path: the folder plus "/orvex_batch" must fit.
    const std::string name = "orvex_batch";
    // Subtracts the name and its slash, the root and its slash, and the 6 bytes of "/orvex". With
    // a 29-byte root that leaves 107 - 11 - 1 - 30 - 6 = 59, and the full socket path is exactly
    // 107 bytes.
    const std::size_t fitting = platform::kMaxSocketPathBytes - name.size() - 1 - (m_Root.size() + 1) - 6;
    const std::string exact = m_Root + "/" + std::string(fitting, 'r');
    ASSERT_EQ(mkdir(exact.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", exact.c_str(), 1);
    EXPECT_EQ(platform::PreparePrivateSocketFolder(name), exact + "/orvex");
    // One byte more makes 108, and the refusal is an empty string.
    EXPECT_EQ(platform::PreparePrivateSocketFolder(name + "x"), "");

    setenv("XDG_RUNTIME_DIR", "relative/folder", 1);
    EXPECT_EQ(platform::PreparePrivateSocketFolder(name), "/tmp/orvex-" + std::to_string(geteuid()))
        << "a relative runtime folder is ignored";
}

TEST_F(PrivateSocketTest, OneLockHolderAtATimeAndNoChildInheritsIt)
{
    const std::string path = m_Root + "/orvex_batch.lock";
    const int first = platform::TryLockFileExclusively(path);
    ASSERT_GE(first, 0);
    // A child that inherited the descriptor across exec would keep the lock held after this
    // process closed its own.
    EXPECT_NE(fcntl(first, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(platform::TryLockFileExclusively(path), -1) << "another open file may not take it";
    close(first);
    const int second = platform::TryLockFileExclusively(path);
    EXPECT_GE(second, 0) << "closing releases it";
    close(second);

    ASSERT_EQ(symlink(path.c_str(), (m_Root + "/link.lock").c_str()), 0);
    // The lock is free by now, so the exception comes from the link; a lock that is merely held
    // gives -1 instead.
    EXPECT_THROW(platform::TryLockFileExclusively(m_Root + "/link.lock"), std::system_error);
}

TEST_F(PrivateSocketTest, PeerUserIdComesFromTheConnection)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(platform::IsPeerOfExpectedUser(pair[0]));
    // Expecting a different id makes our own connection the foreign one, so no second user account
    // is needed.
    platform::SetExpectedPeerUid(static_cast<long>(geteuid()) + 1);
    EXPECT_FALSE(platform::IsPeerOfExpectedUser(pair[0]));
    platform::SetExpectedPeerUid(-1);
    EXPECT_TRUE(platform::IsPeerOfExpectedUser(pair[1]));
    close(pair[0]);
    close(pair[1]);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_FALSE(platform::IsPeerOfExpectedUser(pipeFds[0])) << "no socket, no peer";
    close(pipeFds[0]);
    close(pipeFds[1]);
}
}
