// The vignetting test: every source image corrected with the photometric optimizer's current
// estimate and saved, for a look at how well the estimate flattens the images.
#pragma once

#include <wx/string.h>

class TvkMultiLevelProgress;
class TvkPhotometricOptimizer;

// Writes each project image, corrected by the optimizer's response of channel 0, vignetting,
// white balance, flare and, with applyExposure, exposure, into folder under its own file name
// (the type follows the extension). folder is created with mode 0700 when missing (its parent
// must exist). A file name that would leave the folder or overwrite a source (its own, or another
// image's through a link left in the folder) is refused
// with "测试图像不能覆盖源图像: <path>" before anything is written. progress may be null.
void RunVignettingTest(TvkMultiLevelProgress* progress, TvkPhotometricOptimizer& optimizer, bool applyExposure,
                       const wxString& folder);
