// Writing a file through a temporary beside it: links, permissions and failures leave the old file as the user set it.
#include "TvkReplacingFile.h"

#include "FileTestSupport.h"
#include "Tvk64BitStream.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
void WriteNew(Tvk64BitStream& stream)
{
    stream.Write("new", 3);
}

class ReplacingFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Target = m_Folder.Native("old.psd");
        WriteBytes(m_Target, "old");
    }

    mode_t ModeOf(const std::string& path) const
    {
        struct stat info{};
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    TemporaryFolder m_Folder;
    std::string m_Target;
};

TEST_F(ReplacingFileTest, KeepsTheModeAndWritesThroughALink)
{
    ASSERT_EQ(chmod(m_Target.c_str(), 0640), 0);
    ASSERT_EQ(symlink("old.psd", m_Folder.Native("link.psd").c_str()), 0);
    WriteReplacingFile(m_Folder.Path("link.psd"), WriteNew);
    struct stat link{};
    ASSERT_EQ(lstat(m_Folder.Native("link.psd").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the user's link stays a link";
    EXPECT_EQ(ReadBytes(m_Target), "new");
    EXPECT_EQ(ModeOf(m_Target), 0640u);
    EXPECT_EQ(m_Folder.Names(), (std::set<std::string>{"link.psd", "old.psd"}));

    WriteReplacingFile(m_Folder.Path("new.psd"), WriteNew);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(ModeOf(m_Folder.Native("new.psd")), 0666u & ~mask);
}

// Root replacing a user's file leaves it theirs: otherwise they could no longer write it.
TEST_F(ReplacingFileTest, KeepsTheOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    ASSERT_EQ(chown(m_Target.c_str(), 65534, 65534), 0);
    WriteReplacingFile(m_Folder.Path("old.psd"), WriteNew);
    struct stat info{};
    ASSERT_EQ(stat(m_Target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(ReadBytes(m_Target), "new");
}

TEST_F(ReplacingFileTest, AFailedWriteLeavesTheOldFileAlone)
{
    EXPECT_THROW(WriteReplacingFile(m_Folder.Path("old.psd"),
                                    [](Tvk64BitStream& stream) {
                                        WriteNew(stream);
                                        throw TvkException("disk full");
                                    }),
                 TvkException);
    EXPECT_EQ(ReadBytes(m_Target), "old");
    EXPECT_EQ(m_Folder.Names(), std::set<std::string>{"old.psd"});
}

// The rename could replace a file its user may not write; its protection must hold as a
// plain open for writing would. Run as an unprivileged user, since root writes anything.
TEST_F(ReplacingFileTest, AReadOnlyFileIsNotReplaced)
{
    ASSERT_EQ(chmod(m_Target.c_str(), 0444), 0);
    ASSERT_EQ(chmod(m_Folder.Native().c_str(), 0777), 0);
    const int code = ResultAsUnprivilegedUser([&] {
        try
        {
            WriteReplacingFile(m_Folder.Path("old.psd"), WriteNew);
        }
        catch (const TvkException&)
        {
            return 0;
        }
        return 1;
    });
    chmod(m_Folder.Native().c_str(), 0755);
    EXPECT_EQ(code, 0) << "the write must be refused";
    EXPECT_EQ(ReadBytes(m_Target), "old");
    EXPECT_EQ(m_Folder.Names(), std::set<std::string>{"old.psd"});
}
}

namespace
{
// A folder the user may not write: the message names the file they asked for, never the
// hidden temporary copy, and says on one line what the system said.
TEST(ReplacingFile, AReadOnlyFolderNamesTheTargetNotItsCopy)
{
    TemporaryFolder folder;
    ASSERT_EQ(chmod(folder.Native().c_str(), 0555), 0);
    std::string message;
    const int code = ResultAsUnprivilegedUser([&] {
        message = MessageOf([&] { WriteReplacingFile(folder.Path("out.jpg"), WriteNew); });
        return 0;
    });
    chmod(folder.Native().c_str(), 0755);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(message, "未能写入文件: " + folder.Native("out.jpg") + ": Permission denied 0xD");
    EXPECT_TRUE(folder.Names().empty());
}
}
