// Batch project generation: one project file per proposed project, with the settings of a
// template and the lens the first image's camera data give.
#pragma once

#include "TbqWrittenFiles.h"
#include "TorxBatchBuilderProject.h"
#include "TorxLensFromFocalLength.h"

#include <wx/string.h>

#include <map>
#include <vector>

class TorxProject;
class TvkMultiLevelProgress;

// When a lens counts as a fisheye: the window reads "AssumeFisheyeMaxFocalLength",
// "AssumeFisheyeMaxEquivFocalLength" and "AssumeFisheyeMaxMultiplier" into it.
using TorxFisheyeAssumptions = TorxFisheyeLimits;

// Writes the proposals present at the start, in order, each under its default project file
// name (the first free "%s.orp" or "%s (%d).orp", never replacing a file), and adds the files
// to writtenFiles. Any failure (a cancel included) ends the run and takes back the files it
// wrote (TbqWrittenFiles::TakeBack).
void GenerateBatchProjects(TvkMultiLevelProgress* progress, TorxBatchBuilderProjects& proposals,
                           TorxProject& templateProject, TbqWrittenFiles& writtenFiles,
                           const TorxFisheyeAssumptions& fisheye);

// Fills the empty target with the files as images, then the template's settings and the lens
// from the first image. cameraDiagonals (camera key to sensor diagonal in mm) and
// lastFocalLength carry the answers of the camera dialog from one project to the next.
void BuildProjectFromTemplate(const TorxBatchBuilderProject& files, TorxProject& target,
                              TorxProject& templateProject, const TorxFisheyeAssumptions& fisheye,
                              std::map<wxString, double>& cameraDiagonals, double& lastFocalLength);

// With "#-useexif" on: the lens of every image from the first image's focal length and sensor
// size, asking the camera dialog when either is unknown (or not positive); its Cancel throws
// TvkAbort.
void InitializeProjectLensFromExif(TorxProject& project, const TorxFisheyeAssumptions& fisheye,
                                   std::map<wxString, double>& cameraDiagonals, double& lastFocalLength);
