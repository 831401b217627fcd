// Final output files.
#include "OutputFile.h"

#include "ReplacedTarget.h"
#include "TemporaryFiles.h"
#include "pt_compat.h"

namespace weft
{
bool WriteBeside(const std::string& target, const std::string& writeFailure,
                 const std::function<bool(const std::string&)>& writer)
{
    // Beside the file a link names, so that the rename stays within one file system.
    const std::string temporary = NewTemporaryBeside(platform::ReplacedFile(target));
    if (temporary.empty())
        return false;
    if (!writer(temporary))
    {
        ShowError(writeFailure);
        DeleteTemporary(temporary);
        return false;
    }
    return MoveTemporary(temporary, target);
}
}
