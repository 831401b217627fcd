// The recent-file list of the data unit, kept in the user's options.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TorxProjectFiles.h"

#include <algorithm>

namespace
{
// Keeps the recent project paths in memory, newest first, and mirrors them to the configuration as
// numbered entries plus a size entry. Loading replaces the list in memory, while adding a path
// edits it and saves only when something changed; both then notify the callbacks. Batch mode reads
// and writes under its own key, so the two lists never mix.
constexpr std::size_t kMaxRecentFiles = 10;
const char kRecentListSizeSuffix[] = "尺寸";
} // namespace

wxString TorxDataUnit::GetRecentListKey() const
{
    return m_BatchMode ? "BatchStitcherMRUList" : "MRUList";
}

void TorxDataUnit::LoadRecentLists()
{
    const wxString key = GetRecentListKey();
    // The stored size bounds the loop: 25 reads entries 0 to 9, and zero or a negative number
    // leaves the list empty.
    const int stored = m_Config->GetValue(key + wxString::FromUTF8(kRecentListSizeSuffix)).AsInt();
    const int count = std::min(stored, static_cast<int>(kMaxRecentFiles));
    m_RecentFiles.clear();
    for (int i = 0; i < count; ++i)
    {
        const wxString path = m_Config->GetValue(key + wxString::Format("%d", i)).ToString();
        if (!path.empty())
            m_RecentFiles.push_back(path);
    }
    m_RecentFilesCallbacks.Notify(0);
}

void TorxDataUnit::SaveRecentList()
{
    const wxString key = GetRecentListKey();
    for (std::size_t i = 0; i < m_RecentFiles.size(); ++i)
        m_Config->SetValue(key + wxString::Format("%zu", i), TbqVariant(m_RecentFiles[i]));
    m_Config->SetValue(key + wxString::FromUTF8(kRecentListSizeSuffix),
                       TbqVariant(static_cast<int>(m_RecentFiles.size())));
}

void TorxDataUnit::AddToRecentList(const wxString& path)
{
    const wxString normal = NormalizeProjectPath(path);
    const auto namesFile = [&](const wxString& entry) { return NormalizeProjectPath(entry) == normal; };
    bool changed = false;
    // The head is left for the insertion below: a project opened again changes nothing.
    for (std::size_t i = m_RecentFiles.size(); i-- > 1;)
    {
        // Walking from the back keeps the remaining indices valid after an erase. Adding C to A,
        // B, C erases index 2 here, and the insertion below gives C, A, B.
        if (namesFile(m_RecentFiles[i]))
        {
            m_RecentFiles.erase(m_RecentFiles.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    if (m_RecentFiles.empty() || !namesFile(m_RecentFiles.front()))
    {
        m_RecentFiles.insert(m_RecentFiles.begin(), path);
        changed = true;
    }
    if (m_RecentFiles.size() > kMaxRecentFiles)
    {
        m_RecentFiles.resize(kMaxRecentFiles);
        changed = true;
    }
    if (!changed)
        return;
    SaveRecentList();
    m_RecentFilesCallbacks.Notify(0);
}
