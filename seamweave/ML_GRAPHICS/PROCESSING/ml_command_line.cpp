// Seamweave's command line: options compared whole and case-sensitively, anything else an
// input file at the offsets in force.
#include "ml_command_line.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace seamweave
{
namespace
{
enum class option
{
    output,
    x_offset,
    y_offset,
    der,
    dec,
    min_size,
    max_comp,
    hi_pass_level,
    t_smooth,
    seam_verbose,
    pyramid_verbose,
    hor_wrap,
    wrap_mode,
    wrap_on,
    verbose,
    profile
};

struct option_name
{
    const char* text;
    option which;
    bool takes_value;
};

// In the order the arguments are compared with.
constexpr option_name option_names[] = {
    {"-o", option::output, true},
    {"-xoff", option::x_offset, true},
    {"-yoff", option::y_offset, true},
    {"-DER", option::der, true},
    {"-DEC", option::dec, true},
    {"-MinSize", option::min_size, true},
    {"-MaxComp", option::max_comp, true},
    {"-HiPassLevel", option::hi_pass_level, true},
    {"-TSmooth", option::t_smooth, true},
    {"-SeamVerbose", option::seam_verbose, false},
    {"-PyramidVerbose", option::pyramid_verbose, false},
    {"-HorWrap", option::hor_wrap, true},
    {"-WrapMode", option::wrap_mode, true},
    {"-w", option::wrap_on, false},
    {"-v", option::verbose, false},
    {"-profile", option::profile, false},
};

void apply(command_line& line, option which, const std::string& value, std::int32_t& x, std::int32_t& y)
{
    switch (which)
    {
    case option::output: line.output = value; break;
    case option::x_offset: x = read_integer(value); break;
    case option::y_offset: y = read_integer(value); break;
    case option::der: line.params.der = read_number(value); break;
    case option::dec: line.params.dec = read_number(value); break;
    case option::min_size: line.params.min_size = read_integer(value); break;
    case option::max_comp: line.params.max_comp = read_integer(value); break;
    case option::hi_pass_level: line.params.hi_pass_level = read_integer(value); break;
    case option::t_smooth: line.params.t_smooth = read_integer(value); break;
    case option::seam_verbose: line.params.seam_verbose = true; break;
    case option::pyramid_verbose: line.params.pyramid_verbose = true; break;
    case option::hor_wrap: line.wrap.hor_wrap = read_integer(value); break;
    case option::wrap_mode: line.wrap.wrap_mode = read_integer(value); break;
    case option::wrap_on: line.wrap.wrap_mode = 1; break;
    case option::verbose: break;
    case option::profile: line.wrap.profile = true; break;
    }
}

template <typename Number>
Number clamp_to(Number lo, Number hi, Number v)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
}

std::int32_t read_integer(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + (text[i] - '0'), limit);
    value = negative ? -value : value;
    return static_cast<std::int32_t>(
        clamp_to<std::int64_t>(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), value));
}

float read_number(const std::string& text)
{
    const double value = std::strtod(text.c_str(), nullptr);
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(clamp_to<double>(-FLT_MAX, FLT_MAX, value));
}

command_line parse_command_line(const std::vector<std::string>& arguments)
{
    command_line line;
    std::int32_t x = 0;
    std::int32_t y = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const option_name* match = nullptr;
        for (const option_name& name : option_names)
            if (arguments[i] == name.text)
            {
                match = &name;
                break;
            }
        if (!match)
        {
            line.inputs.push_back({arguments[i], x, y});
            continue;
        }
        if (match->takes_value && i + 1 >= arguments.size())
        {
            line.value_missing = true;
            break;
        }
        apply(line, match->which, match->takes_value ? arguments[++i] : std::string(), x, y);
    }
    return line;
}

bool check_wrap_mode(wrap_params& wrap)
{
    if (wrap.wrap_mode >= 0 && wrap.wrap_mode <= 2)
        return false;
    wrap.wrap_mode = 0;
    return true;
}

void clamp_params(blend_params& params)
{
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    params.min_size = clamp_to(0, most, params.min_size);
    params.t_smooth = clamp_to(0, most, params.t_smooth);
    params.hi_pass_level = clamp_to(0, most, params.hi_pass_level);
    params.max_comp = clamp_to(1, most, params.max_comp);
    // A NaN compares false both ways and would pass the clamp unchanged.
    params.dec = std::isnan(params.dec) ? 0.0f : clamp_to(0.0f, 1.0f, params.dec);
    params.der = std::isnan(params.der) ? 0.0f : clamp_to(0.0f, 1.0f, params.der);
}

std::string usage_text()
{
    return "seamweave 1.2.5\n"
           "usage: \n"
           "-o: output file name (list of input files)\n"
           "-xoff: offset of input picture by x\n"
           "-yoff: offset of input picture by y\n"
           "example:\n"
           "seamweave -o out.jpg in_file1.jpg -xoff 100 in_file2.jpg\n";
}
}
