// Arbitrary command lines through Weftmaker's option parsing and argument classification:
// the bytes split at zero bytes into arguments.
#include "CommandLine.h"
#include "pt_compat.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libFuzzer calls this once before the first input, so the hooks serve the whole run.
    weft::InstallHooks(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> words{"weftmaker"};
    std::string word;
    // The limit counts the program name; with the word added after the loop, at most 65 reach the
    // parser.
    for (std::size_t i = 0; i < size && words.size() < 64; ++i)
    {
        if (data[i] == 0)
        {
            words.push_back(word);
            word.clear();
        }
        else
            word += static_cast<char>(data[i]);
    }
    words.push_back(word);
    // The pointers refer into words, which must not change from here on: growing it could move the
    // strings.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    weft::Invocation invocation;
    weft::ParseCommandLine(static_cast<int>(words.size()), argv.data(), invocation);
    return 0;
}
