// Showing a page of the help book: in this user's running help viewer, else in a new one.
#include "TorxShowHelpPage.h"

#include "TbqHelpViewerIpc.h"
#include "TbqProcessRunnerV2.h"
#include "TbqProgramInfo.h"
#include "TvkException.h"

#include <cstdint>
#include <exception>

int ShowHelpPage(const wxString& page)
{
    if (!IsHelpPageName(page))
        return -1;
    std::int32_t answer = -1;
    if (RequestHelpViewer(GetHelpViewerSocketPath(), page, answer) && answer != -1)
        return answer;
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
