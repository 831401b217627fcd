// One proposed batch project: the ordered image files a generated project file will hold.
#pragma once

#include "TvkObservableArray.h"

#include <wx/string.h>

#include <vector>

class TorxBatchBuilderProject
{
public:
    TorxBatchBuilderProject() = default;

    void Append(const wxString& path) { m_Files.push_back(path); }
    int Count() const { return static_cast<int>(m_Files.size()); }
    const wxString& Get(int index) const { return m_Files.at(index); }
    // Removes count paths from first on; a range outside the list is an assertion failure.
    void Remove(int first, int count);
    void Assign(const std::vector<wxString>& files) { m_Files = files; }
    const std::vector<wxString>& Files() const { return m_Files; }

private:
    // Absolute paths, in the image order of the generated project.
    std::vector<wxString> m_Files;
};

using TorxBatchBuilderProjects = TvkObservableArray<TorxBatchBuilderProject>;

// Leaves out of paths every image whose name a project file could not hold
// (CheckStorableImagePath), which would make every generation fail, and appends the refusal
// naming it to refusals, one a line.
void LeaveOutUnstorableImages(std::vector<wxString>& paths, wxString& refusals);
