// Showing a page of the help book: in this user's running help viewer, else in a new one.
#include "TorxShowHelpPage.h"

#include "TbqHelpViewerIpc.h"
#include "TbqProcessRunnerV2.h"
#include "TbqProgramInfo.h"
#include "TvkException.h"

#include <cstdint>
#include <exception>

namespace
{
// Handed over for any name that is no page of the book: the viewer only says that it cannot show
// it, and this one fits every request, where a name too long for one would go unanswered and the
// start would open a second viewer.
constexpr char kNoPageOfTheBook[] = "?";
}

bool HandHelpPageToRunningViewer(const wxString& page)
{
    std::int32_t answer = -1;
    const wxString handed = IsHelpPageName(page) ? page : wxString(kNoPageOfTheBook);
    return RequestHelpViewer(GetHelpViewerSocketPath(), handed, answer) && answer == 0;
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
