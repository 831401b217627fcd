// Image files: TIFF through libtiff with Seamweave's own loops, every other format through
// DevIL, chosen by the file name.
#include "ml_image_files.h"

#include "ml_progress.h"

namespace seamweave
{
// Picks the library for an image from its name alone, never its content. Loading and saving share
// the same test, so a given name goes to the same library both ways.
bool is_tiff_name(const std::string& name)
{
    // The last dot counts: "a.b.tif" is TIFF, while a mixed-case "a.Tif" matches none of the
    // spellings and goes to DevIL.
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = name.substr(dot + 1);
    return extension == "tif" || extension == "TIF" || extension == "tiff" || extension == "TIFF";
}

dib_ptr load_image(const std::string& name, i_progress* progress)
{
    const progress_scope scope(progress, "");
    set_step_end(progress, 85);
    return load_image_file(name, progress);
}

dib_ptr load_image_file(const std::string& name, i_progress* progress)
{
    return is_tiff_name(name) ? read_tiff(name, progress) : read_devil(name, progress);
}

void save_image(const dib_ptr& dib, const std::string& name, i_progress* progress)
{
    if (is_tiff_name(name))
        write_tiff(name, dib, progress);
    else
        write_devil(name, dib, progress);
}
}
