// The hidden temporary files Seamweave writes its result into beside the output.
#include "TbqSeamweaveLeftovers.h"

#include "PosixFileIo.h"
#include "TbqFileSystem.h"

#include <filesystem>
#include <system_error>

namespace
{
// Seamweave saves into ".seamweave-" and six random characters with the output's extension,
// then renames it over the output; nothing else of that folder is ours to delete.
const std::string kTemporaryPrefix = ".seamweave-";
constexpr std::size_t kRandomCharacters = 6;

bool IsSeamweaveTemporary(const std::string& name, const std::string& extension)
{
    return name.size() == kTemporaryPrefix.size() + kRandomCharacters + extension.size() &&
           name.compare(0, kTemporaryPrefix.size(), kTemporaryPrefix) == 0 &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}
}

TbqSeamweaveLeftovers::TbqSeamweaveLeftovers(const wxString& outputFile)
    : m_Folder(outputFile.empty() ? std::string() : platform::FolderOf(NativePath(outputFile))),
      m_Extension(outputFile.empty() ? std::string() : std::filesystem::path(NativePath(outputFile)).extension().string()),
      m_Before(Present())
{
}

std::set<std::string> TbqSeamweaveLeftovers::Present() const
{
    std::set<std::string> names;
    if (m_Folder.empty())
        return names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(m_Folder, error), end; !error && entry != end;
         entry.increment(error))
    {
        const std::string name = entry->path().filename().string();
        if (IsSeamweaveTemporary(name, m_Extension))
            names.insert(name);
    }
    return names;
}

void TbqSeamweaveLeftovers::Remove() const noexcept
{
    try
    {
        for (const std::string& name : Present())
            if (m_Before.count(name) == 0)
            {
                std::error_code ignored;
                std::filesystem::remove(std::filesystem::path(m_Folder) / name, ignored);
            }
    }
    catch (const std::bad_alloc&)
    {
        // Clean-up on a failure path: the run's own failure is what gets reported.
    }
}
