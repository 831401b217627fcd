// How far start-up came: the part of the crash-diagnostics record that start-up writes.
#include "OrvexStartupRecord.h"


namespace
{
// Constant-initialised: no work before main.
OrvexStartupRecord g_StartupRecord;
}

OrvexStartupRecord& GetStartupRecord()
{
    return g_StartupRecord;
}

void SetStartupStage(int stage)
{
    g_StartupRecord.StartupStage = stage;
}

void SetStartupError(const wxString& message)
{
    // One element stays free for the terminator: 200 - 1 = 199 units.
    constexpr size_t kLimit = sizeof g_StartupRecord.StartupError / sizeof g_StartupRecord.StartupError[0] - 1;
    size_t length = 0;
    for (const wxUniChar character : message)
    {
        const std::uint32_t code = character.GetValue();
        const size_t units = code > 0xFFFF ? 2 : 1;
        // A pair arriving at length 198 would need 200 units, so the message ends there instead of
        // in half a pair.
        if (length + units > kLimit)
            break;
        if (units == 2)
        {
            // U+1F600 leaves 0xF600 after the subtraction, which gives the pair 0xD83D, 0xDE00.
            g_StartupRecord.StartupError[length++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            g_StartupRecord.StartupError[length++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        else
            g_StartupRecord.StartupError[length++] = static_cast<char16_t>(code);
    }
    // Ends the text here even when a longer earlier message left units behind it.
    g_StartupRecord.StartupError[length] = 0;
}
