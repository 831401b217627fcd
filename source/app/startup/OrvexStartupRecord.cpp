// How far start-up came: the part of the crash-diagnostics record that start-up writes.
#include "OrvexStartupRecord.h"

// Keeps start-up progress and the last start-up error in the crash handler's own diagnostics
// block, so no separate copy has to be passed to it. GetStartupRecord returns that block by
// reference, and both setters write through it.
OrvexStartupRecord& GetStartupRecord()
{
    return platform::GetCrashDiagnostics();
}

void SetStartupStage(int stage)
{
    GetStartupRecord().StartupStage = stage;
}

void SetStartupError(const wxString& message)
{
    // The unit taken off stays free for the closing 0 written after the loop.
    constexpr size_t kLimit = sizeof(OrvexStartupRecord::StartupError) / sizeof(char16_t) - 1;
    size_t length = 0;
    for (const wxUniChar character : message)
    {
        const std::uint32_t code = character.GetValue();
        const size_t units = code > 0xFFFF ? 2 : 1;
        if (length + units > kLimit)
            break;
        if (units == 2)
        {
            // For U+1F600 the subtraction leaves 0xF600: its upper bits 0x3D give 0xD83D, its low
            // ten bits 0x200 give 0xDE00.
            GetStartupRecord().StartupError[length++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            GetStartupRecord().StartupError[length++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        else
            GetStartupRecord().StartupError[length++] = static_cast<char16_t>(code);
    }
    GetStartupRecord().StartupError[length] = 0;
}
