// The run of Seamweave: every layer folded into the running result pair by pair, the
// optional wrap pass across the 360-degree border, and the saved output.
#pragma once

#include "ml_command_line.h"
#include "ml_dib_man.h"

#include <cstdint>
#include <string>
#include <vector>

namespace seamweave
{
class i_progress;

// A canvas rectangle from 64-bit corners; fails with "Canvas is too large" when it leaves
// the 32-bit canvas.
dib_rect canvas_rect(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);

// Blends every input and saves the output.
void blend_all(const command_line& line, i_progress* progress);
// Folds b (at xoff, yoff) into a (at rect's corner); rect becomes the union. Answers the new
// running result, which is a itself when b adds no canvas.
dib_ptr composite_pair(dib_ptr a, i_dib& b, std::int32_t xoff, std::int32_t yoff, dib_rect& rect,
                       const blend_params& params, i_progress* progress);
// Joins the right border to the left one and keeps canvas columns 0 .. W - 1.
dib_ptr wrap_pass(dib_rect& rect, const command_line& line, dib_ptr p, i_progress* progress);

struct wrap_strip
{
    dib_ptr image;
    dib_rect rect;  // canvas coordinates; empty when the layer does not touch the border
};
wrap_strip make_wrap_strip(const dib_rect& rect, const input_image& input, std::int32_t w, i_progress* progress);

// The whole program: banner, command line, run, time line. Answers the exit status: 0
// success, 1 failure (its text on standard error), 2 usage.
int run_seamweave(const std::vector<std::string>& arguments);
}
