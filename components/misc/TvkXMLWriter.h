// Writes an XML file in UTF-8 as a stream of elements with attributes.
#pragma once

#include "TbqSmartPointer.h"
#include "Tvk64BitStream.h"

#include <wx/string.h>

#include <memory>
#include <vector>

// One element per line, indented two blanks per level, empty elements closed with " />".
// No document is built in memory; no element text is ever written.
class TvkXMLWriter
{
public:
    // Creates or empties the file (stream mode 4) and buffers the XML declaration.
    explicit TvkXMLWriter(const wxString& path);
    // Writes to a stream the writer now owns, such as an exclusively created temporary file.
    explicit TvkXMLWriter(std::unique_ptr<Tvk64BitStream> stream);
    // Never throws. A writer that was not closed (abandoned by an exception) only
    // closes its stream, leaving a partial file.
    ~TvkXMLWriter();
    TvkXMLWriter(const TvkXMLWriter&) = delete;
    TvkXMLWriter& operator=(const TvkXMLWriter&) = delete;

    void OpenTag(const wxString& name);
    // Only inside an opening tag, before anything else is written.
    void AddAttribute(const wxString& name, const wxString& value);
    void CloseTag();
    // The one way to finish a file: checks that every tag is closed, writes what is
    // buffered and closes the stream. Failures throw.
    void Close();

private:
    void Put(const char* text);
    void PutBytes(const std::uint8_t* bytes, int count);
    void PutIndent(std::size_t depth);
    // Names and values alike: control characters as decimal references, the four
    // markup characters as entities, the rest as UTF-8; surrogates have no UTF-8 form
    // and are dropped.
    void PutEscaped(const wxString& text);
    void PutEscapedChar(std::uint32_t codePoint);
    void FlushWhenFull();
    void Flush();

    std::unique_ptr<Tvk64BitStream> m_Stream;
    TvkByteBuffer m_Buffer;
    int m_Count = 0;
    bool m_InTag = false;
    std::vector<wxString> m_TagStack;
};
