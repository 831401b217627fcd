// Script text and its temporary copy.
#include "ScriptText.h"

#include "pt_compat.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace weft
{
ScriptTextPtr LoadScriptText(const std::string& path)
{
    struct stat status;
    fullPath slot;
    // Only a regular file has a size that bounds what is read, so folders, pipes and devices are
    // refused. A script of exactly kMaxScriptBytes still passes.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxScriptBytes ||
        !ToSlot(slot, path))
        return nullptr;
    return ScriptTextPtr(LoadScript(&slot));
}

std::string WriteScriptCopy(const std::string& path, const char* text)
{
    fullPath slot;
    // makeTempPath puts the temporary's path in place of the script's, so the copy's name is read
    // from the slot afterwards.
    if (!ToSlot(slot, path) || makeTempPath(&slot) != 0)
    {
        ShowError("Could not make Tempfile");
        return {};
    }
    const std::string copy = slot.name;
    std::FILE* file = std::fopen(copy.c_str(), "w");
    if (!file)
    {
        ShowError("Could not open temporary Scriptfile");
        return {};
    }
    const std::size_t length = std::strlen(text);
    const bool written = std::fwrite(text, 1, length, file) == length;
    // fclose stands first so that the file is closed even after a short write. Buffered text may
    // fail to reach the disk only at this point.
    if (std::fclose(file) != 0 || !written)
    {
        ShowError("Could not write temporary Scriptfile");
        return {};
    }
    return copy;
}

void FreeAdjust::operator()(aPrefs* record) const
{
    // The two blocks go first, because their pointers cannot be read once the record is freed. A
    // unique_ptr never calls its deleter with null.
    std::free(record->ts);
    std::free(record->td);
    std::free(record);
}

AdjustPtr ReadAdjust(const std::string& scriptCopy)
{
    fullPath slot;
    if (!ToSlot(slot, scriptCopy))
        return nullptr;
    return AdjustPtr(readAdjustLine(&slot));
}
}
