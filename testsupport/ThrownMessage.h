// The message of the TvkException that a call throws, for comparing with the system's texts.
// A call that throws none gives an empty message, so the same helper also says that a call
// succeeds.
#pragma once

#include "TvkException.h"

#include <wx/string.h>

#include <string>
#include <utility>

template <class Call>
wxString ThrownMessage(Call&& call)
{
    try
    {
        std::forward<Call>(call)();
    }
    catch (const TvkException& error)
    {
        return error.GetMessage();
    }
    return wxString();
}

// The same in UTF-8, for comparing with literal texts.
template <class Call>
std::string MessageOf(Call&& call)
{
    return ThrownMessage(std::forward<Call>(call)).utf8_string();
}
