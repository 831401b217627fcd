// The UTF-8 message of the TvkException a call throws, for comparing with literal texts.
#pragma once

#include "FileTestSupport.h"

#include <string>

template <class Call>
std::string MessageOf(Call call)
{
    return ThrownMessage(call).utf8_string();
}
