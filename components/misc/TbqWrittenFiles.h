// The files one run wrote, each with the identity it had when written, for the run to take
// them back when it ends early.
#pragma once

#include "TbqFileSystem.h"

#include <wx/string.h>

#include <cstddef>
#include <vector>

class TbqWrittenFiles
{
public:
    void Add(const wxString& path, const TbqFileIdentity& identity);
    // In the order written.
    const std::vector<wxString>& GetPaths() const { return m_Paths; }
    std::size_t GetCount() const { return m_Paths.size(); }
    // Deletes the files from the first'th on and forgets them. A file goes only while its name
    // still holds it: one another program put in its place meanwhile stays.
    void TakeBack(std::size_t first = 0);
    // Forgets every file; the files stay.
    void Clear();

private:
    std::vector<wxString> m_Paths;
    std::vector<TbqFileIdentity> m_Identities;
};
