// Running the outside AutoPano control-point generator on images of a project and merging the
// control points it finds into that project.
#pragma once

#include <wx/string.h>

#include <vector>

class TorxProject;
class TvkMultiLevelProgress;

class TorxAutoPanoRunner
{
public:
    // project receives the control points and is not owned; options are split into arguments
    // as a command line is.
    TorxAutoPanoRunner(TorxProject* project, const wxString& temporaryFolder, const wxString& application,
                       const wxString& options, const std::vector<int>& imageList, bool showConsole);

    // Runs AutoPano in a private folder made inside the temporary folder, which is gone again
    // on every path, and merges every result file. A result the project reader refuses leaves
    // the project as it was. progress may be null; cancelling kills AutoPano (TvkAbort).
    void Run(TvkMultiLevelProgress* progress);

private:
    // AutoPano's argument vector: images in the images folder by bare name (it runs there),
    // others by absolute path, the results going to the work folder.
    std::vector<wxString> BuildArguments() const;
    // Starts AutoPano in the images folder and waits for it; a failure throws its message.
    void RunProcess(TvkMultiLevelProgress* progress);
    // The control points of every result file, all read before any is merged.
    int MergeResults();

    wxString m_TemporaryFolder;
    wxString m_WorkFolder;
    wxString m_Application;
    wxString m_Options;
    wxString m_ImagesFolder;
    TorxProject* m_Project;
    std::vector<int> m_ImageList;
    bool m_ShowConsole;
};

// Adds each point of readProject whose images match images of project by file name without
// folder (in any letter case; the last of equal names wins) and neither of whose ends lies
// exactly on an end of a point project already has. Returns the number added.
int MergeAutoPanoControlPoints(TorxProject& project, TorxProject& readProject);
