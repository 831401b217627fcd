// The system's one failure type, cancellation, assertions and system error texts.
#pragma once

#include <wx/string.h>

// A failure with a message already translated for the user. Deliberately not a
// std::exception: handlers catch TvkAbort, then TvkException, then standard exceptions.
class TvkException
{
public:
    explicit TvkException(const wxString& message);
    TvkException(const TvkException& other);
    TvkException& operator=(const TvkException& other);

    wxString GetMessage() const { return m_Message; }

private:
    wxString m_Message;
};

// Cancellation by the user; travels like a failure but is never shown.
class TvkAbort : public TvkException
{
public:
    TvkAbort();
};

// The text of an assertion failure: "声明失败: <file>，行 <line>:\n<expression>".
wxString FormatAssertionFailure(const char* expression, const char* sourceFile, int line);

// Whether the message holds the text of a failed assertion, alone or after other text.
bool HoldsAssertionFailure(const wxString& message);

[[noreturn]] void ThrowAssertionFailure(const char* expression, const char* sourceFile, int line);
// For a broken rule where nothing may throw (a destructor): the assertion's text on standard
// error, then the process ends (and the crash handler reports it).
[[noreturn]] void AbortOnAssertionFailure(const char* expression, const char* sourceFile, int line) noexcept;
[[noreturn]] void ThrowAssertionFailureText(const char* expression, const char* sourceFile, int line,
                                            const wxString& extraText);

// The system's message for an errno code; empty when the system knows no such code.
wxString GetSystemErrorText(int code);
// GetSystemErrorText of the code, a blank and the code as "0x%X", on one line.
wxString GetErrorCodeText(int code);
// GetErrorCodeText of the current errno (read first).
wxString GetLastErrorText();
// Throws prefix + ": " + GetLastErrorText().
[[noreturn]] void ThrowLastError(const wxString& prefix);

// Assertions stay active in every build.
#define TVK_ASSERT(condition) \
    do { if (!(condition)) ThrowAssertionFailure(#condition, __FILE__, __LINE__); } while (false)
