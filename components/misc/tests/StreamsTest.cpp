// Streams with 64-bit positions: files, memory, the read buffer, decoders and copies.
#include "ThrownMessage.h"
#include "FileTestSupport.h"
#include "Tvk64BitFileStream.h"
#include "Tvk64BitFilterStream.h"
#include "Tvk64BitInputStreamBuffer.h"
#include "Tvk64BitMemoryStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <fstream>
#include <numeric>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Byte i is (start + i) * 7 + 3 modulo 256, so Bytes(3) is 3, 10, 17. Because 7 is odd, the values
// repeat only after 256 bytes, and data shifted by a few positions does not compare equal. A start
// of 11 begins the pattern at 80.
std::vector<std::uint8_t> Bytes(int count, int start = 0)
{
    std::vector<std::uint8_t> bytes(count);
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((start + i) * 7 + 3);
    return bytes;
}

// Writing moves the position to the end, so the stream is rewound for its reader. Seek's second
// argument chooses what the offset counts from: 0 the beginning, 1 the current position, 2 the
// end.
void FillMemory(Tvk64BitMemoryStream& stream, const std::vector<std::uint8_t>& bytes)
{
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    stream.Seek(0, 0);
}

// Base class: every operation a subclass lacks throws its own text.
struct UnsupportedCase
{
    // Also becomes part of the generated test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    void (*call)(Tvk64BitStream&);
    const char* message;
};

const UnsupportedCase kUnsupported[] = {
    {"SetSize", [](Tvk64BitStream& s) { s.SetSize(1); }, "SetSize: 虚拟函数调用"},
    {"Read", [](Tvk64BitStream& s) { char c; s.Read(&c, 1); }, "Read: 虚拟函数调用"},
    {"Write", [](Tvk64BitStream& s) { s.Write("x", 1); }, "Write: 虚拟函数调用"},
    {"Seek", [](Tvk64BitStream& s) { s.Seek(0, 0); }, "Seek: 虚拟函数调用"},
};

class UnsupportedTest : public testing::TestWithParam<UnsupportedCase>
{
};

TEST_P(UnsupportedTest, ThrowsOperationText)
{
    // The base class can be created directly: its operations are ordinary virtual functions that
    // throw, not pure ones.
    Tvk64BitStream stream;
    EXPECT_EQ(MessageOf([&] { GetParam().call(stream); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Stream, UnsupportedTest, testing::ValuesIn(kUnsupported),
                         [](const auto& info) { return std::string(info.param.name); });

// What a stream must allow once its mode opened it.
enum class Allows
{
    Nothing,         // the open fails
    Reading,         // reads the file, refuses writing
    ReadingWriting,  // reads and writes the file in place
    CreatingEmpty,   // a new, empty file
};

// Opening files: mode checks, the texts of failures and what an open stream allows.
struct OpenCase
{
    const char* name;
    // The low digit selects the access: 1 reads, 2 writes, 3 does both, and 4 creates or empties
    // the file.
    int mode;
    bool fileExists;
    const char* messagePrefix;  // null: opens
    // When set, the path and the system's error text follow the prefix; otherwise the prefix is
    // the entire message.
    bool withSystemText;
    Allows allows;
};

// The three missing-file cases show that the failure text follows the access asked for. The
// refused modes run with the file present, so their error can come only from the mode.
const OpenCase kOpenCases[] = {
    {"missing_read", 0x31, false, "未能读取文件: ", true, Allows::Nothing},
    {"missing_write", 0x02, false, "未能写入文件: ", true, Allows::Nothing},
    {"missing_read_write", 0x03, false, "未能读取/写入文件: ", true, Allows::Nothing},
    {"mode_00", 0x00, true, "非法方式", false, Allows::Nothing},
    {"mode_05", 0x05, true, "非法方式", false, Allows::Nothing},
    {"mode_51", 0x51, true, "非法方式", false, Allows::Nothing},
    {"mode_01_is_valid", 0x01, true, nullptr, false, Allows::Reading},
    {"mode_31", 0x31, true, nullptr, false, Allows::Reading},
    {"mode_43", 0x43, true, nullptr, false, Allows::ReadingWriting},
    {"create_missing", 4, false, nullptr, false, Allows::CreatingEmpty},
};

// Makes one read from the current position and cuts the string to the count returned. Sixteen
// bytes are more than the three these files hold, so extra content would show up.
std::string ReadAll(Tvk64BitStream& stream)
{
    std::string bytes(16, '\0');
    bytes.resize(stream.Read(bytes.data(), static_cast<int>(bytes.size())));
    return bytes;
}

// Uses the open stream as its mode allows; the file on disk holds what it must afterwards.
void ExpectAllowed(Allows allows, const std::string& path, int mode)
{
    // Stays empty for CreatingEmpty, which is just what that file must hold.
    std::string onDisk;
    {
        // The inner scope closes the stream before the file is read back from disk.
        Tvk64BitFileStream stream(wxString::FromUTF8(path), mode);
        switch (allows)
        {
        case Allows::Nothing:
            // Reached when a table row expects the open to succeed but names nothing to check
            // afterwards.
            ADD_FAILURE() << "a mode that opens must say what the stream allows";
            return;
        case Allows::Reading:
            EXPECT_EQ(ReadAll(stream), "abc");
            // A result of 0 from rfind with position 0 means the message begins with this text;
            // what the system adds after it is left open here.
            EXPECT_EQ(MessageOf([&] { stream.Write("x", 1); }).rfind("未能写入文件: " + path + ": ", 0), 0u);
            onDisk = "abc";
            break;
        case Allows::ReadingWriting:
            EXPECT_EQ(ReadAll(stream), "abc");
            stream.Seek(1, 0);
            // Overwrites in place: "abc" becomes "aXY" with its length unchanged.
            EXPECT_EQ(stream.Write("XY", 2), 2);
            stream.Seek(0, 0);
            EXPECT_EQ(ReadAll(stream), "aXY");
            onDisk = "aXY";
            break;
        case Allows::CreatingEmpty:
            EXPECT_EQ(stream.GetSize(), 0);
            break;
        }
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(ReadBytes(path), onDisk);
}

class FileOpenTest : public testing::TestWithParam<OpenCase>
{
};

TEST_P(FileOpenTest, OpensOrThrowsItsText)
{
    const OpenCase& c = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.Native("a.bin");
    if (c.fileExists)
        WriteBytes(path, "abc");
    // A null prefix marks the modes that must open; the remaining cases must throw.
    if (!c.messagePrefix)
    {
        ExpectAllowed(c.allows, path, c.mode);
        return;
    }
    std::string expected = c.messagePrefix;
    // The number at the end is the system's error code in hexadecimal, here 2 for a missing file.
    if (c.withSystemText)
        expected += path + ": No such file or directory 0x2";
    EXPECT_EQ(MessageOf([&] { Tvk64BitFileStream(wxString::FromUTF8(path), c.mode); }), expected);
}

INSTANTIATE_TEST_SUITE_P(FileStream, FileOpenTest, testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO, perhaps put in an image's place after its check, would hold the open until a writer
// came; a folder would open and fail at its first read.
TEST(FileStream, ReadingTakesOnlyARegularFile)
{
    TemporaryFolder folder;
    const std::string fifo = folder.Native("shot.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The open runs on a thread of its own, so that the test can stop waiting for it after ten
    // seconds.
    auto opening = std::async(std::launch::async, [&] { return MessageOf([&] { Tvk64BitFileStream(wxString::FromUTF8(fifo), 1); }); });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    {
        // A writer lets the waiting open return, so the test fails instead of hanging.
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // The task uses local variables by reference, so it must end before FAIL returns from the
        // test. The writer's descriptor is closed only after that, since the waiting open needs
        // it.
        opening.wait();
        close(writer);
        FAIL() << "the open waited for a writer";
    }
    EXPECT_EQ(opening.get(), "未能读取文件: " + fifo + ": Invalid argument 0x16");
    // The system lets a folder be opened for reading, so the refusal has to come from the stream's
    // own check while it is being constructed.
    EXPECT_EQ(MessageOf([&] { Tvk64BitFileStream(wxString::FromUTF8(folder.Native()), 1); }),
              "未能读取文件: " + folder.Native() + ": Is a directory 0x15");
}

// A program holding a lease on the file (a file server's, say) is asked to let go when we open
// it; a reader that does not wait must not take that for a failure.
TEST(FileStream, ReadingWaitsForALeaseToBeLetGo)
{
    TemporaryFolder folder;
    const std::string path = folder.Native("shot.jpg");
    WriteBytes(path, "shot");
    // Through this pipe the child reports that its lease is in place; opening the file earlier
    // would prove nothing.
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t holder = fork();
    if (holder == 0)
    {
        // The break request (SIGIO, left at its default) ends the holder, which lets go.
        const int fd = open(path.c_str(), O_RDONLY);
        // A write lease conflicts with an open by any other process. It is granted only while
        // nobody else has the file open, so the parent must not open the file before the answer
        // arrives.
        const char answer = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1)
            _exit(1);
        // The child has to stay alive with the descriptor open, because its end would drop the
        // lease. The loop covers a pause that returns.
        for (;;)
            pause();
    }
    // Without closing the parent's own write end, the read below would never see the end of the
    // pipe if the child died without answering.
    close(ready[1]);
    char answer = 'n';
    const bool told = read(ready[0], &answer, 1) == 1;
    close(ready[0]);
    if (!told || answer != 'y')
    {
        // Here the child may still be pausing, so it is killed and reaped before the test is
        // skipped.
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "the system grants no lease here";
    }
    std::string text(4, '\0');
    const std::string message = MessageOf([&] {
        // This open triggers the break request. An open with O_NONBLOCK would fail with
        // EWOULDBLOCK while the lease is still being given up, so the stream has to wait or try
        // again.
        Tvk64BitFileStream stream(wxString::FromUTF8(path), 1);
        text.resize(static_cast<std::size_t>(stream.Read(text.data(), 4)));
    });
    // Normally the holder has already been ended by SIGIO. Until waitpid collects it, its process
    // id cannot pass to another process, so the signal reaches no stranger; if it is still
    // running, this ends it.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(message, "");
    EXPECT_EQ(text, "shot");
}

TEST(FileStream, CreateEmptiesAnExistingFile)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("a"), "old contents");
    {
        Tvk64BitFileStream stream(folder.Path("a"), 4);
        // Emptying happens on opening, before anything is written. The new text is shorter than
        // the old, so leftover bytes would show in the file.
        EXPECT_EQ(stream.GetSize(), 0);
        stream.Write("new", 3);
    }
    EXPECT_EQ(ReadBytes(folder.Native("a")), "new");
}

struct SetSizeCase
{
    std::int64_t newSize;
    std::int64_t expectedPosition;
};

class FileSetSizeTest : public testing::TestWithParam<SetSizeCase>
{
};

TEST_P(FileSetSizeTest, KeepsPositionOnlyBelowNewSize)
{
    TemporaryFolder folder;
    Tvk64BitFileStream stream(folder.Path("a"), 4);
    const std::vector<std::uint8_t> bytes = Bytes(150);
    stream.Write(bytes.data(), 150);
    stream.Seek(100, 0);
    stream.SetSize(GetParam().newSize);
    // A seek by 0 from the current position reports the position without moving. From 100, a new
    // size of 50 pulls it back to 50, while 200 and exactly 100 leave it alone.
    EXPECT_EQ(stream.Seek(0, 1), GetParam().expectedPosition);
    EXPECT_EQ(stream.GetSize(), GetParam().newSize);
}

INSTANTIATE_TEST_SUITE_P(FileStream, FileSetSizeTest,
                         testing::Values(SetSizeCase{50, 50}, SetSizeCase{200, 100}, SetSizeCase{100, 100}));

TEST(FileStream, ReadsWhatWasWrittenAndStopsShortAtTheEnd)
{
    TemporaryFolder folder;
    Tvk64BitFileStream stream(folder.Path("a"), 4);
    const std::vector<std::uint8_t> bytes = Bytes(1000);
    EXPECT_EQ(stream.Write(bytes.data(), 1000), 1000);
    // Ten bytes before the end of 1000 is position 990, so the read for 20 gets 10. A short read
    // at the end is a normal result, not an error, and leaves the position at the end.
    EXPECT_EQ(stream.Seek(-10, 2), 990);
    std::uint8_t back[20] = {};
    EXPECT_EQ(stream.Read(back, 20), 10);
    EXPECT_TRUE(std::equal(back, back + 10, bytes.begin() + 990));
    EXPECT_EQ(stream.Seek(0, 1), 1000);
}

TEST(FileStream, SixteenBytesAcrossFiveGibibytesOfSparseFileReadBack)
{
    TemporaryFolder folder;
    // The 16 bytes lie half before and half after the 5 GiB mark. Cut to 32 bits, the position
    // would land near 1 GiB and the size check below would fail. The gap is never written, so the
    // file needs hardly any disk space where sparse files are supported.
    const std::int64_t offset = (std::int64_t{5} << 30) - 8;
    const std::vector<std::uint8_t> bytes = Bytes(16, 11);
    {
        Tvk64BitFileStream stream(folder.Path("sparse"), 4);
        EXPECT_EQ(stream.Seek(offset, 0), offset);
        EXPECT_EQ(stream.Write(bytes.data(), 16), 16);
    }
    Tvk64BitFileStream stream(folder.Path("sparse"), 0x31);
    EXPECT_EQ(stream.GetSize(), offset + 16);
    // Starts four bytes early, so the read takes the end of the gap, which must be zeros, and then
    // the written bytes.
    stream.Seek(offset - 4, 0);
    std::uint8_t back[20];
    ASSERT_EQ(stream.Read(back, 20), 20);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 4), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(back + 4, back + 20), bytes);
}

// The user knows the file, not the system call: each failure names the file and what could
// not be done with it, the system's text following on the same line.
TEST(FileStream, SystemFailuresNameTheFileInOneLine)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("a"), "abc");
    const std::string a = folder.Native("a");
    // The failures below come from asking a stream for what its mode does not allow, or from
    // negative values, so they occur without damaging the file.
    Tvk64BitFileStream writeOnly(folder.Path("a"), 0x02);
    char c;
    EXPECT_EQ(MessageOf([&] { writeOnly.Read(&c, 1); }), "未能读取文件: " + a + ": Bad file descriptor 0x9");
    // A seek neither reads nor writes, so its message follows the stream's mode: a writing stream
    // reports a failed write, and the reading stream further down a failed read.
    EXPECT_EQ(MessageOf([&] { writeOnly.Seek(-1, 0); }), "未能写入文件: " + a + ": Invalid argument 0x16");
    EXPECT_EQ(MessageOf([&] { writeOnly.SetSize(-1); }), "未能写入文件: " + a + ": Invalid argument 0x16");
    Tvk64BitFileStream readOnly(folder.Path("a"), 0x31);
    EXPECT_EQ(MessageOf([&] { readOnly.Write("x", 1); }), "未能写入文件: " + a + ": Bad file descriptor 0x9");
    // Changing the size always counts as writing, even on a stream opened for reading; the system
    // answers with "Invalid argument" rather than "Bad file descriptor".
    EXPECT_EQ(MessageOf([&] { readOnly.SetSize(1); }), "未能写入文件: " + a + ": Invalid argument 0x16");
    EXPECT_EQ(MessageOf([&] { readOnly.Seek(-1, 0); }), "未能读取文件: " + a + ": Invalid argument 0x16");
}

// A temporary copy is the user's file as far as any message goes: they never saw its name.
TEST(FileStream, AnExclusiveCopyNamesTheFileItStandsFor)
{
    TemporaryFolder folder;
    const std::string target = folder.Native("no/out.jpg");
    // The first argument is the file to create, the second the name shown in messages. The folder
    // is missing, so creation fails, and the text must carry the second name.
    EXPECT_EQ(MessageOf([&] {
                  Tvk64BitFileStream::CreateExclusive(folder.Path("no/.~1.tmp"), wxString::FromUTF8(target));
              }),
              "未能写入文件: " + target + ": No such file or directory 0x2");
    // The shown name stays with the open stream, so later failures use it as well.
    auto stream = Tvk64BitFileStream::CreateExclusive(folder.Path(".~2.tmp"), folder.Path("out.jpg"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(MessageOf([&] { stream->Seek(-1, 0); }), "未能写入文件: " + folder.Native("out.jpg") + ": Invalid argument 0x16");
}

TEST(FileStream, ExclusiveCreationMakesPrivateFileAndNeverReusesAName)
{
    TemporaryFolder folder;
    auto stream = Tvk64BitFileStream::CreateExclusive(folder.Path("t"));
    ASSERT_TRUE(stream);
    struct stat info;
    ASSERT_EQ(stat(folder.Native("t").c_str(), &info), 0);
    // Only the owner may read or write the new file, so nobody else sees its contents while they
    // are being written.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A name already taken gives an empty result, not an exception, so a caller can simply try
    // another name.
    EXPECT_FALSE(Tvk64BitFileStream::CreateExclusive(folder.Path("t")));
}

TEST(FileStream, ExclusiveCreationNeverFollowsAPlantedLink)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("victim"), "keep");
    ASSERT_EQ(symlink(folder.Native("victim").c_str(), folder.Native("link").c_str()), 0);
    // The dangling link matters because an ordinary create would follow it and make the file it
    // points to.
    ASSERT_EQ(symlink(folder.Native("nowhere").c_str(), folder.Native("dangling").c_str()), 0);
    EXPECT_FALSE(Tvk64BitFileStream::CreateExclusive(folder.Path("link")));
    EXPECT_FALSE(Tvk64BitFileStream::CreateExclusive(folder.Path("dangling")));
    // The link's target keeps its contents, and no file appears where the dangling link points.
    EXPECT_EQ(ReadBytes(folder.Native("victim")), "keep");
    EXPECT_FALSE(std::filesystem::exists(folder.Native("nowhere")));
}

TEST(FileStream, ExclusiveCreationInMissingFolderThrows)
{
    TemporaryFolder folder;
    const std::string path = folder.Native("no/t");
    // Unlike a taken name, a missing folder throws, since no other name in it would work. Without
    // a second argument the message shows the path itself.
    EXPECT_EQ(MessageOf([&] { Tvk64BitFileStream::CreateExclusive(wxString::FromUTF8(path)); }),
              "未能写入文件: " + path + ": No such file or directory 0x2");
}

TEST(FileStream, CommitReplaceMovesTheNewVersionIntoPlace)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("target"), "old");
    WriteBytes(folder.Native("temp"), "new");
    // The old target is replaced in one call, and the temporary name is gone afterwards.
    Tvk64BitFileStream::CommitReplace(folder.Path("temp"), folder.Path("target"));
    EXPECT_EQ(ReadBytes(folder.Native("target")), "new");
    EXPECT_FALSE(std::filesystem::exists(folder.Native("temp")));

    const std::string missing = folder.Native("gone/target");
    WriteBytes(folder.Native("temp2"), "x");
    // This message has a prefix of its own and puts the path on a new line. After the failure the
    // temporary file still holds the new data, so removing it is left to the caller.
    EXPECT_EQ(MessageOf([&] { Tvk64BitFileStream::CommitReplace(folder.Path("temp2"), wxString::FromUTF8(missing)); }),
              "未能写入到文件:\n" + missing + ": No such file or directory 0x2");
    EXPECT_EQ(ReadBytes(folder.Native("temp2")), "x");
}

// Memory stream: blocks appear on first write; unwritten bytes read as zeros.
TEST(MemoryStream, SeekPastEndGrowsWithZeros)
{
    Tvk64BitMemoryStream stream;
    // Seeking alone raises the size to 10, with the position at the new end, so the read that
    // follows has nothing to return.
    EXPECT_EQ(stream.Seek(10, 0), 10);
    EXPECT_EQ(stream.GetSize(), 10);
    char rest[5];
    EXPECT_EQ(stream.Read(rest, 5), 0);
    stream.Seek(0, 0);
    // Filled with ones, so the zeros counted below must have been put there by Read.
    char zeros[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(stream.Read(zeros, 10), 10);
    EXPECT_EQ(std::count(zeros, zeros + 10, 0), 10);
    // Reading unwritten bytes must not create blocks either.
    EXPECT_EQ(stream.GetAllocatedBlockCount(), 0u);
}

TEST(MemoryStream, BlocksFollowWrittenAndKeptSize)
{
    Tvk64BitMemoryStream stream;
    // One byte more than 65536, so a second block is needed for the last byte, and cutting that
    // byte off gives the block back.
    const std::vector<std::uint8_t> bytes = Bytes(65537);
    EXPECT_EQ(stream.Write(bytes.data(), 65537), 65537);
    EXPECT_EQ(stream.GetAllocatedBlockCount(), 2u);
    stream.SetSize(65536);
    EXPECT_EQ(stream.GetAllocatedBlockCount(), 1u);
    // The position now lies one past the size. A file stream behaves differently: there, shrinking
    // pulls the position back to the new end.
    EXPECT_EQ(stream.Seek(0, 1), 65537) << "SetSize keeps the position";
}

TEST(MemoryStream, FarSeekAllocatesNothing)
{
    Tvk64BitMemoryStream stream;
    // One tebibyte could hardly be held in memory, so size and position must be plain numbers,
    // independent of the blocks.
    const std::int64_t far = std::int64_t{1} << 40;
    EXPECT_EQ(stream.Seek(far, 0), far);
    EXPECT_EQ(stream.GetSize(), far);
    stream.Seek(-4, 2);
    // Starts with every bit set, so a Read that left the buffer alone could not pass for zeros.
    std::uint32_t word = 0xFFFFFFFF;
    EXPECT_EQ(stream.Read(&word, 4), 4);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(stream.GetAllocatedBlockCount(), 0u);
}

TEST(MemoryStream, ShrinkingThenGrowingReadsZeros)
{
    Tvk64BitMemoryStream stream;
    FillMemory(stream, Bytes(100, 1));
    // The first block survives the cut and may still hold the old bytes from position 10 on; they
    // have to be cleared, or growing again would bring them back.
    stream.SetSize(10);
    stream.SetSize(100);
    std::vector<std::uint8_t> back(100);
    EXPECT_EQ(stream.Read(back.data(), 100), 100);
    EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + 10), Bytes(10, 1));
    EXPECT_EQ(std::count(back.begin() + 10, back.end(), 0), 90);
}

TEST(MemoryStream, NegativeValuesCountAsZeroAndOverflowThrows)
{
    Tvk64BitMemoryStream stream;
    FillMemory(stream, Bytes(20));
    // Position 0 minus 100 stops at 0 and does not throw.
    EXPECT_EQ(stream.Seek(-100, 1), 0);
    char c;
    EXPECT_EQ(stream.Read(&c, -5), 0);
    EXPECT_EQ(stream.Write(&c, -5), 0);
    stream.SetSize(-3);
    EXPECT_EQ(stream.GetSize(), 0);
    // At the largest 64-bit position, one step forward or a write of two bytes cannot be
    // represented, and both must throw before the sum wraps round.
    stream.Seek(std::numeric_limits<std::int64_t>::max(), 0);
    EXPECT_EQ(MessageOf([&] { stream.Seek(1, 1); }), "内存溢出");
    EXPECT_EQ(MessageOf([&] { stream.Write("ab", 2); }), "内存溢出");
}

// A memory stream that records what its readers asked of it.
class SpySource : public Tvk64BitMemoryStream
{
public:
    int Read(void* buffer, int count) override
    {
        // Records the count asked for, not the count delivered.
        reads.push_back(count);
        return Tvk64BitMemoryStream::Read(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, int origin) override
    {
        // A seek by 0 from the current position only asks where the stream is, so it does not
        // count as a move.
        if (!(offset == 0 && origin == 1))
            ++seeks;
        return Tvk64BitMemoryStream::Seek(offset, origin);
    }

    std::vector<int> reads;
    int seeks = 0;
};

TEST(InputStreamBuffer, SmallReadsComeFromTheBuffer)
{
    SpySource source;
    const std::vector<std::uint8_t> bytes = Bytes(20000);
    FillMemory(source, bytes);
    // FillMemory's rewind also passes through the overridden Seek, so the count is cleared here.
    source.seeks = 0;
    Tvk64BitInputStreamBuffer buffer(source);
    std::vector<std::uint8_t> back(4095);
    // One byte less than the 4096-byte buffer: the source is asked for a full buffer once, and the
    // request is served from it.
    EXPECT_EQ(buffer.Read(back.data(), 4095), 4095);
    EXPECT_EQ(source.reads, std::vector<int>{4096});
    EXPECT_EQ(back, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4095));
}

TEST(InputStreamBuffer, LargeReadAtFreshPositionGoesToTheSource)
{
    SpySource source;
    const std::vector<std::uint8_t> bytes = Bytes(20000);
    FillMemory(source, bytes);
    Tvk64BitInputStreamBuffer buffer(source);
    std::vector<std::uint8_t> back(5000);
    // The request is larger than the buffer and nothing is buffered yet, so it goes to the source
    // as a single read instead of passing through in pieces of 4096.
    EXPECT_EQ(buffer.Read(back.data(), 5000), 5000);
    EXPECT_EQ(source.reads, std::vector<int>{5000});
    EXPECT_EQ(back, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 5000));
}

TEST(InputStreamBuffer, SeekBackIntoRangeReadsFromMemory)
{
    SpySource source;
    const std::vector<std::uint8_t> bytes = Bytes(20000);
    FillMemory(source, bytes);
    source.seeks = 0;
    Tvk64BitInputStreamBuffer buffer(source);
    std::uint8_t back[100];
    buffer.Seek(1000, 0);
    buffer.Read(back, 100);
    // Taken once the buffer has been filled from position 1000, so any later difference is due to
    // the second seek and read.
    const std::size_t readsBefore = source.reads.size();
    const int seeksBefore = source.seeks;
    // Bytes 1010 to 1109 lie inside the buffered range, so the source must be neither moved nor
    // read.
    EXPECT_EQ(buffer.Seek(1010, 0), 1010);
    EXPECT_EQ(buffer.Read(back, 100), 100);
    EXPECT_EQ(source.reads.size(), readsBefore);
    EXPECT_EQ(source.seeks, seeksBefore);
    EXPECT_TRUE(std::equal(back, back + 100, bytes.begin() + 1010));
}

TEST(InputStreamBuffer, SeeksFromEndClampAtZeroAndResyncFollowsTheSource)
{
    SpySource source;
    FillMemory(source, Bytes(300));
    Tvk64BitInputStreamBuffer buffer(source);
    EXPECT_EQ(buffer.Seek(-10, 2), 290);
    // 290 minus 1000 would be negative and becomes 0.
    EXPECT_EQ(buffer.Seek(-1000, 1), 0);
    std::uint8_t b;
    // This read fills the buffer from position 0. The source is then moved without the buffer
    // knowing, and Resync has to drop those bytes and take over position 200.
    buffer.Read(&b, 1);
    source.Seek(200, 0);
    buffer.Resync();
    EXPECT_EQ(buffer.Seek(0, 1), 200);
    EXPECT_EQ(buffer.Read(&b, 1), 1);
    // Byte 200 of the pattern is 123, while a stale buffer would deliver its second byte, 10.
    EXPECT_EQ(b, Bytes(300)[200]);
    EXPECT_EQ(buffer.Read(&b, 0), 0);
}

// A decoder that repeats every source byte three times, delivering whole triples.
class TriplingDecoder : public Tvk64BitFilterStream
{
public:
    using Tvk64BitFilterStream::Tvk64BitFilterStream;
    std::vector<int> wants;

protected:
    // Leaves the decoded bytes in m_Decoded and returns how many are valid; 0 means the data has
    // ended. It rounds up to whole triples, so a request for 4 reads 2 source bytes and yields 6,
    // and the base class must keep the surplus for the next read.
    int FillBuffer(int wanted) override
    {
        wants.push_back(wanted);
        const int sourceBytes = (wanted + 2) / 3;
        m_Decoded.Resize(sourceBytes * 3);
        std::vector<std::uint8_t> in(sourceBytes);
        const int got = Source().Read(in.data(), sourceBytes);
        for (int i = 0; i < got * 3; ++i)
            m_Decoded[i] = in[i / 3];
        // At the end of the source this is less than the size set above, so the return value and
        // not the array's size tells how much may be used.
        return got * 3;
    }
};

TEST(FilterStream, ReadsAcrossDecodedPiecesUntilTheDataEnds)
{
    Tvk64BitMemoryStream source;
    FillMemory(source, {1, 2, 3, 4});
    TriplingDecoder decoder(source);
    std::uint8_t out[20] = {};
    EXPECT_EQ(decoder.Read(out, 4), 4);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{1, 1, 1, 2}));
    EXPECT_EQ(decoder.Read(out, 20), 8) << "two bytes left over, then the rest";
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), (std::vector<std::uint8_t>{2, 2, 3, 3, 3, 4, 4, 4}));
    // The first read asks for 4, gets 6 and keeps 2. The second uses those 2 and asks for 18, but
    // only two source bytes are left, which give 6. It asks for the missing 12, gets 0 and stops
    // with 8 in total.
    EXPECT_EQ(decoder.wants, (std::vector<int>{4, 18, 12}));
    EXPECT_EQ(decoder.Read(out, 0), 0);
}

TEST(FilterStream, ResetDropsDecodedBytes)
{
    Tvk64BitMemoryStream source;
    FillMemory(source, {1, 2});
    TriplingDecoder decoder(source);
    std::uint8_t out[3];
    // Decodes the triple 1, 1, 1 and delivers one byte of it, so two stay behind for Reset to
    // drop.
    decoder.Read(out, 1);
    decoder.Reset();
    source.Seek(1, 0);
    EXPECT_EQ(decoder.Read(out, 3), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 3), (std::vector<std::uint8_t>{2, 2, 2}));
    // A filter cannot seek and gives the base class's text; to change the place, a caller moves
    // the source and calls Reset, as above.
    EXPECT_EQ(MessageOf([&] { decoder.Seek(0, 0); }), "Seek: 虚拟函数调用");
}

// Copies between streams.
TEST(StreamCopy, ZeroCountCopiesWholeSourceFromItsBeginning)
{
    Tvk64BitMemoryStream source;
    const std::vector<std::uint8_t> bytes = Bytes(150000);
    FillMemory(source, bytes);
    // A count of 0 must rewind the source first; copying from here would give only 80000 bytes.
    // The data also spans three memory blocks.
    source.Seek(70000, 0);
    Tvk64BitMemoryStream target;
    EXPECT_EQ(target.CopyFrom(source, 0), 150000);
    std::vector<std::uint8_t> back(150000);
    target.Seek(0, 0);
    EXPECT_EQ(target.Read(back.data(), 150000), 150000);
    EXPECT_EQ(back, bytes);
}

TEST(StreamCopy, CopyAllRestoresSourcePositionAndGetSizeKeepsIt)
{
    Tvk64BitMemoryStream source;
    FillMemory(source, Bytes(1000));
    source.Seek(123, 0);
    // Asking for the size must leave the position at 123, even if it is found by seeking to the
    // end.
    EXPECT_EQ(source.GetSize(), 1000);
    EXPECT_EQ(source.Seek(0, 1), 123);
    Tvk64BitMemoryStream target;
    EXPECT_EQ(target.CopyAllFrom(source), 1000);
    // CopyAllFrom puts the source back where it was, so a caller may go on reading from there.
    EXPECT_EQ(source.Seek(0, 1), 123);
    EXPECT_EQ(target.GetSize(), 1000);
}

TEST(StreamCopy, ShortReadOrWriteThrows)
{
    Tvk64BitMemoryStream source;
    FillMemory(source, Bytes(10));
    Tvk64BitMemoryStream target;
    // A non-zero count is a demand for exactly that many bytes, so 11 from a source of 10 throws
    // instead of returning a short count.
    EXPECT_EQ(MessageOf([&] { target.CopyFrom(source, 11); }), "CopyFrom: 流读取失败!");
    // The failed copy has moved the source, so it is rewound; otherwise the next copy could fail
    // on reading before it ever reached Write.
    source.Seek(0, 0);
    Tvk64BitStream readOnlyTarget;
    EXPECT_EQ(MessageOf([&] { readOnlyTarget.CopyFrom(source, 5); }), "Write: 虚拟函数调用");
    Tvk64BitMemoryStream empty;
    // With a count of 0, an empty source is no failure: there is simply nothing to copy.
    EXPECT_EQ(target.CopyFrom(empty, 0), 0);
}

}
