// The image names a script gives when none are on the command line.
#pragma once

#include "CommandLine.h"

#include <optional>

namespace weft
{
// Fills the image list from the script's image lines: a name relative to the script's folder
// is joined to it, an absolute one stands as it is. An exit status when the run ends here.
std::optional<int> ImagesFromScript(Invocation& invocation);
}
