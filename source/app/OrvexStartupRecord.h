// How far start-up came: the part of the crash-diagnostics record that start-up writes.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <cstdint>

// Plain data that a crash handler may read from any thread while the process fails.
struct OrvexStartupRecord
{
    // Milliseconds since 1970-01-01 by the system clock, when the application object was made.
    std::int64_t StartTime = 0;
    // The last start-up stage reached (23 after a normal start).
    std::atomic<std::int32_t> StartupStage{0};
    // The message that ended start-up, at most 199 UTF-16 units, zero-terminated.
    char16_t StartupError[200] = {};
};

OrvexStartupRecord& GetStartupRecord();
void SetStartupStage(int stage);
// Cuts the message to 199 UTF-16 units; a character whose pair of units would be split is left out.
void SetStartupError(const wxString& message);
