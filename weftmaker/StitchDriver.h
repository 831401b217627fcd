// The stitch: every source image rendered strip by strip into a panorama-sized layer file,
// then the corrections the script asks for and the output in its format.
#pragma once

#include "StitchState.h"

#include <string>
#include <vector>

namespace weft
{
// Renders the layers into state.layers; 0, or -1 after a reported failure or a cancel.
int RenderLayers(const std::vector<std::string>& images, const std::string& script, StitchState& state);

// The whole stitch; 0, or -1.
int RunStitch(const std::vector<std::string>& images, const std::string& output, const std::string& script);
}
