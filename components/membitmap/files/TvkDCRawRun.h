// One run of dcraw: its path, its argument vector, reading its output to the end and the
// exit code turned into the system's messages.
#pragma once

#include "TbqProcessRunnerV2.h"

#include <wx/string.h>

#include <initializer_list>

class TvkProgressReceiver;

// The stored dcraw program, as SetDCRawPath left it.
const wxString& GetDCRawPath();

// The translated text of a message in the source's own words.
wxString TranslatedText(const char* utf8Text);

// Checks the program, then starts dcraw with the options and the file. Whichever way the
// owner leaves, a dcraw still running is killed and reaped: none stays a zombie or blocks
// on a full pipe.
class TvkDCRawRun
{
public:
    TvkDCRawRun(std::initializer_list<const char*> options, const wxString& file);
    ~TvkDCRawRun() { m_Runner.CloseNoThrow(); }
    TvkDCRawRun(const TvkDCRawRun&) = delete;
    TvkDCRawRun& operator=(const TvkDCRawRun&) = delete;

    TbqProcessRunnerV2& Runner() { return m_Runner; }

    // Collects the rest of both streams (100000 bytes of each kept) and waits for dcraw; a
    // non-zero exit code throws "dcraw 错误: %s" with the error output, or, when there is
    // none, "dcraw 失败退出代码 %d。". Returns the standard output when keepOutput is set.
    wxString RunToEnd(TvkProgressReceiver* progress, bool keepOutput);

private:
    TbqProcessRunnerV2 m_Runner;
};

[[noreturn]] void ThrowDCRawError(const wxString& detail);
