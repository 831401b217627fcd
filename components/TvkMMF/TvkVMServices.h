// What the virtual-memory manager asks of the machine: memory, folders, clock, sleep and files.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The file calls of swap files. The system's form calls the POSIX layer; tests put a spy
// or failures in between. Descriptors and results are those of the POSIX layer: a
// descriptor or -errno from the opens, 0 or an error code from the others.
class TvkVMFileLayer
{
public:
    struct Transfer
    {
        std::int64_t done = 0;
        int error = 0; // errno of the call that stopped the transfer; 0 when a call moved nothing
    };

    virtual ~TvkVMFileLayer() = default;
    virtual int OpenNameless(const std::string& folder, bool direct);
    virtual int CreateExclusive(const std::string& path, bool direct);
    virtual int RemoveName(const std::string& path);
    virtual int Allocate(int descriptor, std::int64_t size);
    virtual Transfer Read(int descriptor, void* buffer, std::int64_t count, std::int64_t offset);
    virtual Transfer Write(int descriptor, const void* buffer, std::int64_t count, std::int64_t offset);
    virtual void DropCache(int descriptor, std::int64_t offset, std::int64_t count);
    virtual void Close(int descriptor);
};

// Every member is set by System(); a test replaces those it controls.
struct TvkVMServices
{
    std::function<std::uint64_t()> totalPhysicalMemory;
    std::function<std::uint64_t()> totalVirtualMemory;
    // Free bytes of a folder's file system, 0 when unknown.
    std::function<std::int64_t(const wxString& folder)> folderFreeBytes;
    // The sector size that unbuffered transfers in a folder align to.
    std::function<std::int32_t(const wxString& folder)> volumeSectorSize;
    // Milliseconds that never go backwards and are never 0 (0 marks chunks for eviction).
    std::function<std::int64_t()> nowMilliseconds;
    std::function<void(int milliseconds)> sleep;
    std::shared_ptr<TvkVMFileLayer> fileLayer;
    // The fall-back swap folder, with a trailing '/'.
    wxString defaultFolder;
    // Whether swap files use the system cache; unset = decided by the physical memory.
    std::optional<bool> largeMemory;

    static TvkVMServices System();
};
