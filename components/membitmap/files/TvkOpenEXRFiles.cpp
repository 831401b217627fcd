// OpenEXR files: the name test, the size probe, loading into float RGBA and saving as half RGB(A).
#include "TvkOpenEXRFiles.h"

#include "Tvk64BitFileStream.h"
#include "TvkEXIFStreamIO.h"
#include "TvkMemBitmap.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkReplacingFile.h"

#include <IexBaseExc.h>
#include <ImfAttribute.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfName.h>
#include <ImfRgbaFile.h>
#include <ImfThreading.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr int kReadSharedWithReaders = 0x21;
constexpr std::int64_t kLoadBandBytes = 4000000;
constexpr std::int64_t kSaveBandBytes = 100000;

constexpr const char* kReadFailure = "Error reading EXR file";
constexpr const char* kWriteFailure = "Failed to write EXR file";

// An adapter remembers its own failure, so the caller can report the adapter's text, or the
// stream's own message (which names the file and the system's reason) when a stream call
// threw.
class AdapterFailure
{
public:
    bool Failed() const { return m_Failed; }
    wxString FailureText(const char* adapterText) const
    {
        return m_StreamFailure.empty() ? wxString(adapterText, wxConvLocal) : m_StreamFailure;
    }

protected:
    template <class Exception>
    [[noreturn]] void Fail(const char* text)
    {
        m_Failed = true;
        throw Exception(text);
    }

    // The bytes a stream call moved; -1 when it threw, which ends the transfer all the same.
    template <class Transfer>
    int Transferred(Transfer transfer)
    {
        try
        {
            return transfer();
        }
        catch (const TvkException& error)
        {
            m_StreamFailure = error.GetMessage();
            return -1;
        }
    }

private:
    bool m_Failed = false;
    wxString m_StreamFailure;
};

// OpenEXR reads through the system's stream. A short read ends the load; OpenEXR prefixes the
// text on its way out, so the adapter remembers its failure and the caller reports it plainly.
class TvkimfIStream : public Imf::IStream, public AdapterFailure
{
public:
    explicit TvkimfIStream(Tvk64BitStream& stream) : Imf::IStream(""), m_Stream(stream)
    {
        const std::int64_t position = stream.Seek(0, 1);
        m_Size = stream.Seek(0, 2);
        stream.Seek(position, 0);
    }
    bool read(char c[], int n) override
    {
        if (Transferred([&] { return m_Stream.Read(c, n); }) != n)
            Fail<Iex::InputExc>(kReadFailure);
        return m_Stream.Seek(0, 1) != m_Size;
    }
    uint64_t tellg() override { return static_cast<uint64_t>(m_Stream.Seek(0, 1)); }
    void seekg(uint64_t position) override { m_Stream.Seek(static_cast<std::int64_t>(position), 0); }

private:
    Tvk64BitStream& m_Stream;
    std::int64_t m_Size = 0;
};

class TvkimfOStream : public Imf::OStream, public AdapterFailure
{
public:
    explicit TvkimfOStream(Tvk64BitStream& stream) : Imf::OStream(""), m_Stream(stream) {}
    void write(const char c[], int n) override
    {
        if (Transferred([&] { return m_Stream.Write(c, n); }) != n)
            Fail<Iex::IoExc>(kWriteFailure);
    }
    uint64_t tellp() override { return static_cast<uint64_t>(m_Stream.Seek(0, 1)); }
    void seekp(uint64_t position) override { m_Stream.Seek(static_cast<std::int64_t>(position), 0); }

private:
    Tvk64BitStream& m_Stream;
};

// OpenEXR sizes an attribute's value from the header before reading it, so a header that
// claims gigabytes makes it allocate them first. The header is walked here and every
// declared size checked against the bytes the file really holds, before OpenEXR sees it.
// Each value is passed over as OpenEXR itself reads it (its own attribute readers for the
// types it knows, the declared size for the others): a fixed-size value that declares more
// or fewer bytes than it has would otherwise hide the next attribute from the walk.
class HeaderWalk
{
public:
    HeaderWalk(Tvk64BitStream& stream, Imf::IStream& input)
        : m_Stream(stream), m_Input(input), m_Size(stream.Seek(0, 2))
    {
        stream.Seek(0, 0);
    }

    void CheckDeclaredSizes()
    {
        Walk();
        m_Stream.Seek(0, 0);
    }

private:
    void Walk()
    {
        constexpr std::uint32_t kMultiPart = 0x1000;
        Word(); // the magic number, which OpenEXR checks
        const std::uint32_t version = Word();
        // A multi-part file lists headers until an empty one; a single part has one header.
        bool more = true;
        while (more)
        {
            bool attributes = false;
            for (std::string name = Name(); !name.empty(); name = Name())
            {
                attributes = true;
                if (!PassValue(Name(), version))
                    return;
            }
            more = (version & kMultiPart) && attributes;
        }
    }
    // False when OpenEXR refuses the value: its own reader then refuses the file at the same
    // place, with its own message, before anything past it is sized.
    bool PassValue(const std::string& type, std::uint32_t version)
    {
        const std::uint32_t size = Word();
        if (size > static_cast<std::uint64_t>(std::min<std::int64_t>(Left(), INT32_MAX)))
            ThrowExifError(kReadFailure);
        if (!Imf::Attribute::knownType(type.c_str()))
        {
            m_Stream.Seek(size, 1);
            return true;
        }
        const std::unique_ptr<Imf::Attribute> value(Imf::Attribute::newAttribute(type.c_str()));
        try
        {
            value->readValueFrom(m_Input, static_cast<int>(size), static_cast<int>(version));
        }
        catch (const Iex::BaseExc&)
        {
            return false;
        }
        return true;
    }
    std::int64_t Left() { return m_Size - m_Stream.Seek(0, 1); }
    std::uint8_t Byte()
    {
        std::uint8_t byte = 0;
        if (m_Stream.Read(&byte, 1) != 1)
            ThrowExifError(kReadFailure);
        return byte;
    }
    std::uint32_t Word()
    {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word |= static_cast<std::uint32_t>(Byte()) << (8 * k);
        return word;
    }
    // OpenEXR reads names of up to 255 bytes whatever the file's long-name flag says.
    std::string Name()
    {
        std::string name;
        for (char c = static_cast<char>(Byte()); c != 0; c = static_cast<char>(Byte()))
        {
            if (name.size() == static_cast<std::size_t>(Imf::Name::MAX_LENGTH))
                ThrowExifError(kReadFailure);
            name += c;
        }
        return name;
    }

    Tvk64BitStream& m_Stream;
    Imf::IStream& m_Input;
    const std::int64_t m_Size;
};

// OpenEXR's own exceptions become the system's, with their text; a failure of the adapter
// keeps the adapter's own text.
template <class Adapter, class Body>
void TranslateExrErrors(const Adapter& adapter, const char* adapterText, Body body)
{
    try
    {
        body();
    }
    catch (const Iex::BaseExc& e)
    {
        throw TvkException(adapter.Failed() ? adapter.FailureText(adapterText) : wxString(e.what(), wxConvLocal));
    }
}

struct Window
{
    std::int64_t xMin, yMin, xMax, yMax;
    std::int64_t Width() const { return xMax - xMin + 1; }
    std::int64_t Height() const { return yMax - yMin + 1; }
};

Window WindowOf(const Imath::Box2i& box)
{
    return Window{box.min.x, box.min.y, box.max.x, box.max.y};
}

// Display sizes that are empty or beyond a bitmap's int sides are no OpenEXR image of ours.
void CheckDisplayWindow(const Window& display)
{
    if (display.Width() <= 0 || display.Height() <= 0)
        ThrowExifError("无效的文件格式");
    if (display.Width() > INT32_MAX || display.Height() > INT32_MAX)
        ThrowExifError("位图尺寸太大");
}

float ChannelAsFloat(const std::uint8_t* pixel, TvkPixelDataType type, int channel)
{
    const float value = NormalisedSample(pixel, type, channel);
    return value > 0.0f ? value : 0.0f;
}

// Where OpenEXR must think the frame buffer starts so that the pixel offset pixels from it
// falls on first. For rows far from 0 that start lies outside every object, where pointer
// arithmetic is undefined, so it is computed in integers.
Imf::Rgba* FrameOrigin(Imf::Rgba* first, std::int64_t offset)
{
    return reinterpret_cast<Imf::Rgba*>(reinterpret_cast<std::uintptr_t>(first) -
                                        static_cast<std::uintptr_t>(offset) * sizeof(Imf::Rgba));
}

void ReadDisplayWindow(TvkMemBitmap& bitmap, Imf::RgbaInputFile& file)
{
    const Window display = WindowOf(file.displayWindow());
    const Window data = WindowOf(file.dataWindow());
    CheckDisplayWindow(display);
    const int width = static_cast<int>(display.Width());
    const int height = static_cast<int>(display.Height());
    bitmap.SetSizeAndFormat(width, height, 4, vkpf32BitFloat, false);
    const std::int64_t first = std::max(display.yMin, data.yMin);
    const std::int64_t end = std::min(data.yMax + 1, display.yMax + 1);
    const std::int64_t dataWidth = std::max<std::int64_t>(data.Width(), 0);
    const std::int64_t columnFirst = std::max(display.xMin, data.xMin);
    const std::int64_t columnEnd = std::min(data.xMax + 1, display.xMax + 1);
    const bool anyPixel = end > first && columnEnd > columnFirst;
    if (anyPixel && dataWidth * 8 > INT32_MAX)
        ThrowExifError("位图尺寸太大");
    const std::int64_t bandRows =
        anyPixel ? std::clamp<std::int64_t>(kLoadBandBytes / dataWidth / 8, 1, end - first) : 0;
    std::vector<Imf::Rgba> band(static_cast<std::size_t>(bandRows * dataWidth));
    TvkProgressLevelScope level(bitmap.m_Progress, height);
    TvkBitmapAccess access(bitmap, TvkBitmapAccess::Write);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 16;
    std::int64_t y = display.yMin;
    auto clearRowsUpTo = [&](std::int64_t stop)
    {
        for (; y < stop; ++y)
        {
            const int row = static_cast<int>(y - display.yMin);
            level.StepToItem(row);
            bitmap.KeepLineMapped(row);
            std::memset(bitmap.GetLine(row), 0, rowBytes);
        }
    };
    clearRowsUpTo(anyPixel ? first : display.yMax + 1);
    for (std::int64_t y0 = first; anyPixel && y0 < end; y0 += bandRows)
    {
        const std::int64_t y1 = std::min(y0 + bandRows, end);
        file.setFrameBuffer(FrameOrigin(band.data(), y0 * dataWidth + data.xMin), 1, static_cast<std::size_t>(dataWidth));
        file.readPixels(static_cast<int>(y0), static_cast<int>(y1 - 1));
        for (; y < y1; ++y)
        {
            const int row = static_cast<int>(y - display.yMin);
            level.StepToItem(row);
            bitmap.KeepLineMapped(row);
            float* line = reinterpret_cast<float*>(bitmap.GetLine(row));
            std::memset(line, 0, rowBytes);
            const Imf::Rgba* source = band.data() + (y - y0) * dataWidth;
            for (std::int64_t x = columnFirst; x < columnEnd; ++x)
            {
                const Imf::Rgba& p = source[x - data.xMin];
                float* target = line + 4 * (x - display.xMin);
                target[0] = p.r;
                target[1] = p.g;
                target[2] = p.b;
                target[3] = p.a;
            }
        }
    }
    clearRowsUpTo(display.yMax + 1);
    access.Close();
}

void WriteBands(TvkMemBitmap& bitmap, Imf::RgbaOutputFile& file, bool alpha)
{
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    const int bandRows = static_cast<int>(std::clamp<std::int64_t>(kSaveBandBytes / width / 8, 1, height));
    const int bands = (height - 1) / bandRows + 1;
    std::vector<Imf::Rgba> band(static_cast<std::size_t>(bandRows) * width);
    const TvkPixelFormat format = bitmap.GetPixelFormat();
    const TvkPixelDataType type = format.DataType();
    const int colours = ColourChannelCount(format);
    const int pixelBytes = format.BytesPerPixel();
    TvkProgressLevelScope level(bitmap.m_Progress, bands);
    for (int k = 0; k < bands; ++k)
    {
        level.StepToItem(k);
        const int first = k * bandRows;
        const int rows = std::min(bandRows, height - first);
        for (int r = 0; r < rows; ++r)
        {
            bitmap.KeepLineMapped(first + r);
            const std::uint8_t* pixel = bitmap.GetLine(first + r);
            Imf::Rgba* target = band.data() + static_cast<std::size_t>(r) * width;
            for (int x = 0; x < width; ++x, pixel += pixelBytes)
            {
                const auto channel = [&](int c) { return ChannelAsFloat(pixel, type, colours >= 3 ? c : 0); };
                target[x] = Imf::Rgba(channel(0), channel(1), channel(2),
                                      alpha ? ChannelAsFloat(pixel, type, format.NumChannels() - 1) : 1.0f);
            }
        }
        file.setFrameBuffer(band.data() - static_cast<std::size_t>(first) * width, 1, static_cast<std::size_t>(width));
        file.writePixels(rows);
    }
}

// Opens the file for reading through the system's stream and hands OpenEXR's reader to body;
// OpenEXR's errors become the system's.
template <class Body>
void ReadEXRFile(const wxString& name, Body body)
{
    InitOpenEXR();
    Tvk64BitFileStream stream(name, kReadSharedWithReaders);
    TvkimfIStream input(stream);
    TranslateExrErrors(input, kReadFailure, [&] {
        HeaderWalk(stream, input).CheckDeclaredSizes();
        Imf::RgbaInputFile file(input, Imf::globalThreadCount());
        body(file);
    });
}
}

void InitOpenEXR()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { Imf::staticInitialize(); });
}

bool IsEXRFile(const wxString& name)
{
    const int slash = name.Find('/', true);
    const int dot = name.Find('.', true);
    return dot != wxNOT_FOUND && dot > slash && name.Mid(static_cast<std::size_t>(dot) + 1).Lower() == "exr";
}

void GetEXRFileInfo(const wxString& name, int& width, int& height, TvkPixelFormat& format)
{
    ReadEXRFile(name, [&](Imf::RgbaInputFile& file) {
        const Window display = WindowOf(file.displayWindow());
        CheckDisplayWindow(display);
        width = static_cast<int>(display.Width());
        height = static_cast<int>(display.Height());
        format = TvkPixelFormat(4, vkpf32BitFloat);
    });
}

void LoadEXRFile(TvkMemBitmap& bitmap, const wxString& name)
{
    ReadEXRFile(name, [&](Imf::RgbaInputFile& file) { ReadDisplayWindow(bitmap, file); });
}

void SaveEXRFile(TvkMemBitmap& bitmap, const wxString& name, bool noAlpha)
{
    InitOpenEXR();
    if (bitmap.IsEmpty())
        ThrowExifError("不能保存空的位图");
    const bool alpha = bitmap.GetPixelFormat().HasAlpha() && !noAlpha;
    TvkBitmapAccess access(bitmap, TvkBitmapAccess::Read);
    WriteReplacingFile(name, [&](Tvk64BitStream& stream) {
        TvkimfOStream output(stream);
        TranslateExrErrors(output, kWriteFailure, [&] {
            Imf::Header header(bitmap.GetWidth(), bitmap.GetHeight(), 1.0f, Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y,
                               Imf::PIZ_COMPRESSION);
            Imf::RgbaOutputFile file(output, header, alpha ? Imf::WRITE_RGBA : Imf::WRITE_RGB,
                                     Imf::globalThreadCount());
            WriteBands(bitmap, file, alpha);
        });
        // The file's destructor writes the line offsets and swallows its own errors.
        if (output.Failed())
            throw TvkException(output.FailureText(kWriteFailure));
    });
    access.Close();
}
