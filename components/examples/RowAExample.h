// The rowA example (examples/rowA): its shots with their true orientations from truth.txt,
// the shots as a project, and the example's project files that stitch them, as they are and
// after aligning them.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class TorxProject;

namespace rowa
{
struct Shot
{
    std::string file;
    double yaw;
    double pitch;
    double roll;
    double hfov;
    // The factor by which the shot's stored values were multiplied to simulate its exposure.
    double exposure;
};

// The shots of the truth file, in its order. Lines without a key=value word (the reference
// rendering's) are passed over. Throws the text reader's TvkException when the file cannot
// be read, and a TvkException naming the file and line when a shot line does not describe a
// whole shot: the five values as numbers and nothing after them, finite, a field of view of
// a rectilinear shot (0..180 degrees) and a positive exposure factor.
std::vector<Shot> ReadTruth(const wxString& truthFile);

// The shots as a project: paths in the folder (with its trailing slash), width x height
// pixels (rowA's 1200 x 900 unless given), the lens of the truth, no own values.
void AddShots(TorxProject& project, const std::vector<Shot>& shots, const std::string& folder, int width = 1200,
              int height = 900);

// The project's images turned to the shots' true orientations, in order.
void SetTrueOrientations(TorxProject& project, const std::vector<Shot>& shots);

// The project's camera curve: the power-law response the shots were made under (as the
// project's five EMoR coefficients hold it), under which a change of exposure multiplies the
// stored values.
void SetShotResponse(TorxProject& project);

// SetShotResponse, and the images' exposure corrections that undo the shots' exposure factors:
// each shot's correction in stops brings its stored values back to factor 1.
void SetTrueExposures(TorxProject& project, const std::vector<Shot>& shots);

// The panorama of the reference rendering, width x width / 2 pixels equirectangular and
// 100 degrees wide, rendered by the own stitcher and blender.
void SetReferencePanorama(TorxProject& project, int width);

// The example's project file of the shots of truthFolder (absolute, with its trailing
// slash): the true orientations and exposures into the reference's 2400 x 1200 panorama,
// written as "rowA-panorama.jpg" beside it by a batch stitch that does not align. Image paths
// are relative to the project file, which is meant to be saved in that folder as "rowA.orp".
// Throws a TvkException when the truth cannot be read, holds no shot, a shot line ReadTruth
// refuses, or shots of different fields of view (the project has one lens).
wxString MakeRowAProjectFile(const wxString& truthFolder);

// The same shots with every orientation 0 and no exposure values, saved as
// "rowA-unaligned.orp": a batch stitch that first aligns them (control points generated,
// optimised with pre-alignment, straightened; the panorama's field of view, projection and
// size kept, exposure not optimised) into "rowA-unaligned-panorama.jpg". Throws as
// MakeRowAProjectFile.
wxString MakeRowAUnalignedProjectFile(const wxString& truthFolder);
}
