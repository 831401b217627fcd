// Final output files: written as a temporary beside the target, then renamed into place.
#pragma once

#include <functional>
#include <string>

namespace weft
{
// writer gets the temporary's path and answers whether it wrote the file. False after
// writeFailure (or "Could not make Tempfile", "Could not rename %s") was shown.
bool WriteBeside(const std::string& target, const std::string& writeFailure,
                 const std::function<bool(const std::string&)>& writer);
}
