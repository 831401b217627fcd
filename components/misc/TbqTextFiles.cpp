// Whole text files: read with a size cap, written atomically beside the target.
#include "TbqTextFiles.h"

#include "PosixFileIo.h"
#include "TbqFileSystem.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/log.h>
#include <wx/strconv.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Like the two throwers below, it reports the path as the caller gave it, not the native form.
// Being noreturn, they let callers go on without a return after a failed check.
[[noreturn]] void ThrowCannotRead(const wxString& path)
{
    throw TvkException(wxString::Format(wxString::FromUTF8("未能打开文件 %s 对于读取"), path));
}

[[noreturn]] void ThrowCannotWrite(const wxString& path)
{
    throw TvkException(wxString::Format(wxString::FromUTF8("不能打开文件 %s 写入"), path));
}

[[noreturn]] void ThrowInvalidFormat(const wxString& path)
{
    throw TvkException(TranslateText(wxString::FromUTF8("无效的文件格式")) + ": " + path);
}

// Sole owner of a descriptor; any negative value means that none is held.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_Fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    int Get() const { return m_Fd; }
    bool IsOpen() const { return m_Fd >= 0; }
    void Reset(int fd)
    {
        Close();
        m_Fd = fd;
    }
    // The number is forgotten before close, so a later call or the destructor cannot close a
    // descriptor that has since been given out again. With nothing open the result is true.
    bool Close()
    {
        const int fd = m_Fd;
        m_Fd = -1;
        return fd < 0 || close(fd) == 0;
    }

private:
    int m_Fd;
};

// Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process with the temporary
// file still on disk. Blocked, the write fails with EFBIG instead; the pending signal is
// taken away before the thread's mask is restored.
class FileSizeSignalBlock
{
public:
    FileSizeSignalBlock()
    {
        sigemptyset(&m_Signal);
        sigaddset(&m_Signal, SIGXFSZ);
        // Changes the mask of the calling thread only, so construction, writing and destruction
        // must happen on one thread.
        pthread_sigmask(SIG_BLOCK, &m_Signal, &m_Previous);
        m_WasBlocked = sigismember(&m_Previous, SIGXFSZ) == 1;
    }
    FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
    FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;
    ~FileSizeSignalBlock()
    {
        // If the signal was blocked beforehand, the mask needs no restoring, and a pending signal
        // is left to whoever blocked it.
        if (m_WasBlocked)
            return;
        // A zero timeout makes sigtimedwait poll: it removes a pending signal and returns at once
        // when none is left.
        const timespec noWait{};
        while (sigtimedwait(&m_Signal, nullptr, &noWait) == SIGXFSZ)
        {
        }
        pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr);
    }

private:
    sigset_t m_Signal;
    sigset_t m_Previous;
    bool m_WasBlocked = false;
};

// write may accept fewer bytes than asked, so the rest is offered again. An interrupted call is
// repeated; a result of zero counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0)
    {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

std::string RandomSuffix()
{
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    // sizeof counts the closing NUL: 62 characters make 63 bytes, so the highest index is 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof kCharacters - 2);
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix += kCharacters[pick(source)];
    return suffix;
}

// A new file beside the target, created exclusively. Its short name fits wherever the
// target's name does, however long that is. It takes the target's permissions
// when the target exists, else those the process's umask leaves of 0666.
class TemporaryFile
{
public:
    // A new file (not replacing) takes what the umask leaves of 0666.
    explicit TemporaryFile(const std::string& target, bool replacing = true) : m_Fd(-1)
    {
        struct stat existing{};
        replacing = replacing && stat(target.c_str(), &existing) == 0;
        // The mask drops the file type and keeps the permission, set-id and sticky bits.
        const mode_t mode = replacing ? (existing.st_mode & 07777) : 0666;
        for (int attempt = 0; attempt < 100 && !m_Fd.IsOpen(); ++attempt)
        {
            m_Name = platform::FolderOf(target) + "/.~" + RandomSuffix() + ".tmp";
            // O_EXCL makes the open fail on an existing name, even a symbolic link, instead of
            // writing through it. Reset has nothing to close at this point, so errno still comes
            // from open in the test below.
            m_Fd.Reset(open(m_Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            // Only a name collision is worth another suffix; other errors would most likely recur.
            if (!m_Fd.IsOpen() && errno != EEXIST)
                break;
        }
        // open applies the umask to mode, so the target's permissions need a second step: 0664
        // under a umask of 022 would otherwise become 0644.
        if (m_Fd.IsOpen() && replacing)
            fchmod(m_Fd.Get(), mode);
    }
    ~TemporaryFile()
    {
        m_Fd.Close();
        if (!m_Committed && !m_Name.empty())
            unlink(m_Name.c_str());
    }

    bool IsOpen() const { return m_Fd.IsOpen(); }

    bool WriteAndReplace(const std::string& bytes, const std::string& target)
    {
        // Write also closes the file, so its content is complete and close errors are known before
        // the target is touched.
        if (!Write(bytes))
            return false;
        try
        {
            platform::CommitReplace(m_Name, target);
        }
        catch (const std::system_error&)
        {
            return false;
        }
        m_Committed = true;
        return true;
    }

    bool Write(const std::string& bytes)
    {
        struct stat written{};
        // The identity is read while the descriptor is still open, since Close follows at once.
        if (!WriteAll(m_Fd.Get(), bytes.data(), bytes.size()) || fstat(m_Fd.Get(), &written) != 0)
            return false;
        m_Identity = {static_cast<std::uint64_t>(written.st_dev), static_cast<std::uint64_t>(written.st_ino)};
        // The result of closing counts, because some file systems report a failed write only then.
        return m_Fd.Close();
    }

    // After Write: the file's identity, which a commit's rename or link keeps.
    const TbqFileIdentity& GetIdentity() const { return m_Identity; }

    // After Write: false when a file of that name exists; throws std::system_error on failure.
    bool CommitNew(const std::string& target)
    {
        m_Committed = platform::CommitNoReplace(m_Name, target);
        return m_Committed;
    }

private:
    FileDescriptor m_Fd;
    std::string m_Name;
    TbqFileIdentity m_Identity;
    bool m_Committed = false;
};

// Measures first, then fills a buffer of exactly that size; a different count in the second pass
// is a failure. The explicit length keeps a terminating NUL out of the bytes.
bool Encode(const wxString& text, const wxMBConv& conversion, std::string& bytes)
{
    bytes.clear();
    if (text.empty())
        return true;
    const size_t count = conversion.FromWChar(nullptr, 0, text.wc_str(), text.length());
    if (count == wxCONV_FAILED)
        return false;
    bytes.resize(count);
    return conversion.FromWChar(bytes.data(), count, text.wc_str(), text.length()) == count;
}
}

std::string ReadTextFileBytes(const wxString& path)
{
    // Without O_NONBLOCK the open of a FIFO would wait for a writer that may never come.
    FileDescriptor file(open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info{};
    // fstat examines the opened file itself, so the checks hold for the file that is read even if
    // the path is changed meanwhile. A directory counts as unreadable; pipes, devices and
    // oversized files count as invalid format.
    if (!file.IsOpen() || fstat(file.Get(), &info) != 0 || S_ISDIR(info.st_mode))
        ThrowCannotRead(path);
    if (!S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kMaxTextFileBytes))
        ThrowInvalidFormat(path);

    // The size is only a hint: the file may change while it is read, so read to its end.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[65536];
    for (;;)
    {
        const ssize_t count = read(file.Get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ThrowCannotRead(path);
        if (count == 0)
            break;
        // Checked again for each chunk, because the file may have grown since fstat.
        if (bytes.size() + static_cast<size_t>(count) > kMaxTextFileBytes)
            ThrowInvalidFormat(path);
        bytes.append(chunk, static_cast<size_t>(count));
    }
    // The text ends at the first zero byte: "ab", a zero and "cd" give "ab".
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    return bytes;
}

wxString DecodeTextBytes(const char* bytes, std::size_t count, const wxMBConv& conversion, const wxString& path)
{
    // Empty input is settled here, without asking the conversion.
    if (count == 0)
        return wxString();
    const size_t length = conversion.ToWChar(nullptr, 0, bytes, count);
    if (length == wxCONV_FAILED)
        ThrowInvalidFormat(path);
    wxWCharBuffer text(length);
    if (conversion.ToWChar(text.data(), length, bytes, count) != length)
        ThrowInvalidFormat(path);
    return wxString(text.data(), length);
}

wxString ReadTextFile(const wxString& path, const wxMBConv& conversion)
{
    wxLogNull noLibraryErrors;
    const std::string bytes = ReadTextFileBytes(path);
    return DecodeTextBytes(bytes.data(), bytes.size(), conversion, path);
}

void WriteTextFile(const wxString& text, const wxString& path, const wxMBConv& conversion)
{
    wxLogNull noLibraryErrors;
    std::string bytes;
    // Encoding comes before any file operation, so text that cannot be converted leaves the target
    // as it was.
    if (!Encode(text, conversion, bytes))
        ThrowCannotWrite(path);

    const std::string native = NativePath(path);
    if (native.empty())
        ThrowCannotWrite(path);
    const std::string target = ResolvedTarget(native);
    // The rename would replace a file that this user may not write: its protection holds.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        ThrowCannotWrite(path);
    // Declared before the temporary file and therefore destroyed after it, so the signal stays
    // blocked until the file has been closed.
    FileSizeSignalBlock fileSizeSignal;
    TemporaryFile temporary(target);
    if (!temporary.IsOpen() || !temporary.WriteAndReplace(bytes, target))
        ThrowCannotWrite(path);
}

// Writes the content once to a temporary file beside the first name, then offers it the names for
// 0, 1, 2 and so on. CommitNew itself refuses a taken name, so there is no gap between checking a
// name and claiming it.
wxString WriteNewTextFile(const wxString& text, const std::function<wxString(int)>& name, const wxMBConv& conversion,
                          TbqFileIdentity* written)
{
    wxLogNull noLibraryErrors;
    const wxString first = name(0);
    std::string bytes;
    const std::string native = NativePath(first);
    if (!Encode(text, conversion, bytes) || native.empty())
        ThrowCannotWrite(first);
    FileSizeSignalBlock fileSizeSignal;
    TemporaryFile temporary(native, false);
    if (!temporary.IsOpen() || !temporary.Write(bytes))
        ThrowCannotWrite(first);
    try
    {
        // If the names for 0 and 1 exist, the file ends up under name(2), which is returned.
        for (int number = 0; number < INT_MAX; ++number)
        {
            const wxString candidate = number == 0 ? first : name(number);
            const std::string target = NativePath(candidate);
            if (target.empty())
                ThrowCannotWrite(candidate);
            if (!temporary.CommitNew(target))
                continue;
            // Taken from the descriptor during Write, so it describes the file written here even
            // if another file has since taken its name.
            if (written)
                *written = temporary.GetIdentity();
            return candidate;
        }
    }
    catch (const std::system_error&)
    {
    }
    // Reached when CommitNew threw or the numbers ran out; the message gives the first name,
    // whichever candidate was being tried.
    ThrowCannotWrite(first);
}

wxString FormatTextLineFailure(const wxString& path, int line, const wxString& message)
{
    const wxString where = wxString::Format(TranslateText(wxString::FromUTF8("第 %d 行")), line);
    return (path.empty() ? where : path + wxString::FromUTF8("，") + where) + ": " + message;
}
