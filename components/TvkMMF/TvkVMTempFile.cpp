// Swap files: private files of fixed size, read and written at 64-bit offsets by any thread.
#include "TvkVMTempFile.h"

#include "PosixThreads.h"
#include "SwapFiles.h"
#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TbqRandom.h"
#include "TvkException.h"
#include "TvkTranslation.h"
#include "TvkVMAssert.h"

#include <wx/utils.h>

#include <cerrno>

namespace
{
// A fresh name after a clash, at most this many times per creation.
constexpr int kNameTries = 100;

wxString ErrorText(int error)
{
    errno = error;
    return GetLastErrorText();
}

[[noreturn]] void ThrowCreationFailure(const wxString& path, int error)
{
    throw TvkException(wxString::Format(
        TranslateText("Failed to create a temporary file. Please make sure that the destination folder is "
                      "writable.\n\nFile name: %s\nError: %s"),
        path, ErrorText(error)));
}
}

TvkVMFileHandle::TvkVMFileHandle(std::shared_ptr<TvkVMFileLayer> layer) : m_Layer(std::move(layer)) {}

TvkVMFileHandle::~TvkVMFileHandle()
{
    Close();
}

// From here on the handle owns the descriptor and closes it in Close or at destruction. It holds
// one at a time, so Close must come before a second Adopt.
void TvkVMFileHandle::Adopt(int descriptor, const wxString& fileName, bool dropCacheAfterWrites)
{
    TVK_VM_ASSERT(!m_Created);
    m_Handle = descriptor;
    m_FileName.Set(fileName);
    m_DropCacheAfterWrites = dropCacheAfterWrites;
    m_Created = true;
}

void TvkVMFileHandle::Read(std::int64_t offset, std::int32_t count, void* buffer)
{
    // Comes before the assertion, so an empty transfer is accepted even on a closed handle.
    if (count <= 0)
        return;
    TVK_VM_ASSERT(m_Created);
    const TvkVMFileLayer::Transfer transfer = m_Layer->Read(m_Handle, buffer, count, offset);
    if (transfer.done == count)
        return;
    // Only an error with no byte moved is shown with its system text. A short transfer falls
    // through to the EOF message whatever its error: 4096 of 65536 bytes with error 5 reports the
    // unexpected end.
    if (transfer.done == 0 && transfer.error != 0)
        throw TvkException(wxString::Format(TranslateText("ReadFile failed.\n\nFile name: %s\nError: %s"),
                                            m_FileName.Get(), ErrorText(transfer.error)));
    throw TvkException(
        wxString::Format(TranslateText("Unexpected EOF in ReadFile for file: %s"), m_FileName.Get()));
}

void TvkVMFileHandle::Write(std::int64_t offset, std::int32_t count, const void* buffer)
{
    if (count <= 0)
        return;
    TVK_VM_ASSERT(m_Created);
    const TvkVMFileLayer::Transfer transfer = m_Layer->Write(m_Handle, buffer, count, offset);
    if (transfer.done == count)
    {
        if (m_DropCacheAfterWrites)
            m_Layer->DropCache(m_Handle, offset, count);
        return;
    }
    if (transfer.done == 0 && transfer.error != 0)
        throw TvkException(wxString::Format(TranslateText("WriteFile failed.\n\nFile name: %s\nError: %s"),
                                            m_FileName.Get(), ErrorText(transfer.error)));
    throw TvkException(
        wxString::Format(TranslateText("Could not WriteFile %d bytes to file: %s"), count, m_FileName.Get()));
}

// Can be called repeatedly: m_Created guards the descriptor, so the destructor does nothing after
// an explicit Close. The file name stays set.
void TvkVMFileHandle::Close()
{
    if (!m_Created)
        return;
    m_Layer->Close(m_Handle);
    m_Handle = -1;
    m_Created = false;
}

// m_Handle is declared before m_Layer and so is initialised first; it copies the pointer before
// the move empties the parameter.
TvkVMTempFile::TvkVMTempFile(std::shared_ptr<TvkVMFileLayer> layer, bool unbuffered)
    : m_Handle(layer), m_Layer(std::move(layer)), m_WantUnbuffered(unbuffered)
{
}

TvkVMTempFile::~TvkVMTempFile()
{
    // Taking the lock in Close can throw, and an exception leaving a destructor would end the
    // process.
    try
    {
        Close();
    }
    catch (...)
    {
    }
}

void TvkVMTempFile::Create(const wxString& path, std::int64_t size)
{
    TVK_VM_ASSERT(!m_Created);
    TVK_VM_ASSERT(size > 0);
    std::scoped_lock lock(m_FileLock);
    // Opening and sizing come before any member is changed, so a throw from either leaves the
    // object as it was.
    const OpenedFile file = OpenSwapFileHandle(path);
    SetSwapFileSize(file, size);
    m_FileName.Set(file.name);
    m_FileSize = size;
    m_Unbuffered = file.unbuffered;
    // The cache is dropped after writes only if bypassing was wanted and the open fell back to
    // cached transfers. A direct file has no need of it, and a file meant to be cached keeps its
    // pages.
    m_Handle.Adopt(file.descriptor, file.name, m_WantUnbuffered && !file.unbuffered);
    m_Created = true;
}

// unbuffered is an output: it tells the mode of the descriptor returned. The second open's result
// goes back as it is, error included.
template <class Open>
int TvkVMTempFile::OpenWithCacheFallback(Open open, bool& unbuffered)
{
    unbuffered = m_WantUnbuffered;
    const int descriptor = open(unbuffered);
    // EINVAL with O_DIRECT: the file system (tmpfs on older kernels) cannot bypass its cache.
    if (descriptor != -EINVAL || !unbuffered)
        return descriptor;
    unbuffered = false;
    return open(false);
}

TvkVMTempFile::OpenedFile TvkVMTempFile::OpenSwapFileHandle(const wxString& path)
{
    const std::string folder = NativePath(ExtractFilePath(path));
    bool unbuffered = false;
    const int descriptor = OpenWithCacheFallback(
        [&](bool direct) { return m_Layer->OpenNameless(folder, direct); }, unbuffered);
    if (descriptor >= 0)
        return {descriptor, path, unbuffered};
    if (!platform::NamelessFilesRefused(-descriptor))
        ThrowCreationFailure(path, -descriptor);
    return CreateNamedAndRemoveName(path, unbuffered);
}

// The first attempt uses the name given, later ones a fresh name in the same folder. A clash is
// the only error that leads to another name.
TvkVMTempFile::OpenedFile TvkVMTempFile::CreateNamedAndRemoveName(const wxString& path, bool unbuffered)
{
    const wxString folder = ExtractFilePath(path);
    wxString name = path;
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameTries; ++attempt)
    {
        if (attempt > 0)
            name = MakeSwapFileName(folder);
        const std::string native = NativePath(name);
        const int descriptor = OpenWithCacheFallback(
            [&](bool direct) { return m_Layer->CreateExclusive(native, direct); }, unbuffered);
        if (descriptor == -EEXIST)
            continue;
        if (descriptor < 0)
            ThrowCreationFailure(name, -descriptor);
        // On POSIX systems an open descriptor keeps an unlinked file alive, so the name can go at
        // once while the data stays usable.
        error = -m_Layer->RemoveName(native);
        if (error != 0)
        {
            m_Layer->Close(descriptor);
            ThrowCreationFailure(name, error);
        }
        return {descriptor, name, unbuffered};
    }
    ThrowCreationFailure(name, error);
}

// Until Adopt no object owns the descriptor, so this must close it itself before it throws.
void TvkVMTempFile::SetSwapFileSize(const OpenedFile& file, std::int64_t size)
{
    const int error = m_Layer->Allocate(file.descriptor, size);
    if (error == 0)
        return;
    // The file has no name any more: closing it removes it.
    m_Layer->Close(file.descriptor);
    throw TvkException(wxString::Format(
        TranslateText("Failed to write to a temporary file.\n\nFile name: %s\nIntended file size: %d bytes\nError: %s"),
        file.name, static_cast<std::int32_t>(size), ErrorText(error)));
}

// Takes no file lock, so transfers run side by side; the caller must see to it that Close does not
// run during one.
void TvkVMTempFile::Read(std::int64_t offset, std::int32_t count, void* buffer)
{
    TVK_VM_ASSERT(m_Created || count <= 0);
    m_Handle.Read(offset, count, buffer);
}

void TvkVMTempFile::Write(std::int64_t offset, std::int32_t count, const void* buffer)
{
    TVK_VM_ASSERT(m_Created || count <= 0);
    m_Handle.Write(offset, count, buffer);
}

// Resets the state that Create asserts on, so the object can create another file afterwards.
void TvkVMTempFile::Close()
{
    std::scoped_lock lock(m_FileLock);
    m_Handle.Close();
    m_Created = false;
    m_FileSize = 0;
}

wxString MakeSwapFileName(const wxString& folder)
{
    // Process 1234567 and thread 89 with the random number 42 give BQ42_234567_89.tmp in the
    // folder.
    const unsigned long processId = wxGetProcessId() % 1000000;
    const unsigned long threadId = platform::CurrentThreadId() % 1000000;
    return wxString::Format("%sBQ%d_%lu_%lu.tmp", IncludeTrailingBackslash(folder), RandomInt(1000000), processId,
                            threadId);
}
