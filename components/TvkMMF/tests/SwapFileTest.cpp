// Swap files on disk: no name while in use, private mode, exclusive creation, transfers, sizing and cache bypass.
#include "VMTestSupport.h"

#include "ChildProcess.h"

#include "Random15.h"
#include "SwapFiles.h"
#include "TbqAlignedMemory.h"
#include "TbqFileSystem.h"
#include "TestPaths.h"
#include "TvkVMTempFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace vmtest;
using childtest::ChildRun;
using childtest::RunInChild;
using childtest::WaitFor;

namespace
{
// Checks TvkVMTempFile against the real file system by looking at its open descriptor with fstat
// and fcntl and listing the folder it was created in. Most tests put a SpyFileLayer under the
// file, which passes calls on to the system but can refuse nameless files or O_DIRECT, fail
// transfers and record them. The parameterised suite runs its tests once for each way of creating
// a file. Tests that need a kill or a resource limit do that part in a child process. A file must
// be created before a transfer that moves bytes, and its size is fixed at that point.
constexpr std::int64_t kMiB = 1048576;

// Swap files made nameless, or where that is refused, under a name removed at once.
enum class Naming
{
    Nameless,
    // The spy answers OpenNameless with -EOPNOTSUPP, so creation has to go through CreateExclusive
    // and remove the name afterwards.
    NamedThenRemoved,
};

// GoogleTest accepts only letters, digits and underscores in these names.
std::string NamingName(const testing::TestParamInfo<Naming>& info)
{
    return info.param == Naming::Nameless ? "nameless" : "named_then_removed";
}

class SwapFileNaming : public testing::TestWithParam<Naming>
{
protected:
    // Gives a new spy on each call. The refusal is set before the spy is handed over, because
    // Create is where it takes effect.
    std::shared_ptr<SpyFileLayer> Layer()
    {
        auto spy = std::make_shared<SpyFileLayer>();
        spy->refuseNameless = GetParam() == Naming::NamedThenRemoved;
        return spy;
    }

    TemporaryFolder m_Folder;
};

TEST_P(SwapFileNaming, HasNoDirectoryEntryModeOwnerOnlyAndItsFullSize)
{
    TvkVMTempFile file(Layer(), false);
    file.Create(MakeSwapFileName(SwapFolder(m_Folder)), 3 * kMiB);
    ASSERT_TRUE(file.IsCreated());
    EXPECT_TRUE(m_Folder.Names().empty());
    struct stat facts;
    ASSERT_EQ(fstat(file.GetDescriptor(), &facts), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so these must be
    // clear too.
    EXPECT_EQ(facts.st_mode & 07777, 0600u);
    // With no links left, the kernel frees the space when the last descriptor closes, however the
    // process ends.
    EXPECT_EQ(facts.st_nlink, 0u);
    EXPECT_EQ(facts.st_size, 3 * kMiB);
    // st_blocks counts units of 512 bytes whatever the file system's block size, so 3 MiB needs at
    // least 6144. A sparse file would pass the size check above but fail here.
    EXPECT_GE(facts.st_blocks * 512, 3 * kMiB) << "the disk space is claimed at creation";
    EXPECT_EQ(file.GetFileSize(), 3 * kMiB);
    // Without this flag a program started by exec would inherit the descriptor and keep the disk
    // space in use.
    EXPECT_EQ(fcntl(file.GetDescriptor(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    const int descriptor = file.GetDescriptor();
    file.Close();
    EXPECT_FALSE(file.IsCreated());
    EXPECT_EQ(file.GetFileSize(), 0);
    // F_GETFD fails on a closed number. Nothing may open a file between Close and this line, as
    // the system could hand out the same number again.
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1) << "the descriptor is closed";
}

// A child holds swap files in the folder and is killed without a chance to clean up.
TEST_P(SwapFileNaming, KilledHolderLeavesItsFolderEmpty)
{
    // Declared outside the lambda, so the files outlive its return. Local ones would be destroyed
    // before the kill, and the test would only see an orderly end.
    std::vector<std::unique_ptr<TvkVMTempFile>> files;
    const ChildRun run = RunInChild(
        [&] {
            for (int i = 0; i < 3; ++i)
            {
                files.push_back(std::make_unique<TvkVMTempFile>(Layer(), false));
                files.back()->Create(MakeSwapFileName(SwapFolder(m_Folder)), 64 * 1024);
            }
            return std::string("holding");
        },
        true);
    // The report is returned after the third Create, so receiving it shows that the files existed
    // before the kill.
    ASSERT_EQ(run.report, "holding");
    kill(run.child, SIGKILL);
    const int status = WaitFor(run.child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(m_Folder.Names().empty());
}

// A child limited to 1 MiB files reports what creating a 2 MiB swap file said.
TEST_P(SwapFileNaming, FileSizeLimitFailsCreationAndLeavesNothing)
{
    const ChildRun run = RunInChild(
        [&] {
            // The default action of SIGXFSZ ends the process. Once it is ignored, growing past the
            // limit fails with an error that Create can report.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1024 * 1024, 1024 * 1024};
            // Lowers the hard limit too, which an unprivileged process cannot raise again, so this
            // has to stay in the child.
            setrlimit(RLIMIT_FSIZE, &limit);
            TvkVMTempFile file(Layer(), false);
            const wxString message =
                ThrownMessage([&] { file.Create(MakeSwapFileName(SwapFolder(m_Folder)), 2 * kMiB); });
            return Utf8(message) + (file.IsCreated() ? "|created" : "|not created");
        },
        false);
    const int status = WaitFor(run.child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string& text = run.report;
    // rfind with position 0 tests for a prefix. The expected text stops after BQ because the rest
    // of the file name varies.
    EXPECT_EQ(text.rfind("Failed to write to a temporary file.\n\nFile name: " + m_Folder.Native("BQ"), 0), 0u) << text;
    EXPECT_NE(text.find("\nIntended file size: 2097152 bytes\nError: "), std::string::npos) << text;
    EXPECT_NE(text.find("|not created"), std::string::npos) << text;
    EXPECT_TRUE(m_Folder.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SwapFileNaming, testing::Values(Naming::Nameless, Naming::NamedThenRemoved),
                         NamingName);

TEST(SwapFile, PlantedSymlinkAtTheFirstNameIsNotFollowed)
{
    TemporaryFolder folder;
    TemporaryFolder elsewhere;
    const std::string target = elsewhere.Native("target");
    std::ofstream(target) << "precious";
    // The same start value gives the same random number, and process and thread are the same, so
    // the name made here is the one the file will try first.
    platform::SetRandomStart(4711);
    const wxString firstName = MakeSwapFileName(SwapFolder(folder));
    ASSERT_EQ(symlink(target.c_str(), Utf8(firstName).c_str()), 0);

    platform::SetRandomStart(4711);
    auto spy = std::make_shared<SpyFileLayer>();
    // A nameless file would never touch the planted name, so the test needs the named way.
    spy->refuseNameless = true;
    TvkVMTempFile file(spy, false);
    file.Create(MakeSwapFileName(SwapFolder(folder)), 4096);

    EXPECT_TRUE(file.IsCreated());
    // Exclusive creation fails on an existing entry, even a symlink, without following it, so the
    // file must have moved on to another name.
    EXPECT_NE(file.GetFileName(), firstName);
    std::ifstream in(target);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "precious");
    // The symlink is the one entry left: the file removed its own name and not the planted one.
    EXPECT_EQ(folder.Names(), std::set<std::string>{Utf8(firstName.AfterLast('/'))});
    struct stat facts;
    ASSERT_EQ(fstat(file.GetDescriptor(), &facts), 0);
    EXPECT_TRUE(S_ISREG(facts.st_mode));
    EXPECT_EQ(facts.st_nlink, 0u);
}

// Counts of 0 and -5 return before the check for a created file, while a count of 1 reaches it and
// throws.
TEST(SwapFile, TransfersOfNothingNeedNoFile)
{
    TvkVMTempFile file(std::make_shared<SpyFileLayer>(), false);
    char byte = 0;
    file.Read(0, 0, &byte);
    file.Write(0, -5, &byte);
    EXPECT_TRUE(ThrownMessage([&] { file.Read(0, 1, &byte); }).Contains("m_Created"));
}

TEST(SwapFile, ReadPastTheEndIsUnexpectedEof)
{
    TemporaryFolder folder;
    TvkVMTempFile file(std::make_shared<SpyFileLayer>(), false);
    file.Create(MakeSwapFileName(SwapFolder(folder)), 4096);
    std::vector<char> buffer(8192);
    // Only 4096 of the 8192 bytes exist, so this read runs out partway. The next one starts
    // exactly at the end and gets nothing at all.
    EXPECT_EQ(ThrownMessage([&] { file.Read(0, 8192, buffer.data()); }),
              "Unexpected EOF in ReadFile for file: " + file.GetFileName());
    EXPECT_EQ(ThrownMessage([&] { file.Read(4096, 512, buffer.data()); }),
              "Unexpected EOF in ReadFile for file: " + file.GetFileName());
}

TEST(SwapFile, FailedTransfersNameTheFileAndTheSystemError)
{
    TemporaryFolder folder;
    auto spy = std::make_shared<SpyFileLayer>();
    TvkVMTempFile file(spy, false);
    file.Create(MakeSwapFileName(SwapFolder(folder)), 4096);
    std::vector<char> buffer(512);
    // Set after Create, so that creation cannot use up the failures meant for the two transfers
    // below.
    spy->failingReads = 1;
    spy->failingWrites = 1;
    const wxString name = file.GetFileName();
    EXPECT_TRUE(ThrownMessage([&] { file.Read(0, 512, buffer.data()); })
                    .StartsWith("ReadFile failed.\n\nFile name: " + name + "\nError: "));
    EXPECT_TRUE(ThrownMessage([&] { file.Write(0, 512, buffer.data()); })
                    .StartsWith("WriteFile failed.\n\nFile name: " + name + "\nError: "));
}

TEST(SwapFile, CreationInAMissingFolderFailsAndTheObjectStaysUsable)
{
    TemporaryFolder folder;
    TvkVMTempFile file(std::make_shared<SpyFileLayer>(), false);
    const wxString missing = folder.Path("missing/") + "BQ1_2_3.tmp";
    EXPECT_TRUE(ThrownMessage([&] { file.Create(missing, 4096); })
                    .StartsWith("Failed to create a temporary file. Please make sure that the destination folder is "
                                "writable.\n\nFile name: " +
                                missing + "\nError: "));
    EXPECT_FALSE(file.IsCreated());
    EXPECT_EQ(file.GetFileSize(), 0);
    // The failed attempt must leave no state behind that would make this second Create throw.
    file.Create(MakeSwapFileName(SwapFolder(folder)), 4096);
    EXPECT_TRUE(file.IsCreated());
    EXPECT_TRUE(ThrownMessage([&] { file.Create(MakeSwapFileName(SwapFolder(folder)), 4096); }).Contains("!m_Created"));
}

// A folder name that is not UTF-8 reaches the system byte for byte: the swap file lands in
// it, and the system services measure that folder rather than failing on its name.
TEST(SwapFile, FolderWhoseNameIsNotUtf8)
{
    TemporaryFolder base;
    // The byte 0xFE never occurs in valid UTF-8, so a conversion through UTF-8 text could not
    // carry this name.
    const std::string folder = base.Native("swap-\xfe");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const wxString swapFolder = PathFromNative(folder) + "/";

    TvkVMTempFile file(std::make_shared<TvkVMFileLayer>(), false);
    file.Create(swapFolder + "BQ1_2_3.tmp", 4096);
    EXPECT_TRUE(file.IsCreated());

    const TvkVMServices services = TvkVMServices::System();
    EXPECT_GT(services.folderFreeBytes(swapFolder), 0);
    EXPECT_GT(services.volumeSectorSize(swapFolder), 0);
}

// Writes a pattern through the file and reads it back into a second aligned buffer.
void ExpectRoundTrip(TvkVMTempFile& file, std::int32_t unit)
{
    auto* out = static_cast<std::uint8_t*>(AlignedMalloc(2 * unit, unit));
    auto* in = static_cast<std::uint8_t*>(AlignedMalloc(2 * unit, unit));
    for (std::int32_t i = 0; i < 2 * unit; ++i)
        out[i] = static_cast<std::uint8_t>(i * 13 + 5);
    file.Write(unit, 2 * unit, out);
    file.Read(unit, 2 * unit, in);
    EXPECT_EQ(std::memcmp(out, in, 2 * unit), 0);
    AlignedFree(out);
    AlignedFree(in);
}

TEST(SwapFile, UnbufferedRoundTrip)
{
    std::vector<std::string> candidates;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        candidates.push_back(tmp);
    candidates.insert(candidates.end(), {"/tmp", "/var/tmp", ORVEX_TEST_BINARY_DIR});
    for (const std::string& base : candidates)
    {
        const std::string folder = base + "/";
        // Uses at least 4096 bytes: a block size of 512 gives 4096, while 65536 stays as it is.
        const std::int32_t unit = std::max(platform::FileSystemBlockSize(folder), 4096);
        TvkVMTempFile file(std::make_shared<TvkVMFileLayer>(), true);
        // A folder is passed over when Create throws or when the file fell back to cached access.
        // The first one that takes O_DIRECT settles the test.
        if (!ThrownMessage([&] { file.Create(MakeSwapFileName(wxString::FromUTF8(folder)), 4 * unit); }).empty() ||
            !file.IsUnbuffered())
            continue;
        EXPECT_NE(fcntl(file.GetDescriptor(), F_GETFL) & O_DIRECT, 0);
        ExpectRoundTrip(file, unit);
        return;
    }
    GTEST_SKIP() << "no test folder accepts O_DIRECT files";
}

TEST(SwapFile, RefusedCacheBypassFallsBackToDroppingWrittenPages)
{
    TemporaryFolder folder;
    auto spy = std::make_shared<SpyFileLayer>();
    spy->refuseDirect = true;
    TvkVMTempFile file(spy, true);
    file.Create(MakeSwapFileName(SwapFolder(folder)), 4 * 4096);
    EXPECT_FALSE(file.IsUnbuffered());
    EXPECT_EQ(fcntl(file.GetDescriptor(), F_GETFL) & O_DIRECT, 0);
    ExpectRoundTrip(file, 4096);
    // The round trip writes once, 8192 bytes at offset 4096, and exactly that range is dropped.
    // The read adds no entry.
    EXPECT_EQ(spy->DroppedRanges(), (std::vector<SpyFileLayer::Call>{{4096, 8192}}));
}

TEST(SwapFile, CachedFilesKeepTheirPages)
{
    TemporaryFolder folder;
    auto spy = std::make_shared<SpyFileLayer>();
    TvkVMTempFile file(spy, false);
    file.Create(MakeSwapFileName(SwapFolder(folder)), 4 * 4096);
    ExpectRoundTrip(file, 4096);
    EXPECT_TRUE(spy->DroppedRanges().empty());
}

TEST(SwapFileName, CarriesTheFolderRandomNumberProcessAndThread)
{
    platform::SetRandomStart(99);
    // The folder has no trailing slash here, so the name must gain one. It need not exist, as only
    // a name is built.
    const wxString name = MakeSwapFileName("/some/folder");
    const wxString expectedStart = "/some/folder/BQ";
    ASSERT_TRUE(name.StartsWith(expectedStart)) << Utf8(name);
    // The remainder keeps each number to six digits at most: a process 1234567 appears as 234567.
    const wxString expectedEnd =
        wxString::Format("_%lu_%lu.tmp", static_cast<unsigned long>(getpid() % 1000000),
                         static_cast<unsigned long>(gettid() % 1000000));
    EXPECT_TRUE(name.EndsWith(expectedEnd)) << Utf8(name);
    long random = -1;
    EXPECT_TRUE(name.Mid(expectedStart.length()).BeforeFirst('_').ToLong(&random));
    EXPECT_GE(random, 0);
    EXPECT_LT(random, 1000000);
}
}
