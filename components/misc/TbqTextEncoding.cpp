// Text files that name their encoding in a "#-encoding " line, and the conversions behind them.
#include "TbqTextEncoding.h"

#include "TbqStringSplitting.h"
#include "TbqTextFiles.h"

#include <wx/log.h>
#include <wx/strconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// An encoding line must begin within this many bytes of the file's start.
const size_t kEncodingLineWindow = 2000;
// A line that straddles the window is read on by at most this much; a longer one names no encoding.
const size_t kEncodingLineOverhang = 1000;

// The codes 0xD800 to 0xDFFF are halves of UTF-16 pairs, not characters. Reading and writing both
// use this test, so they refuse the same codes.
bool IsScalarValue(std::uint32_t code)
{
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// The length of the sequence a lead byte starts, with the code bits the lead carries;
// 0 for a byte that cannot lead a shortest-form sequence.
size_t SequenceLength(unsigned lead, std::uint32_t& code)
{
    if (lead < 0x80)
    {
        code = lead;
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of codes below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        code = lead & 0x1F;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        code = lead & 0x0F;
        return 3;
    }
    // Leads from 0xF5 up would give codes beyond 0x10FFFF. 0xF4 can still do so, which
    // DecodeStrictUtf8 checks on the finished code.
    if (lead >= 0xF0 && lead <= 0xF4)
    {
        code = lead & 0x07;
        return 4;
    }
    return 0;
}

// Decodes RFC 3629 UTF-8; false at the first byte that is not part of a shortest-form sequence.
bool DecodeStrictUtf8(const unsigned char* bytes, size_t count, std::wstring& text)
{
    // Indexed by sequence length: the smallest code that needs that many bytes. E0 80 80 has a
    // permitted lead but decodes to 0, below 0x800, and is refused as overlong.
    static const std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    text.clear();
    text.reserve(count);
    size_t i = 0;
    while (i < count)
    {
        std::uint32_t code = 0;
        const size_t length = SequenceLength(bytes[i], code);
        // The length test comes before the trail bytes are read, so a sequence cut off at the end
        // of the input fails instead of reading past it.
        if (length == 0 || count - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned trail = bytes[i + k];
            if ((trail & 0xC0) != 0x80)
                return false;
            // Each trail byte adds six bits: E4 B8 AD goes from 0x4 to 0x138 to 0x4E2D.
            code = (code << 6) | (trail & 0x3F);
        }
        if (code < kSmallest[length] || !IsScalarValue(code))
            return false;
        text += static_cast<wchar_t>(code);
        i += length;
    }
    return true;
}

std::mutex& CodePageMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold CodePageMutex for as long as the returned reference is used.
std::string& CodePageName()
{
    static std::string name = "CP936";
    return name;
}

// Returns a copy, so that conversions run without the lock and a change of code page cannot
// disturb one under way.
std::string CurrentCodePage()
{
    std::lock_guard<std::mutex> lock(CodePageMutex());
    return CodePageName();
}

// Owns one iconv handle. The handle carries shift state between calls, so each conversion here
// creates its own decoder instead of sharing one.
class IconvDecoder
{
public:
    explicit IconvDecoder(const std::string& codePage) : m_Handle(iconv_open("WCHAR_T", codePage.c_str())) {}
    IconvDecoder(const IconvDecoder&) = delete;
    IconvDecoder& operator=(const IconvDecoder&) = delete;
    ~IconvDecoder()
    {
        if (IsOpen())
            iconv_close(m_Handle);
    }

    // iconv_open reports failure as -1 cast to the handle type, not as null.
    bool IsOpen() const { return m_Handle != reinterpret_cast<iconv_t>(-1); }

    // Rejects invalid and incomplete sequences; stateful code pages are flushed at the end.
    bool Decode(const char* bytes, size_t count, std::wstring& text)
    {
        if (!IsOpen())
            return false;
        // One element per input byte plus four is a first guess that Run enlarges when needed. The
        // extra four also keep the size above zero for empty input, so that doubling it makes
        // progress.
        m_Output.assign(count + 4, 0);
        m_Produced = 0;
        char* input = const_cast<char*>(bytes);
        size_t inputLeft = count;
        // The second call, with null input, writes out whatever a stateful decoder still holds
        // back; without it the end of the text could be lost.
        if (!Run(&input, &inputLeft) || !Run(nullptr, nullptr))
            return false;
        text.assign(m_Output.data(), m_Produced);
        return true;
    }

private:
    // Repeats iconv until the input is used up. iconv advances input and inputLeft itself, so
    // after the buffer has grown the next pass resumes where the last one stopped.
    bool Run(char** input, size_t* inputLeft)
    {
        for (;;)
        {
            // Computed anew in each pass because resize may move the storage.
            char* output = reinterpret_cast<char*>(m_Output.data() + m_Produced);
            size_t outputLeft = (m_Output.size() - m_Produced) * sizeof(wchar_t);
            const size_t result = iconv(m_Handle, input, inputLeft, &output, &outputLeft);
            m_Produced = m_Output.size() - outputLeft / sizeof(wchar_t);
            if (result != static_cast<size_t>(-1))
                return true;
            // Only a full output buffer can be cured by another try; an invalid or incomplete
            // sequence ends the decoding.
            if (errno != E2BIG)
                return false;
            m_Output.resize(m_Output.size() * 2);
        }
    }

    iconv_t m_Handle;
    std::vector<wchar_t> m_Output;
    size_t m_Produced = 0;
};

// One character at a time, so that the caller learns where each one ends.
class IconvEncoder
{
public:
    explicit IconvEncoder(const std::string& codePage) : m_Handle(iconv_open(codePage.c_str(), "WCHAR_T")) {}
    IconvEncoder(const IconvEncoder&) = delete;
    IconvEncoder& operator=(const IconvEncoder&) = delete;
    ~IconvEncoder()
    {
        if (IsOpen())
            iconv_close(m_Handle);
    }

    bool IsOpen() const { return m_Handle != reinterpret_cast<iconv_t>(-1); }

    // The bytes of one character, empty when the code page has none for it.
    std::string Encode(wchar_t character)
    {
        char bytes[16];
        char* input = reinterpret_cast<char*>(&character);
        size_t inputLeft = sizeof character;
        char* output = bytes;
        size_t outputLeft = sizeof bytes;
        if (iconv(m_Handle, &input, &inputLeft, &output, &outputLeft) == static_cast<size_t>(-1))
        {
            // Puts the handle back into its initial shift state, so that a refused character does
            // not affect the next one.
            iconv(m_Handle, nullptr, nullptr, nullptr, nullptr);
            return {};
        }
        return std::string(bytes, output);
    }

private:
    iconv_t m_Handle;
};

// wxMBConv's contract: without a length the input ends at its NUL, which is converted too.
size_t InputLength(const char* bytes, size_t length)
{
    return length == wxNO_LEN ? std::strlen(bytes) + 1 : length;
}

// A null destination only asks for the length. Too small a capacity fails before anything is
// copied, so no partial text is left behind.
size_t CopyOut(const std::wstring& text, wchar_t* destination, size_t capacity)
{
    if (destination)
    {
        if (capacity < text.size())
            return wxCONV_FAILED;
        std::copy(text.begin(), text.end(), destination);
    }
    return text.size();
}

// ToWChar leaves the decoding to the virtual Decode, so a derived class can change how bytes are
// read while FromWChar keeps writing strict UTF-8.
class TbqStrictUtf8Conv : public wxMBConv
{
public:
    size_t ToWChar(wchar_t* destination, size_t capacity, const char* bytes,
                   size_t length = wxNO_LEN) const override
    {
        // The whole input is decoded even when only the length is wanted, so measuring and then
        // filling decodes it twice.
        std::wstring text;
        if (!Decode(bytes, InputLength(bytes, length), text))
            return wxCONV_FAILED;
        return CopyOut(text, destination, capacity);
    }

    size_t FromWChar(char* destination, size_t capacity, const wchar_t* text,
                     size_t length = wxNO_LEN) const override
    {
        const size_t count = length == wxNO_LEN ? std::wcslen(text) + 1 : length;
        // All characters are checked before wxConvUTF8 writes anything, so refused text leaves the
        // destination untouched.
        for (size_t i = 0; i < count; ++i)
            if (!IsScalarValue(static_cast<std::uint32_t>(text[i])))
                return wxCONV_FAILED;
        return wxConvUTF8.FromWChar(destination, capacity, text, length);
    }

    wxMBConv* Clone() const override { return new TbqStrictUtf8Conv; }

protected:
    virtual bool Decode(const char* bytes, size_t count, std::wstring& text) const
    {
        return DecodeStrictUtf8(reinterpret_cast<const unsigned char*>(bytes), count, text);
    }
};

class TbqLocalTextConv : public TbqStrictUtf8Conv
{
public:
    wxMBConv* Clone() const override { return new TbqLocalTextConv; }

protected:
    bool Decode(const char* bytes, size_t count, std::wstring& text) const override
    {
        // The order matters: bytes that happen to form valid UTF-8 are never tried in the code
        // page. The CP936 bytes C4 E3 fail as UTF-8, since E3 is no trail byte, and go to iconv,
        // whose result replaces the partly decoded text.
        if (!TbqStrictUtf8Conv::Decode(bytes, count, text))
            return IconvDecoder(CurrentCodePage()).Decode(bytes, count, text);
        // A UTF-8 editor's byte-order mark is no part of the text.
        if (!text.empty() && text[0] == 0xFEFF)
            text.erase(0, 1);
        return true;
    }
};

// The bytes that may hold the encoding line: the window, plus the rest of a line that
// begins inside it.
size_t EncodingLineBytes(const char* bytes, size_t count)
{
    size_t end = std::min(count, kEncodingLineWindow);
    if (end == 0 || bytes[end - 1] == '\n')
        return end;
    // In a 5000-byte file whose line crosses byte 2000, a line feed at offset 2100 gives 2101
    // bytes; with none before offset 3000 the result is 3000.
    const size_t limit = std::min(count, end + kEncodingLineOverhang);
    const void* lineFeed = std::memchr(bytes + end, '\n', limit - end);
    return lineFeed ? static_cast<size_t>(static_cast<const char*>(lineFeed) - bytes) + 1 : limit;
}
}

const wxMBConv& StrictUtf8Conversion()
{
    // The object has no data members, so one instance serves all callers, and the reference stays
    // valid until the process exits.
    static const TbqStrictUtf8Conv conversion;
    return conversion;
}

const wxMBConv& LocalTextConversion()
{
    static const TbqLocalTextConv conversion;
    return conversion;
}

bool SetLegacyCodePage(const wxString& name)
{
    const std::string codePage = name.utf8_string();
    // A throwaway decoder tests the name before the lock is taken, so the stored name is one that
    // iconv could open.
    if (!IconvDecoder(codePage).IsOpen())
        return false;
    std::lock_guard<std::mutex> lock(CodePageMutex());
    CodePageName() = codePage;
    return true;
}

wxString GetLegacyCodePage()
{
    return wxString::FromUTF8(CurrentCodePage());
}

std::string EncodeLegacyText(const wxString& text, std::size_t maxBytes)
{
    // One encoder serves the whole text, so a code page set meanwhile cannot mix two encodings in
    // the result.
    IconvEncoder encoder(CurrentCodePage());
    std::string bytes;
    for (const wxUniChar character : text)
    {
        // When the encoder could not be opened, each character becomes '?' through the same path
        // as one without a code.
        std::string code = encoder.IsOpen() ? encoder.Encode(static_cast<wchar_t>(character.GetValue())) : "";
        if (code.empty())
            code.push_back('?');
        // With maxBytes 3 and two characters of two bytes each, only the first is written, because
        // 2 + 2 exceeds 3.
        if (bytes.size() + code.size() > maxBytes)
            break;
        bytes += code;
    }
    return bytes;
}

wxString DetectTextEncoding(const wxString& text)
{
    const wxString keyword = "#-encoding ";
    size_t position = 0;
    while (position < text.length())
    {
        // ReadLine moves position forward even over a blank line, so the loop ends.
        const wxString line = ReadLine(text, position);
        // The keyword must stand at the very start of the line in this exact case; only the word
        // after it is lower-cased. The first such line decides.
        if (line.StartsWith(keyword))
            return TrimString(line.Mid(keyword.length())).Lower();
    }
    return "local";
}

wxString DecodeTextFile(const char* bytes, std::size_t count, const wxString& path)
{
    // ISO 8859-1 turns each byte into one character, so this step cannot fail on bytes of another
    // encoding, and the ASCII keyword reads the same.
    const wxString head(bytes, wxConvISO8859_1, EncodingLineBytes(bytes, count));
    if (DetectTextEncoding(head) != "utf8")
        return DecodeTextBytes(bytes, count, LocalTextConversion(), path);
    // The mark is skipped here because the strict conversion would keep it as the character
    // U+FEFF. The count is tested first so that memcmp never reads past a shorter file.
    const size_t mark = count > 2 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    return DecodeTextBytes(bytes + mark, count - mark, StrictUtf8Conversion(), path);
}

wxString ReadTextFileLines(const wxString& path)
{
    // Silences the library's own log messages in this scope; failures reach the caller as
    // exceptions.
    wxLogNull noLibraryErrors;
    const std::string bytes = ReadTextFileBytes(path);
    return DecodeTextFile(bytes.data(), bytes.size(), path);
}
