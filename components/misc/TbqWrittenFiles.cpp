// The files one run wrote and their taking back.
#include "TbqWrittenFiles.h"

#include <algorithm>

// The two lists grow together: the same index in both means the same file.
void TbqWrittenFiles::Add(const wxString& path, const TbqFileIdentity& identity)
{
    m_Paths.push_back(path);
    m_Identities.push_back(identity);
}

void TbqWrittenFiles::TakeBack(std::size_t first)
{
    for (std::size_t i = first; i < m_Paths.size(); ++i)
        RemoveFileIfSame(m_Paths[i], m_Identities[i]);
    // The minimum keeps a first beyond the end from lengthening the list with empty paths.
    m_Paths.resize(std::min(first, m_Paths.size()));
    m_Identities.resize(m_Paths.size());
}

void TbqWrittenFiles::Clear()
{
    m_Paths.clear();
    m_Identities.clear();
}
