// Final output files.
#include "OutputFile.h"

#include "ReplacedTarget.h"
#include "TemporaryFiles.h"
#include "pt_compat.h"

namespace weft
{
namespace
{
OutputObserver g_observer = nullptr;

// The file being written and its failure text, empty between writes.
std::string g_target;
std::string g_failure;

void ShowWriteFailure(const std::string& failure, const std::string& target)
{
    ShowError(failure + " " + target);
}
}

bool WriteBeside(const std::string& target, const std::string& writeFailure,
                 const std::function<bool(const std::string&)>& writer)
{
    // Beside the file a link names, so that the rename stays within one file system.
    const std::string temporary = NewTemporaryBeside(platform::ReplacedFile(target));
    if (temporary.empty())
        return false;
    if (g_observer)
        g_observer(target);
    g_target = target;
    g_failure = writeFailure;
    const bool written = writer(temporary);
    g_target.clear();
    if (!written)
    {
        ShowWriteFailure(writeFailure, target);
        DeleteTemporary(temporary);
        return false;
    }
    return MoveTemporary(temporary, target);
}

void ReportUnfinishedOutput()
{
    if (!g_target.empty())
        ShowWriteFailure(g_failure, g_target);
}

void SetOutputObserver(OutputObserver observer)
{
    g_observer = observer;
}
}
