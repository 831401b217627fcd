// The help viewer of the dialogs' help buttons: the program's help link unless a test put
// its own in place.
#include "TorxHelpPageRequest.h"

#include "TorxShowHelpPage.h"

#include <atomic>

namespace
{
void ShowInHelpViewer(const wxString& page)
{
    // A viewer that cannot start leaves the dialog as it was; the help link says nothing
    // more than that it failed.
    ::ShowHelpPage(page);
}

std::atomic<TorxHelpPageFunction> g_HelpPage{&ShowInHelpViewer};
}

TorxHelpPageFunction SetHelpPageFunction(TorxHelpPageFunction function)
{
    return g_HelpPage.exchange(function);
}

void RequestHelpPage(const wxString& page)
{
    if (TorxHelpPageFunction function = g_HelpPage.load())
        function(page);
}
