// How a failed job is described: cancelled, or failed with the text the user sees.
#include "TvkJobFailure.h"

#include "TbqLocalText.h"
#include "TbqTextEncoding.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <new>
#include <stdexcept>
#include <string>

namespace
{
// Libraries word their messages in UTF-8 or in the legacy code page ("local" text); bytes that
// are neither still show, each stray one as U+FFFD, rather than leaving the message empty.
wxString DecodeStandardText(const char* text)
{
    const std::string bytes(text);
    const wxString decoded(bytes.c_str(), LocalTextConversion());
    return decoded.empty() && !bytes.empty() ? LocalTextToString(bytes) : decoded;
}
}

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
        outcome.error = DecodeStandardText(e.what());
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
