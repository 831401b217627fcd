// What the virtual-memory manager asks of the machine: memory, folders, clock, sleep and files.
#include "TvkVMServices.h"

#include "SwapFiles.h"
#include "TbqFileSystem.h"
#include "TbqSystemUtilities.h"

#include <chrono>
#include <thread>

namespace
{
// Passes on the byte count together with the error, so the caller of Read or Write can still see
// how far a failed transfer came.
TvkVMFileLayer::Transfer FromOutcome(const platform::TransferOutcome& outcome)
{
    return {static_cast<std::int64_t>(outcome.done), outcome.error};
}

// Readings serve for measuring intervals, as the lazy writer does by subtracting two of them: a
// steady clock never runs backwards when the system time is set, and the added 1 cancels out.
// Fractions are cut off before it is added, so 1,999 microseconds give 2 and a reading of zero
// gives 1.
std::int64_t SteadyMilliseconds()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count() + 1;
}
}

int TvkVMFileLayer::OpenNameless(const std::string& folder, bool direct)
{
    return platform::OpenNamelessFile(folder, direct);
}

int TvkVMFileLayer::CreateExclusive(const std::string& path, bool direct)
{
    return platform::CreateExclusiveFile(path, direct);
}

int TvkVMFileLayer::RemoveName(const std::string& path)
{
    return platform::RemoveFileName(path);
}

int TvkVMFileLayer::Allocate(int descriptor, std::int64_t size)
{
    return platform::AllocateFileSpace(descriptor, size);
}

TvkVMFileLayer::Transfer TvkVMFileLayer::Read(int descriptor, void* buffer, std::int64_t count, std::int64_t offset)
{
    return FromOutcome(platform::ReadFullyAt(descriptor, buffer, static_cast<std::size_t>(count), offset));
}

TvkVMFileLayer::Transfer TvkVMFileLayer::Write(int descriptor, const void* buffer, std::int64_t count,
                                               std::int64_t offset)
{
    return FromOutcome(platform::WriteFullyAt(descriptor, buffer, static_cast<std::size_t>(count), offset));
}

void TvkVMFileLayer::DropCache(int descriptor, std::int64_t offset, std::int64_t count)
{
    platform::DropCachedPages(descriptor, offset, count);
}

void TvkVMFileLayer::Close(int descriptor)
{
    platform::CloseDescriptor(descriptor);
}

// The functions are stored, not called, so memory, free space and block size are looked up each
// time they are asked for. The default folder, in contrast, is worked out once here and keeps that
// value.
TvkVMServices TvkVMServices::System()
{
    TvkVMServices services;
    services.totalPhysicalMemory = GetTotalPhysicalMemory;
    services.totalVirtualMemory = GetTotalVirtualMemory;
    // Folders arrive as wxString and the platform calls take native paths, so the conversion
    // happens inside each lambda.
    services.folderFreeBytes = [](const wxString& folder) { return platform::FreeDiskBytes(NativePath(folder)); };
    services.volumeSectorSize = [](const wxString& folder) { return platform::FileSystemBlockSize(NativePath(folder)); };
    services.nowMilliseconds = SteadyMilliseconds;
    // The pause may last longer than asked but not shorter, and zero or less does not wait.
    services.sleep = [](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); };
    services.fileLayer = std::make_shared<TvkVMFileLayer>();
    services.defaultFolder = PathFromNative(platform::TemporaryFolderPath());
    return services;
}
