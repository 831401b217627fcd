// Image files: TIFF through libtiff with Seamweave's own loops, every other format through
// DevIL, chosen by the file name. 8-bit images load into a dib_rgba8, 16-bit TIFF into a
// dib_rgba_f32; row 0 of a DIB is the picture's top row in every format.
#pragma once

#include "ml_dib_man.h"

#include <string>

namespace seamweave
{
class i_progress;

// Whether the name ends in ".tif", ".TIF", ".tiff" or ".TIFF" (exactly these).
bool is_tiff_name(const std::string& name);

// In a scope of its own, the loading taking the first 85 percent of it.
dib_ptr load_image(const std::string& name, i_progress* progress);
dib_ptr load_image_file(const std::string& name, i_progress* progress = nullptr);
// Replaces name only once the new file is complete.
void save_image(const dib_ptr& dib, const std::string& name, i_progress* progress = nullptr);

dib_ptr read_tiff(const std::string& name, i_progress* progress = nullptr);
void write_tiff(const std::string& name, const dib_ptr& dib, i_progress* progress = nullptr);
dib_ptr read_devil(const std::string& name, i_progress* progress = nullptr);
void write_devil(const std::string& name, const dib_ptr& dib, i_progress* progress = nullptr);
}
