// One proposed batch project: the ordered image files a generated project file will hold.
#include "TorxBatchBuilderProject.h"

#include "TorxProjectFile.h"
#include "TvkException.h"

#include <cstdint>

// Cuts a range out of a proposal's files, and filters out paths that a project file cannot hold.
void TorxBatchBuilderProject::Remove(int first, int count)
{
    // Added in 64 bits, so a huge count cannot overflow int and slip past the range check.
    const std::int64_t end = std::int64_t{first} + count;
    TVK_ASSERT(first >= 0 && count >= 0 && end <= Count());
    m_Files.erase(m_Files.begin() + first, m_Files.begin() + static_cast<int>(end));
}

void LeaveOutUnstorableImages(std::vector<wxString>& paths, wxString& refusals)
{
    std::erase_if(paths, [&refusals](const wxString& path) {
        try
        {
            CheckStorableImagePath(path);
            return false;
        }
        catch (const TvkException& refusal)
        {
            // The line break goes before the text, so refusals the caller already collected stay
            // on their own lines.
            refusals += (refusals.empty() ? "" : "\n") + refusal.GetMessage();
            return true;
        }
    });
}
