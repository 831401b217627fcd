// Swap files: private files of fixed size, read and written at 64-bit offsets by any thread.
#pragma once

#include "TbqThreadSafeString.h"
#include "TvkVMServices.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <mutex>

// One descriptor of a swap file. Transfers are positioned (pread, pwrite), so they share no
// file position and any number of threads may use the descriptor at once.
class TvkVMFileHandle
{
public:
    explicit TvkVMFileHandle(std::shared_ptr<TvkVMFileLayer> layer);
    TvkVMFileHandle(const TvkVMFileHandle&) = delete;
    TvkVMFileHandle& operator=(const TvkVMFileHandle&) = delete;
    ~TvkVMFileHandle();

    // Takes over an open descriptor. dropCacheAfterWrites asks the kernel to forget written
    // pages, for files that wanted to bypass the cache but could not.
    void Adopt(int descriptor, const wxString& fileName, bool dropCacheAfterWrites);
    // Transfers of count bytes; 0 or fewer do nothing.
    void Read(std::int64_t offset, std::int32_t count, void* buffer);
    void Write(std::int64_t offset, std::int32_t count, const void* buffer);
    void Close();
    int GetDescriptor() const { return m_Handle; }

private:
    std::shared_ptr<TvkVMFileLayer> m_Layer;
    int m_Handle = -1;
    TbqThreadSafeString m_FileName;
    bool m_Created = false;
    bool m_DropCacheAfterWrites = false;
};

// A swap file has no name while it is in use: it is created nameless (O_TMPFILE) or, where
// the file system refuses that, exclusively under a fresh name that is removed at once. So
// it vanishes with its descriptor, also when the process is killed, and nobody else can
// open it. The creation name stays for messages.
class TvkVMTempFile
{
public:
    // unbuffered: bypass the system cache (O_DIRECT) where the file system allows it.
    TvkVMTempFile(std::shared_ptr<TvkVMFileLayer> layer, bool unbuffered);
    TvkVMTempFile(const TvkVMTempFile&) = delete;
    TvkVMTempFile& operator=(const TvkVMTempFile&) = delete;
    ~TvkVMTempFile();

    // Creates the file in the folder of path and claims size bytes of disk for it. A failure
    // throws and leaves no file and the object unchanged.
    void Create(const wxString& path, std::int64_t size);
    void Read(std::int64_t offset, std::int32_t count, void* buffer);
    void Write(std::int64_t offset, std::int32_t count, const void* buffer);
    void Close();

    std::int64_t GetFileSize() const { return m_FileSize; }
    bool IsCreated() const { return m_Created; }
    wxString GetFileName() const { return m_FileName.Get(); }
    // Whether transfers bypass the system cache.
    bool IsUnbuffered() const { return m_Unbuffered; }
    int GetDescriptor() const { return m_Handle.GetDescriptor(); }

private:
    struct OpenedFile
    {
        int descriptor;
        wxString name;
        bool unbuffered;
    };

    OpenedFile OpenSwapFileHandle(const wxString& path);
    // Opens with O_DIRECT when wanted, and again without it where the file system refuses it.
    template <class Open>
    int OpenWithCacheFallback(Open open, bool& unbuffered);
    OpenedFile CreateNamedAndRemoveName(const wxString& path, bool unbuffered);
    void SetSwapFileSize(const OpenedFile& file, std::int64_t size);

    std::int64_t m_FileSize = 0;
    bool m_Created = false;
    TbqThreadSafeString m_FileName;
    TvkVMFileHandle m_Handle;
    std::recursive_mutex m_FileLock;
    std::shared_ptr<TvkVMFileLayer> m_Layer;
    bool m_WantUnbuffered;
    bool m_Unbuffered = false;
};

// folder + "BQ" + "<random>_<process id>_<thread id>.tmp", each number below 1,000,000. Only
// a name: uniqueness comes from the exclusive creation, which asks for another on a clash.
wxString MakeSwapFileName(const wxString& folder);
