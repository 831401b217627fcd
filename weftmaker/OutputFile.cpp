// Final output files.
#include "OutputFile.h"

#include "TemporaryFiles.h"
#include "pt_compat.h"

namespace weft
{
bool WriteBeside(const std::string& target, const std::string& writeFailure,
                 const std::function<bool(const std::string&)>& writer)
{
    const std::string temporary = NewTemporaryBeside(target);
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
