// Showing a page of the help book: in this user's running help viewer, else in a new one.
#include "TorxShowHelpPage.h"

#include "TbqHelpViewerIpc.h"
#include "TbqProcessRunnerV2.h"
#include "TbqProgramInfo.h"
#include "TvkException.h"

#include <cstdint>
#include <exception>

bool HandHelpPageToRunningViewer(const wxString& page)
{
    std::int32_t answer = -1;
    return !page.empty() && RequestHelpViewer(GetHelpViewerSocketPath(), page, answer) && answer == 0;
}

int ShowHelpPage(const wxString& page)
{
    if (!IsHelpPageName(page))
        return -1;
    if (HandHelpPageToRunningViewer(page))
        return 0;
    const wxString program = GetProgramPath();
    if (program.empty())
        return -1;
    try
    {
        RunDetached({program, "-help", page});
        return 1;
    }
    catch (const TvkException&)
    {
        return -1;
    }
    catch (const std::exception&)
    {
        return -1;
    }
}
