// What GTK itself made of a label's text, read from the label's own layout. The build has no GTK
// headers: the two functions are found in the process, which wxWidgets has loaded GTK into.
#include "ToolkitText.h"

#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
using LabelLayoutFunction = void* (*)(void* label);
using LayoutSizeFunction = void (*)(void* layout, int* width, int* height);
} // namespace

wxSize LaidOutLabelTextSize(const wxStaticText& label)
{
    auto layoutOf = reinterpret_cast<LabelLayoutFunction>(dlsym(RTLD_DEFAULT, "gtk_label_get_layout"));
    auto sizeOf = reinterpret_cast<LayoutSizeFunction>(dlsym(RTLD_DEFAULT, "pango_layout_get_pixel_size"));
    if (!layoutOf || !sizeOf)
    {
        ADD_FAILURE() << "GTK's label layout cannot be read";
        return wxDefaultSize;
    }
    int width = 0;
    int height = 0;
    sizeOf(layoutOf(label.GetHandle()), &width, &height);
    return wxSize(width, height);
}
