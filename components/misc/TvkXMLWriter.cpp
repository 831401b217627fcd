// Writes an XML file in UTF-8 as a stream of elements with attributes.
#include "TvkXMLWriter.h"

#include "TbqUtf8.h"
#include "Tvk64BitFileStream.h"
#include "TvkByteBuffer.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kMinimumCapacity = 10000;
// Well below the minimum capacity, so short names and values usually fit without the buffer
// growing between two flushes.
constexpr int kFlushThreshold = 4000;
constexpr int kCreateMode = 4;

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

TvkXMLWriter::TvkXMLWriter(const wxString& path)
    : TvkXMLWriter(std::make_unique<Tvk64BitFileStream>(path, kCreateMode))
{
}

TvkXMLWriter::TvkXMLWriter(std::unique_ptr<Tvk64BitStream> stream) : m_Stream(std::move(stream))
{
    // Only buffered: a stream that cannot be written shows up at the first flush, not here.
    Put(kDeclaration);
}

TvkXMLWriter::~TvkXMLWriter() = default;

// Leaves the tag without its ">" so that attributes can follow. The next OpenTag supplies it, or
// CloseTag ends the element as empty: opening a, opening b and closing both gives "<a>", an
// indented "<b />" and "</a>".
void TvkXMLWriter::OpenTag(const wxString& name)
{
    if (m_InTag)
        Put(">\n");
    // Indented before the push, so the depth counts the ancestors only and the root starts at
    // column 0.
    PutIndent(m_TagStack.size());
    Put("<");
    PutEscaped(name);
    m_TagStack.push_back(name);
    m_InTag = true;
    FlushWhenFull();
}

void TvkXMLWriter::AddAttribute(const wxString& name, const wxString& value)
{
    TVK_ASSERT(m_InTag);
    Put(" ");
    PutEscaped(name);
    Put("=\"");
    PutEscaped(value);
    Put("\"");
    FlushWhenFull();
}

void TvkXMLWriter::CloseTag()
{
    TVK_ASSERT(m_TagStack.size() != 0);
    const wxString name = m_TagStack.back();
    m_TagStack.pop_back();
    // Still being in the tag means no child was opened, so the short form fits; otherwise the end
    // tag is indented like its start tag.
    if (m_InTag)
    {
        Put(" />\n");
    }
    else
    {
        PutIndent(m_TagStack.size());
        Put("</");
        PutEscaped(name);
        Put(">\n");
    }
    // The parent's start tag was completed when this element was opened, so no tag is open for
    // attributes now.
    m_InTag = false;
    FlushWhenFull();
}

void TvkXMLWriter::Close()
{
    TVK_ASSERT(!m_InTag);
    TVK_ASSERT(m_TagStack.size() == 0);
    Flush();
    // With the stream gone, a later Flush trips its assertion.
    m_Stream.reset();
}

void TvkXMLWriter::Put(const char* text)
{
    PutBytes(reinterpret_cast<const std::uint8_t*>(text), static_cast<int>(std::strlen(text)));
}

void TvkXMLWriter::PutBytes(const std::uint8_t* bytes, int count)
{
    if (count <= 0)
        return;
    if (m_Count + count > m_Buffer.Count())
        TvkArrayBuffer::Resize(m_Buffer, std::max(kMinimumCapacity, m_Buffer.Count() + m_Count + count));
    std::memcpy(m_Buffer.Data() + m_Count, bytes, count);
    m_Count += count;
}

void TvkXMLWriter::PutIndent(std::size_t depth)
{
    for (std::size_t i = 0; i < depth; ++i)
        Put("  ");
}

void TvkXMLWriter::PutEscaped(const wxString& text)
{
    for (wxUniChar ch : text)
        PutEscapedChar(ch.GetValue());
}

void TvkXMLWriter::PutEscapedChar(std::uint32_t codePoint)
{
    if (codePoint < 0x20)
    {
        // The longest reference here, "&#31;", takes five characters and the terminator, so it
        // fits. A line break in a value becomes "&#10;", since an XML reader would turn a raw one
        // into a blank.
        char reference[8];
        std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(codePoint));
        Put(reference);
        return;
    }
    switch (codePoint)
    {
    case '"':
        Put("&quot;");
        return;
    case '&':
        Put("&amp;");
        return;
    case '<':
        Put("&lt;");
        return;
    case '>':
        Put("&gt;");
        return;
    default:
        break;
    }
    std::uint8_t encoded[4];
    // PutBytes ignores a count of 0, which is how a surrogate disappears.
    PutBytes(encoded, EncodeUtf8(codePoint, encoded));
}

void TvkXMLWriter::FlushWhenFull()
{
    if (m_Count > kFlushThreshold)
        Flush();
}

void TvkXMLWriter::Flush()
{
    TVK_ASSERT(m_Stream);
    const int count = m_Count;
    // Cleared before the write, so bytes of a failed write are not sent again by a later flush.
    m_Count = 0;
    if (count > 0 && m_Stream->Write(m_Buffer.Data(), count) != count)
        throw TvkException(TranslateText(wxString::FromUTF8("未能写入文件")));
}
