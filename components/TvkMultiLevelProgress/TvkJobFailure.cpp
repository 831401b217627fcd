// How a failed job is described: cancelled, or failed with the text the user sees.
#include "TvkJobFailure.h"

#include "TbqLocalText.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <new>
#include <stdexcept>

bool DescribeKnownFailure(std::exception_ptr failure, const wxString& outOfMemoryText, TvkJobOutcome& outcome)
{
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const TvkAbort&)
    {
        outcome.aborted = true;
    }
    catch (const TvkException& e)
    {
        outcome.error = e.GetMessage();
    }
    catch (const std::bad_alloc&)
    {
        outcome.error = outOfMemoryText;
    }
    catch (const std::exception& e)
    {
        outcome.error = LocalTextToString(e.what());
    }
    catch (...)
    {
        return false;
    }
    return true;
}

TvkJobOutcome DescribeJobFailure(std::exception_ptr failure)
{
    TvkJobOutcome outcome;
    const bool known = DescribeKnownFailure(failure, TranslateText(wxString::FromUTF8("内存溢出")), outcome);
    if (!known || (!outcome.aborted && outcome.error.empty()))
        outcome.error = TranslateText(wxString::FromUTF8("一个未知错误"));
    return outcome;
}
