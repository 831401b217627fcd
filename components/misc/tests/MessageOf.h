// The message of the TvkException a call throws, for tests of failure texts.
#pragma once

#include "TvkException.h"

#include <gtest/gtest.h>

#include <string>

template <class Call>
std::string MessageOf(Call call)
{
    try
    {
        call();
    }
    catch (const TvkException& e)
    {
        return e.GetMessage().utf8_string();
    }
    ADD_FAILURE() << "nothing thrown";
    return std::string();
}
