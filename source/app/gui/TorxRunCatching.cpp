// Running a job or an event handler and describing how it ended.
#include "TorxRunCatching.h"

#include <exception>

TvkJobOutcome RunCatchingFailures(const std::function<void()>& call, const wxString& outOfMemoryText)
{
    TvkJobOutcome outcome;
    try
    {
        call();
    }
    catch (...)
    {
        if (!DescribeKnownFailure(std::current_exception(), outOfMemoryText, outcome))
            throw;
    }
    return outcome;
}

wxString OutOfMemoryText()
{
    return wxString::FromUTF8("不足够的内存去完成该操作。");
}
