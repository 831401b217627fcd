/*
 * Passes web and mail addresses to one opener shared by the whole program, which callers can swap;
 * other schemes are refused before reaching it.
 */
#include "TbqWebPageOpener.h"

#include "TbqProcessRunnerV2.h"

#include <utility>

namespace
{
void OpenInViewer(const wxString& address)
{
    OpenWithViewer(wxString(), address);
}

TbqWebPageOpener& InstalledOpener()
{
    static TbqWebPageOpener opener = OpenInViewer;
    return opener;
}

bool IsWebAddress(const wxString& address)
{
    const wxString lower = address.Lower();
    return lower.StartsWith("http://") || lower.StartsWith("https://") || lower.StartsWith("mailto:");
}
}

TbqWebPageOpener SetWebPageOpener(TbqWebPageOpener opener)
{
    // An empty opener is never stored, so OpenWebPage can call the installed one without testing
    // it.
    return std::exchange(InstalledOpener(), opener ? std::move(opener) : TbqWebPageOpener(OpenInViewer));
}

bool OpenWebPage(const wxString& address)
{
    if (!IsWebAddress(address))
        return false;
    InstalledOpener()(address);
    return true;
}
