// Stitching through an outside Panorama Tools script stitcher (Weftmaker, PTMender, Nona): a
// working copy of the project, the script, the run in the images' folder and the blend step.
#pragma once

#include <wx/string.h>

#include <vector>

class TorxProject;
class TvkMultiLevelProgress;
struct TbqBlendPlugin;
struct TvkRect;

// Shows the script before it is sent and lets the user edit it; false when cancelled. The
// user interface supplies the dialog.
class TbqScriptEditor
{
public:
    virtual ~TbqScriptEditor() = default;
    virtual bool EditScript(const wxString& title, wxString& script) = 0;
};

struct TbqPanoramaToolsBridge
{
    // May stay null.
    TvkMultiLevelProgress* progress = nullptr;
    // Asked when the script is to be shown; null shows nothing.
    TbqScriptEditor* scriptEditor = nullptr;
    // Weftmaker, PTMender or Nona.
    wxString stitcherApp;
    wxString seamweaveOptions;
    wxString enblendOptions;
    wxString seamweaveApp;
    wxString enblendApp;
    bool showConsole = false;
    // Set only during the blend step.
    TbqBlendPlugin* blendPlugin = nullptr;

    // Stitches the project (never changed) and returns the file written: the project's output,
    // or with preview a temporary JPEG in the swap folder that the caller owns.
    wxString Stitch(TorxProject& project, const wxString& projectFile, bool showScript, bool preview);
    // Morph-to-fit through the library's optimiser when the project has morph points.
    void OptimizeMorph(TorxProject& project, bool preview);
    void OptimizeWithPanoTools(const wxString& script, wxString& result);
    // Replaces every cropped image by a "_crop_" TIFF of its crop in the images folder.
    void CropImages(TorxProject& project, const wxString& imagesFolder, std::vector<wxString>& files);
    void CropImageFile(const wxString& source, const wxString& destination, const TvkRect& rectangle);

private:
    // The script of the working copy, shown for editing when asked, written to a temporary file.
    wxString WriteScriptFile(TorxProject& project, const wxString& imagesFolder, bool showScript, bool preview,
                             std::vector<wxString>& removals);
    void BlendLayerFiles(const std::vector<wxString>& layers, const wxString& output, int kind, bool wrap);
};

// Whether the file's name marks it as the outside stitcher's leftover, which every run of it
// deletes from the folders of the shots and of the panorama.
bool IsStitcherLeftover(const wxString& file);
// The position of the first occurrence of part plus 1; 0 when absent.
int ContainsText(const wxString& text, const wxString& part);
