// Seamweave's command line: inputs with their offsets, the output name, the blend and wrap
// options, and the checks and clamps applied before a run.
#pragma once

#include "ml_blend_params.h"

#include <cstdint>
#include <string>
#include <vector>

namespace seamweave
{
struct input_image
{
    std::string name;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct wrap_params
{
    std::int32_t wrap_mode = 0;
    std::int32_t hor_wrap = 0;
    bool profile = false;
};

struct command_line
{
    std::vector<input_image> inputs;
    std::string output = "blended.tif";
    blend_params params;
    wrap_params wrap;
    // A value option stood last, with nothing to read as its value.
    bool value_missing = false;
    // The first value refused, as the option and the value ("-xoff: abc"): no number, or
    // none the option's type can hold. The reading stops there; empty while every value
    // was read.
    std::string invalid_value;
    // The first argument that begins with '-' and names no option. The reading stops there;
    // empty while every such argument was an option.
    std::string unknown_option;
};

// The arguments behind the program name, read left to right; never reads past the last.
// Numbers are read whole: integers within 32 bits, numbers finite within the float range.
// An option's value may begin with '-'; an input file whose name does is given as "./-name".
command_line parse_command_line(const std::vector<std::string>& arguments);

// What makes the command line unusable, for the error stream ("unknown option: -x", "not a
// valid value: -xoff: abc"); empty when nothing does.
std::string refusal_of(const command_line& line);

// Answers whether WrapMode was out of range (it is then 0).
bool check_wrap_mode(wrap_params& wrap);
void clamp_params(blend_params& params);
// The usage text, one line each.
std::string usage_text();
}
