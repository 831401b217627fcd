// The hidden temporary files Seamweave writes its result into beside the output: a run
// ended by a kill, which no handler of the program sees, leaves its file there.
#pragma once

#include <wx/string.h>

#include <set>
#include <string>

class TbqSeamweaveLeftovers
{
public:
    // Notes the temporary files already beside outputFile: they belong to other runs. An empty
    // name (a run of another program) watches nothing.
    explicit TbqSeamweaveLeftovers(const wxString& outputFile);
    // Deletes those that appeared since; never throws.
    void Remove() const noexcept;

private:
    std::set<std::string> Present() const;

    std::string m_Folder;
    std::string m_Extension;
    std::set<std::string> m_Before;
};
