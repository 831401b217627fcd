// The system's one failure type, cancellation, assertions and system error texts.
#include "TvkException.h"

#include "TvkTranslation.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// A deep copy of the text up to its first NUL: the message never shares a buffer with the thrower's string.
wxString CopyUpToNul(const wxString& text)
{
    const wxString::size_type nul = text.find(wxUniChar(0));
    const wxString::size_type length = nul == wxString::npos ? text.length() : nul;
    return wxString(text.wc_str(), length);
}
}

TvkException::TvkException(const wxString& message) : m_Message(CopyUpToNul(message)) {}

TvkException::TvkException(const TvkException& other) : m_Message(CopyUpToNul(other.m_Message)) {}

TvkException& TvkException::operator=(const TvkException& other)
{
    if (this != &other)
        m_Message = CopyUpToNul(other.m_Message);
    return *this;
}

TvkAbort::TvkAbort() : TvkException(TranslateText(wxString::FromUTF8("中止"))) {}

namespace
{
// The first words of both assertion texts, never translated.
const char kAssertionStart[] = "声明失败: ";
const char kAssertionTextStart[] = "Assertion failed: ";
}

wxString FormatAssertionFailure(const char* expression, const char* sourceFile, int line)
{
    return wxString::Format(wxString::FromUTF8(kAssertionStart) + wxString::FromUTF8("%s，行 %d:\n%s"),
                            wxString::FromUTF8(sourceFile), line, wxString::FromUTF8(expression));
}

bool HoldsAssertionFailure(const wxString& message)
{
    return message.Contains(wxString::FromUTF8(kAssertionStart)) || message.Contains(kAssertionTextStart);
}

void ThrowAssertionFailure(const char* expression, const char* sourceFile, int line)
{
    throw TvkException(FormatAssertionFailure(expression, sourceFile, line));
}

void AbortOnAssertionFailure(const char* expression, const char* sourceFile, int line) noexcept
{
    std::fprintf(stderr, "%s\n", FormatAssertionFailure(expression, sourceFile, line).utf8_str().data());
    std::abort();
}

void ThrowAssertionFailureText(const char* expression, const char* sourceFile, int line, const wxString& extraText)
{
    throw TvkException(wxString::Format(wxString(kAssertionTextStart) + "%s, line %d:\n%s\n%s",
                                        wxString::FromUTF8(sourceFile), line, wxString::FromUTF8(expression), extraText));
}

wxString GetSystemErrorText(int code)
{
    // Codes the C library has no name for would only get a generic "Unknown error"; report no text.
    if (strerrorname_np(code) == nullptr)
        return wxString();
    char buffer[256];
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return wxString(text, wxConvLibc);
}

wxString GetErrorCodeText(int code)
{
    // One line with the message it ends: a console prints each message on a line of its own.
    const wxString systemText = GetSystemErrorText(code);
    const wxString codeText = wxString::Format("0x%X", static_cast<unsigned>(code));
    return systemText.empty() ? codeText : systemText + " " + codeText;
}

wxString GetLastErrorText()
{
    return GetErrorCodeText(errno);
}

void ThrowLastError(const wxString& prefix)
{
    const wxString systemText = GetLastErrorText();
    throw TvkException(prefix + ": " + systemText);
}
