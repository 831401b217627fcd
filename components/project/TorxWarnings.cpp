// The warning question with OK and Cancel.
#include "TorxWarnings.h"

#include "TvkException.h"

#include <atomic>

namespace
{
std::atomic<TorxWarningFunction> installedQuestion{nullptr};
}

TorxWarningFunction SetWarningFunction(TorxWarningFunction function)
{
    return installedQuestion.exchange(function);
}

void WarnOkCancelOrAbort(const wxString& text)
{
    const TorxWarningFunction question = installedQuestion.load();
    // Nobody to confirm: the operation that needs a confirmation does not go on.
    if (!question || !question(text))
        throw TvkAbort();
}
