// The help page of each notebook page of the main window, shown by F1.
#include "TorxHelpPages.h"

#include <utility>

namespace
{
constexpr std::pair<int, const char*> kHelpPages[] = {
    {10005, "main_projectassistant.htm"}, {10006, "main_images.htm"},         {10007, "main_lens.htm"},
    {10008, "main_panoramaparams.htm"},   {10009, "main_crop.htm"},           {10010, "main_imageparams.htm"},
    {10011, "main_controlpoints.htm"},    {10012, "main_optimizer.htm"},      {10013, "main_preview.htm"},
    {10014, "main_createpanorama.htm"},   {10412, "main_hdr.htm"},            {10637, "main_projectsettings.htm"},
};
} // namespace

wxString GetHelpPageForPage(int pageId)
{
    for (const auto& [id, page] : kHelpPages)
    {
        if (id == pageId)
            return page;
    }
    return "introduction.htm";
}
