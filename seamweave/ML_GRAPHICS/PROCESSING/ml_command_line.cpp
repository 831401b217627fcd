// Seamweave's command line: options compared whole and case-sensitively, any other argument
// beginning with '-' refused, anything else an input file at the offsets in force.
#include "ml_command_line.h"

#include "StrictNumbers.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace seamweave
{
namespace
{
// Turns the argument list into a command_line. Each argument is looked up in option_names, whose
// row says whether the next argument is consumed as a value, and apply stores that value in its
// field. The offsets are running state of the parser, copied into each input as it is met, so the
// order of arguments matters. Parsing stops at the first problem and records it in the result,
// which refusal_of words for an unknown option or a refused value. The parser itself does not call
// check_wrap_mode or clamp_params, so its result can still hold values outside their ranges.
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
    // When true, the parser takes the next argument whatever it looks like: "-o -v" names the
    // output "-v" and does not set the verbose option.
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

// A value the option's type can hold, or nothing.
std::optional<std::int32_t> read_integer(const std::string& text)
{
    // The 32-bit limits are passed as the accepted range, which is what lets the cast below narrow
    // without changing the value.
    const std::optional<std::int64_t> value = platform::ReadWholeNumber(
        text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    return value ? std::optional<std::int32_t>(static_cast<std::int32_t>(*value)) : std::nullopt;
}

std::optional<float> read_number(const std::string& text)
{
    const std::optional<double> value = platform::ReadFiniteNumber(text);
    // Tested while still a double, because converting a value beyond the float range is undefined:
    // 1e39 is refused here, FLT_MAX being about 3.4e38.
    if (!value || std::fabs(*value) > FLT_MAX)
        return std::nullopt;
    return static_cast<float>(*value);
}

// Applies the option; false when its value is refused.
bool apply(command_line& line, option which, const std::string& value, std::int32_t& x, std::int32_t& y)
{
    // Writes the field only after a successful read, so a refused value leaves the default or the
    // earlier setting in place.
    const auto integer = [&value](std::int32_t& field) {
        const std::optional<std::int32_t> read = read_integer(value);
        if (read)
            field = *read;
        return read.has_value();
    };
    const auto number = [&value](float& field) {
        const std::optional<float> read = read_number(value);
        if (read)
            field = *read;
        return read.has_value();
    };
    switch (which)
    {
    case option::output: line.output = value; return true;
    // Changes the parser's running offset, not line, so inputs already stored keep theirs.
    case option::x_offset: return integer(x);
    case option::y_offset: return integer(y);
    case option::der: return number(line.params.der);
    case option::dec: return number(line.params.dec);
    case option::min_size: return integer(line.params.min_size);
    case option::max_comp: return integer(line.params.max_comp);
    case option::hi_pass_level: return integer(line.params.hi_pass_level);
    case option::t_smooth: return integer(line.params.t_smooth);
    case option::seam_verbose: line.params.seam_verbose = true; return true;
    case option::pyramid_verbose: line.params.pyramid_verbose = true; return true;
    case option::hor_wrap: return integer(line.wrap.hor_wrap);
    case option::wrap_mode: return integer(line.wrap.wrap_mode);
    // Shares its field with -WrapMode, so the later one wins: "-w -WrapMode 2" leaves 2, the
    // reverse order leaves 1.
    case option::wrap_on: line.wrap.wrap_mode = 1; return true;
    case option::verbose: return true;
    case option::profile: line.wrap.profile = true; return true;
    }
    return true;
}

template <typename Number>
Number clamp_to(Number lo, Number hi, Number v)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
}

command_line parse_command_line(const std::vector<std::string>& arguments)
{
    command_line line;
    // Both offsets hold until changed: in "a.jpg -xoff 100 b.jpg c.jpg", a.jpg gets x = 0 while
    // b.jpg and c.jpg both get 100.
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
        // Reached only after the table search failed, so a lone "-" is refused too.
        if (!match && arguments[i].starts_with('-'))
        {
            line.unknown_option = arguments[i];
            break;
        }
        if (!match)
        {
            line.inputs.push_back({arguments[i], x, y});
            continue;
        }
        // Must come before the ++i below, which would otherwise index past the last argument.
        if (match->takes_value && i + 1 >= arguments.size())
        {
            line.value_missing = true;
            break;
        }
        // Advancing i here keeps the loop from examining the value again as an option or an input.
        // A flag gets an empty string, which its case in apply ignores.
        const std::string value = match->takes_value ? arguments[++i] : std::string();
        if (!apply(line, match->which, value, x, y))
        {
            // The option's text in front keeps this string non-empty even when the refused value
            // is empty, and refusal_of relies on that.
            line.invalid_value = std::string(match->text) + ": " + value;
            break;
        }
    }
    return line;
}

std::string refusal_of(const command_line& line)
{
    if (!line.unknown_option.empty())
        return "unknown option: " + line.unknown_option;
    if (!line.invalid_value.empty())
        return "not a valid value: " + line.invalid_value;
    return std::string();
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
    // The upper bound is the type's own maximum, so only the lower one can change a value: a
    // min_size of -5 becomes 0, a max_comp of 0 becomes 1.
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
