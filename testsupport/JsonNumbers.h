// Numbers as a JSON list, for handing test data to the Python oracles.
#pragma once

#include <cstdio>
#include <string>

namespace oracle
{
// 17 significant digits, so that every double reads back exactly.
template <class Values>
std::string JsonNumbers(const Values& values)
{
    std::string text = "[";
    char number[32];
    for (double value : values)
    {
        std::snprintf(number, sizeof number, "%s%.17g", text.size() > 1 ? "," : "", value);
        text += number;
    }
    return text + "]";
}
}
