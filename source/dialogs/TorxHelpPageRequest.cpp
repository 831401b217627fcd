// The installed help viewer of the dialogs' help buttons.
#include "TorxHelpPageRequest.h"

#include <atomic>

namespace
{
std::atomic<TorxHelpPageFunction> g_HelpPage{nullptr};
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
