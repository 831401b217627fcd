// Reads arbitrary argument vectors (arguments separated by NUL bytes) as Seamweave's command
// line: the parse must never read past the last argument, and what it returns must come
// from the arguments given.
#include "ml_command_line.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            arguments.push_back(current);
            current.clear();
        }
        else
            current.push_back(static_cast<char>(data[i]));
    }
    if (!current.empty())
        arguments.push_back(current);
    // An exactly sized copy, so that a read past its end meets the address sanitizer.
    arguments.shrink_to_fit();
    seamweave::command_line line = seamweave::parse_command_line(arguments);
    if (line.inputs.size() > arguments.size())
        std::abort();
    for (const seamweave::input_image& input : line.inputs)
        if (std::find(arguments.begin(), arguments.end(), input.name) == arguments.end())
            std::abort();
    if (line.output != "blended.tif" && std::find(arguments.begin(), arguments.end(), line.output) == arguments.end())
        std::abort();
    seamweave::check_wrap_mode(line.wrap);
    seamweave::clamp_params(line.params);
    if (line.params.max_comp < 1 || line.params.min_size < 0 || !(line.params.dec >= 0 && line.params.dec <= 1) ||
        !(line.params.der >= 0 && line.params.der <= 1) || line.wrap.wrap_mode < 0 || line.wrap.wrap_mode > 2)
        std::abort();
    return 0;
}
