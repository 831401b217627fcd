// The help viewer's private service: the server through which other instances have a page of
// the help book shown, and their request.
#include "TbqHelpViewerIpc.h"

namespace
{
constexpr char kTopic[] = "openhtml";
// Longer than any name of the book.
constexpr std::size_t kMaxPageBytes = 255;

bool IsPageNameCharacter(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}
}

wxString GetHelpServiceName()
{
    return "orvex_help";
}

wxString GetHelpViewerSocketPath()
{
    return GetPrivateServiceSocketPath(GetHelpServiceName());
}

bool IsHelpPageName(const wxString& page)
{
    if (page.length() <= 4 || page.length() > kMaxPageBytes || !page.EndsWith(".htm") || page[0] == '-' ||
        page[0] == '.')
        return false;
    for (wxUniChar c : page)
        if (!IsPageNameCharacter(c))
            return false;
    return true;
}

orxHelpServer::orxHelpServer(std::function<void(const wxString& page)> showPage, int lockFd)
    : TbqPrivateServer(
          kTopic,
          [showPage = std::move(showPage)](const wxString& page)
          {
              showPage(page);
              return true;
          },
          kMaxPageBytes, lockFd)
{
}

bool RequestHelpViewer(const wxString& socketPath, const wxString& page, std::int32_t& answer)
{
    return RequestPrivateService(socketPath, kTopic, page, answer);
}
