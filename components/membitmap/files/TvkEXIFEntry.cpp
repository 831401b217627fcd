// One entry of a TIFF directory: tag, field type, count and value bytes, or a link to a child directory.
#include "TvkEXIFEntry.h"

#include "TbqLocalText.h"
#include "Tvk64BitStream.h"
#include "TvkEXIFIFD.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkEXIFTagNames.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr int kMakerNoteTag = 37500;

// The child directory type that a tag links to in a directory of the given type; 0 for none.
int LinkedDirectoryType(int directoryType, int tag)
{
    // A tag number links to a directory only inside the right parent; the same number in another
    // directory type stays an ordinary value.
    if (directoryType == kIfdMain)
    {
        switch (tag)
        {
        case 34665:
            return kIfdExif;
        case 34853:
            return kIfdGps;
        case 330:
            return kIfdSubIfds;
        default:
            return 0;
        }
    }
    if (directoryType == kIfdExif && tag == 40965)
        return kIfdInteroperability;
    return 0;
}

// A float value that is no number (NaN, infinity) is kept as 0, as the writer stores a NaN:
// every reader of the value takes 0 as "not known", and nothing non-finite reaches a project.
double FiniteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}
}

// The value starts as zeros in memory, so the entry is complete before any setter runs and needs
// no source stream.
TvkEXIFEntry::TvkEXIFEntry(TvkEXIFIFD* directory, int tag, int type, std::uint32_t count)
    : m_Directory(directory), m_Count(count), m_Type(type), m_Tag(static_cast<std::uint16_t>(tag))
{
    AllocateValue(GetValueSize());
}

TvkEXIFEntry::TvkEXIFEntry(TvkEXIFIFD* directory, int tag, std::int32_t value, TvkEXIFFieldType type)
    : TvkEXIFEntry(directory, tag, static_cast<int>(type), 1u)
{
    SetInt(0, value);
}

// The count is the UTF-8 length plus one for the terminating NUL. Only the text is copied, because
// the freshly allocated value is already zeroed: "abc" gives count 4 and still fits the small
// buffer, "Nikon" gives 6 and goes to the large one.
TvkEXIFEntry::TvkEXIFEntry(TvkEXIFIFD* directory, int tag, const wxString& text)
    : TvkEXIFEntry(directory, tag, kExifAscii, static_cast<std::uint32_t>(text.utf8_str().length() + 1))
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::memcpy(MutableValueBytes(), utf8.data(), utf8.length());
}

TvkEXIFEntry::TvkEXIFEntry(TvkEXIFEntry&& other) noexcept = default;
TvkEXIFEntry& TvkEXIFEntry::operator=(TvkEXIFEntry&& other) noexcept = default;
TvkEXIFEntry::~TvkEXIFEntry() = default;

// Multiplied in 64 bits because the count can use all 32: 0x20000000 rationals of 8 bytes would
// wrap to 0 in 32-bit arithmetic and pass the size checks.
std::int64_t TvkEXIFEntry::GetValueSize() const
{
    return std::int64_t{m_Count} * GetEXIFTypeSize(m_Type);
}

// Up to four bytes live in m_Small, longer values in m_Large, both zeroed. From here the value
// belongs to memory, so the source position is dropped; m_Position counts only while m_InMemory is
// false.
void TvkEXIFEntry::AllocateValue(std::int64_t size)
{
    std::memset(m_Small, 0, sizeof m_Small);
    m_Large.reset(size > 4 ? new std::uint8_t[static_cast<std::size_t>(size)]() : nullptr);
    m_InMemory = true;
    m_Position = -1;
}

// Does not load anything: the bytes mean something only while m_InMemory is true, which the
// callers check first.
const std::uint8_t* TvkEXIFEntry::ValueBytes() const
{
    return m_Large ? m_Large.get() : m_Small;
}

std::uint8_t* TvkEXIFEntry::MutableValueBytes()
{
    // A value still in the source must be loaded before it is changed, or the other elements would
    // be lost.
    LoadValue();
    return m_Large ? m_Large.get() : m_Small;
}

bool TvkEXIFEntry::BigEndian() const
{
    return m_Directory->IsBigEndian();
}

// Needed only for values that are not loaded; a directory without a reader, or a reader without a
// stream, throws here.
Tvk64BitStream& TvkEXIFEntry::SourceStream() const
{
    Tvk64BitStream* stream = m_Directory->GetReader() ? m_Directory->GetReader()->GetStream() : nullptr;
    if (!stream)
        ThrowInvalidExifData();
    return *stream;
}

// The offset counts from the start of the value. Callers check beforehand that offset + size stays
// within GetValueSize(), as nothing here does. An unloaded value is fetched from the reader's
// stream without becoming loaded, so const getters can use it.
void TvkEXIFEntry::ReadValueBytes(std::int64_t offset, void* out, int size) const
{
    if (m_InMemory)
    {
        std::memcpy(out, ValueBytes() + offset, static_cast<std::size_t>(size));
        return;
    }
    Tvk64BitStream& stream = SourceStream();
    TvkStreamPositionKeeper keeper(stream);
    SeekTo(stream, m_Position + offset);
    ReadExact(stream, out, size);
}

// Reads into a separate buffer and changes the entry only afterwards. If the read throws, the
// entry still points at its source position and can be tried again.
void TvkEXIFEntry::LoadValue()
{
    if (m_InMemory)
        return;
    const std::int64_t size = GetValueSize();
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[static_cast<std::size_t>(std::max<std::int64_t>(size, 1))]());
    if (size > 0)
        ReadValueBytes(0, bytes.get(), static_cast<int>(size));
    if (size > 4)
        m_Large = std::move(bytes);
    else
        std::memcpy(m_Small, bytes.get(), static_cast<std::size_t>(size));
    m_InMemory = true;
    m_Position = -1;
}

// A type of 0 means the entry's own; another integer type reinterprets the stored bytes. That is
// why the limit is the size in bytes and not the count: one 4-byte LONG read as SHORT has the
// indexes 0 and 1.
std::int32_t TvkEXIFEntry::GetInt(std::uint32_t index, int type) const
{
    const int valueType = type ? type : m_Type;
    const int size = GetEXIFTypeSize(valueType);
    if (IsLink() || !IsEXIFIntegerType(valueType) || (std::int64_t{index} + 1) * size > GetValueSize())
        ThrowExifError("未能获得 EXIF 值");
    std::uint8_t bytes[4];
    ReadValueBytes(std::int64_t{index} * size, bytes, size);
    return static_cast<std::int32_t>(DecodeUnsigned(bytes, size, BigEndian()));
}

double TvkEXIFEntry::GetDouble(std::uint32_t index, int type) const
{
    const int valueType = type ? type : m_Type;
    const int size = GetEXIFTypeSize(valueType);
    // Both limits matter when another type is asked for. Four SHORT values hold 8 bytes, so read
    // as rationals only index 0 fits, although the count would allow four.
    if (index >= m_Count || (std::int64_t{index} + 1) * size > GetValueSize())
        ThrowExifError("索引超出范围");
    if (IsLink())
        ThrowExifError("未能获得 EXIF 值");
    if (IsEXIFIntegerType(valueType))
        return GetInt(index, valueType);
    std::uint8_t bytes[8];
    ReadValueBytes(std::int64_t{index} * size, bytes, size);
    switch (valueType)
    {
    case kExifRational:
    {
        const std::uint32_t numerator = DecodeUnsigned(bytes, 4, BigEndian());
        const std::uint32_t denominator = DecodeUnsigned(bytes + 4, 4, BigEndian());
        // A zero denominator counts as 1, which keeps the result finite: 0/0 gives 0 and 5/0 gives
        // 5.
        return static_cast<double>(numerator) / (denominator == 0 ? 1.0 : static_cast<double>(denominator));
    }
    case kExifSRational:
    {
        const auto numerator = static_cast<std::int32_t>(DecodeUnsigned(bytes, 4, BigEndian()));
        const auto denominator = static_cast<std::int32_t>(DecodeUnsigned(bytes + 4, 4, BigEndian()));
        return static_cast<double>(numerator) / (denominator == 0 ? 1.0 : static_cast<double>(denominator));
    }
    case kExifFloat:
        return FiniteOrZero(std::bit_cast<float>(DecodeUnsigned(bytes, 4, BigEndian())));
    case kExifDouble:
        // The bit cast takes the bytes in the host's order, so big-endian file bytes are reversed
        // first, as a little-endian host needs.
        if (BigEndian())
            ReverseBytes(bytes, 8);
        return FiniteOrZero(std::bit_cast<double>(bytes));
    default:
        ThrowExifError("未能获得 EXIF 值");
    }
}

// Takes m_Count bytes and ends the text at the first NUL, so padding disappears: "Canon" followed
// by three NUL bytes has count 8 and returns five characters. A count of 0 gives an empty string.
wxString TvkEXIFEntry::GetString(int type) const
{
    const int valueType = type ? type : m_Type;
    if (IsLink() || (valueType != kExifAscii && valueType != kExifUndefined) || m_Count > GetValueSize())
        ThrowExifError("未能获得 EXIF 值");
    std::string bytes(m_Count, '\0');
    if (m_Count > 0)
        ReadValueBytes(0, bytes.data(), static_cast<int>(m_Count));
    bytes.resize(std::strlen(bytes.c_str()));
    return LocalTextToString(bytes);
}

// Changes one existing element; the count and the field type stay as they are, so an index at or
// past the count throws instead of growing the value.
void TvkEXIFEntry::SetInt(std::uint32_t index, std::int32_t value)
{
    if (index >= m_Count)
        ThrowExifError("索引超出界限");
    if (!IsEXIFIntegerType(m_Type))
        ThrowExifError("错误的数据类型");
    const int size = GetEXIFTypeSize(m_Type);
    EncodeUnsigned(MutableValueBytes() + std::int64_t{index} * size, static_cast<std::uint32_t>(value), size,
                   BigEndian());
}

// Each element is 8 bytes, numerator first. The terms are stored as raw 32-bit patterns, so
// callers keep them non-negative for kExifRational: a numerator of -1 would read back as
// 4294967295.
void TvkEXIFEntry::SetRational(std::uint32_t index, std::int32_t numerator, std::int32_t denominator)
{
    if (index >= m_Count)
        ThrowExifError("索引超出界限");
    if (m_Type != kExifRational && m_Type != kExifSRational)
        ThrowExifError("错误的数据类型");
    std::uint8_t* bytes = MutableValueBytes() + std::int64_t{index} * 8;
    EncodeUnsigned(bytes, static_cast<std::uint32_t>(numerator), 4, BigEndian());
    EncodeUnsigned(bytes + 4, static_cast<std::uint32_t>(denominator), 4, BigEndian());
}

// Works on the magnitude and puts the sign back on the numerator at the end. NaN is stored as 0/1,
// and a negative value throws for the unsigned type.
void TvkEXIFEntry::SetRationalFromDouble(std::uint32_t index, double value)
{
    if (m_Type != kExifRational && m_Type != kExifSRational)
        ThrowExifError("错误的数据类型");
    if (std::isnan(value))
    {
        SetRational(index, 0, 1);
        return;
    }
    const bool negative = value < 0;
    if (negative)
    {
        if (m_Type == kExifRational)
            ThrowExifError("企图把负值放到无符号的容器");
        value = -value;
    }
    // The largest signed 32-bit number bounds both terms. Whole values from 1 up get the
    // denominator 1, so 50 becomes 50/1; other values above 1 use the largest numerator for
    // precision, so 2.8 becomes 2147483647/766958445.
    constexpr double d = 2147483647.0;
    double numerator = d, denominator = 1;
    if (value > d)
    {
        // Beyond the range of the terms (infinity included): the largest magnitude there is.
    }
    else if (value < 1)
    {
        // Below 1, an inverse that is whole within the tolerance gives a readable 1/n: 0.004
        // becomes 1/250. Otherwise the denominator is the largest one, so 0.3 becomes
        // 644245094/2147483647. The inverse is set to 0 for tiny values, which also avoids
        // dividing by zero.
        const double inverse = value >= 1 / d ? 1 / value : 0;
        if (inverse > 0 && std::fabs(inverse - std::floor(inverse + 0.5)) / inverse < 1e-9)
            numerator = 1, denominator = std::floor(inverse + 0.5);
        else
            numerator = std::floor(value * d + 0.5), denominator = d;
    }
    else if (std::fabs(value - std::floor(value + 0.5)) / value < 1e-9)
        numerator = std::floor(value + 0.5), denominator = 1;
    else
        numerator = d, denominator = std::floor(d / value + 0.5);
    const auto n = static_cast<std::int32_t>(numerator);
    // The magnitude never exceeds 2147483647, so negating it cannot overflow.
    SetRational(index, negative ? -n : n, static_cast<std::int32_t>(denominator));
}

// Start and count are in bytes, and the bytes are copied as given, without byte-order conversion.
// The element count is a limit too: of four SHORT values only the first 4 of 8 bytes can be set
// here.
void TvkEXIFEntry::SetBytes(const void* data, std::int64_t start, std::int64_t count)
{
    if (start < 0 || count < 0 || start + count > std::int64_t{m_Count} || start + count > GetValueSize())
        ThrowExifError("索引超出界限");
    if (count > 0)
        std::memcpy(MutableValueBytes() + start, data, static_cast<std::size_t>(count));
}

wxString TvkEXIFEntry::GetTagName() const
{
    const char* name = GetEXIFTagName(m_Directory->GetType(), m_Tag);
    return name ? wxString(name) : wxString();
}

// Expects the stream at the start of a 12-byte entry: tag, type, count and a 4-byte value field.
// Links are tried first, since they replace the value. Reading either one may move the stream far
// away, so it is put back just behind the entry for the next call.
std::optional<TvkEXIFEntry> TvkEXIFEntry::Read(TvkEXIFIFD& directory, Tvk64BitStream& stream)
{
    const bool bigEndian = directory.IsBigEndian();
    const std::int64_t start = stream.Seek(0, 1);
    TvkEXIFEntry entry;
    entry.m_Directory = &directory;
    entry.m_Tag = static_cast<std::uint16_t>(ReadUInt16(stream, bigEndian));
    entry.m_Type = static_cast<std::int32_t>(ReadUInt16(stream, bigEndian));
    entry.m_Count = ReadUInt32(stream, bigEndian);
    if (entry.m_Tag == 0 && entry.m_Type == 0)
    {
        // An all-zero entry ends the directory; its first four bytes then read as a next offset of 0.
        SeekTo(stream, start);
        return std::nullopt;
    }
    // Charged before any child directory or value is read, so the budget covers the entry whatever
    // it turns out to hold.
    directory.GetReader()->Budget().TakeEntries(1);
    const std::int64_t valueField = start + 8;
    if (!entry.ReadLinkIfAny(stream, valueField))
        entry.ReadValueOrPosition(stream, valueField);
    SeekTo(stream, valueField + 4);
    return entry;
}

void TvkEXIFEntry::ReadValueOrPosition(Tvk64BitStream& stream, std::int64_t valueField)
{
    TvkEXIFReader& reader = *m_Directory->GetReader();
    const std::int64_t size = GetValueSize();
    SeekTo(stream, valueField);
    std::int64_t position = valueField;
    // Up to four bytes sit in the value field itself; a longer value leaves there an offset from
    // the directory's base. Two SHORT values are inline, three take 6 bytes elsewhere. The budget
    // is charged before AllocateValue, so a forged count is met before memory is claimed for it.
    if (size > 4)
    {
        position = m_Directory->GetBasePosition() + ReadUInt32(stream, BigEndian());
        reader.Budget().TakeBytes(position, size);
    }
    else
        CheckStreamRange(position, 4, reader.Budget().streamSize);
    // Without data loading only the position is kept, and the getters read from the stream on
    // demand; the stream must then outlive such use.
    if (!reader.GetLoadData())
    {
        m_Position = position;
        m_InMemory = false;
        return;
    }
    AllocateValue(size);
    SeekTo(stream, position);
    ReadExact(stream, size > 4 ? m_Large.get() : m_Small, size);
}

// Returns false when the entry is an ordinary value that the caller still has to read; true means
// m_Child is filled.
bool TvkEXIFEntry::ReadLinkIfAny(Tvk64BitStream& stream, std::int64_t valueField)
{
    const int directoryType = m_Directory->GetType();
    const std::int64_t base = m_Directory->GetBasePosition();
    int childType = LinkedDirectoryType(directoryType, m_Tag);
    if (childType == 0 && directoryType == kIfdExif && m_Tag == kMakerNoteTag && m_Type == kExifUndefined &&
        m_Count >= 14)
    {
        bool nikonBigEndian = false;
        std::int64_t nikonBase = 0;
        childType = MakerNoteType(stream, valueField, nikonBigEndian, nikonBase);
        // Relies on MakerNoteType leaving the stream just behind the 12 header bytes. For a note
        // at 1000 the base is 1010, the stream stands at 1012 and the directory is read at 1018.
        if (childType == kIfdNikonMakerNote)
        {
            // The directory follows the rest of the note's own TIFF header.
            ReadChild(stream, stream.Seek(0, 1) + 6, nikonBase, nikonBigEndian, kIfdNikonMakerNote);
            return true;
        }
        // The count was the note's length in bytes; as a link it must be 1 to pass the check
        // below.
        if (childType == kIfdPlainMakerNote)
            m_Count = 1;
    }
    if (childType == 0)
        return false;
    if (m_Count != 1)
        ThrowExifError("子 IFD 的数组不被支持");
    SeekTo(stream, valueField);
    const std::int64_t offset = ReadUInt32(stream, BigEndian());
    ReadChild(stream, base + offset, base, BigEndian(), childType);
    return true;
}

// Decides by content. A Nikon header with its own byte-order mark wins; otherwise the note must
// look like a bare directory in every entry. A result of 0 keeps it as plain bytes.
int TvkEXIFEntry::MakerNoteType(Tvk64BitStream& stream, std::int64_t valueField, bool& nikonBigEndian,
                                std::int64_t& nikonBase)
{
    const std::int64_t base = m_Directory->GetBasePosition();
    SeekTo(stream, valueField);
    const std::int64_t noteStart = base + ReadUInt32(stream, BigEndian());
    const std::int64_t noteEnd = noteStart + m_Count;
    SeekWithin(stream, noteStart, m_Directory->GetReader()->Budget().streamSize);
    std::uint8_t header[12];
    ReadExact(stream, header, sizeof header);
    if (std::memcmp(header, "Nikon", 5) == 0 && header[10] == header[11] && (header[10] == 'I' || header[10] == 'M'))
    {
        nikonBigEndian = header[10] == 'M';
        // Offsets of the note count from its own header; positions keep their low 32 bits.
        nikonBase = (noteStart + 10) & 0xFFFFFFFF;
        return kIfdNikonMakerNote;
    }
    SeekTo(stream, noteStart);
    const std::uint32_t entryCount = ReadUInt16(stream, BigEndian());
    // The entries and their 2-byte count must fit in the note: 200 bytes hold at most 16 entries,
    // as 16 * 12 + 2 is 194 and 17 would need 206.
    if (std::int64_t{entryCount} * 12 + 2 > m_Count)
        return 0;
    for (std::uint32_t i = 0; i < entryCount; ++i)
    {
        ReadUInt16(stream, BigEndian());
        const std::uint32_t type = ReadUInt16(stream, BigEndian());
        const std::uint32_t count = ReadUInt32(stream, BigEndian());
        const std::int64_t valueStart = base + ReadUInt32(stream, BigEndian());
        const std::int64_t size = std::int64_t{count} * GetEXIFTypeSize(static_cast<int>(type));
        if (type < 1 || type > 12 || size >= 65536)
            return 0;
        // Values outside their entry must at least overlap the note. With a note from 1000 to
        // 1200, 20 bytes at 1190 pass, but a value at 1200 rejects the whole note.
        if (size > 4 && !(valueStart < noteEnd && valueStart + size > noteStart))
            return 0;
    }
    return kIfdPlainMakerNote;
}

// The entry turns into a link only after the child has been read. It then holds no value bytes of
// its own, and being marked as in memory keeps LoadValue from looking for them.
void TvkEXIFEntry::ReadChild(Tvk64BitStream& stream, std::int64_t position, std::int64_t base, bool bigEndian,
                             int childType)
{
    SeekWithin(stream, position, m_Directory->GetReader()->Budget().streamSize);
    m_Child = TvkEXIFIFD::Read(*m_Directory->GetReader(), stream, base, bigEndian, childType);
    m_Type = kExifLink;
    m_Position = -1;
    m_InMemory = true;
}

// Writes the 12 bytes at the current position and appends anything longer at the stream's end,
// then returns behind the entry. The caller must already have extended the stream past this entry,
// because the end is taken as the offset before the field is written.
void TvkEXIFEntry::Write(Tvk64BitStream& stream, std::int64_t base) const
{
    const bool bigEndian = BigEndian();
    WriteUInt16(stream, m_Tag, bigEndian);
    if (IsLink())
    {
        // A link is written as one LONG whatever type it was read with, since ReadChild replaced
        // that type.
        WriteUInt16(stream, kExifLong, bigEndian);
        WriteUInt32(stream, 1, bigEndian);
        WriteUInt32(stream, CheckedFileOffset(stream.GetSize() - base), bigEndian);
        const std::int64_t entryEnd = stream.Seek(0, 1);
        stream.Seek(0, 2);
        m_Child->Write(stream, base, true);
        SeekTo(stream, entryEnd);
        return;
    }
    WriteUInt16(stream, static_cast<std::uint32_t>(m_Type), bigEndian);
    WriteUInt32(stream, m_Count, bigEndian);
    WriteValueField(stream, base);
}

void TvkEXIFEntry::WriteValueField(Tvk64BitStream& stream, std::int64_t base) const
{
    const bool bigEndian = BigEndian();
    const std::int64_t size = GetValueSize();
    // In a thumbnail directory these two tags hold the position of the image data. The old number
    // would be wrong in the new stream, so it is computed again even though it fits in the field.
    const bool thumbnailOffset = m_Directory->GetType() == kIfdThumbnail && (m_Tag == 513 || m_Tag == 273) &&
                                 m_Directory->HasThumbnail();
    if (size > 4 || thumbnailOffset)
    {
        const std::uint32_t offset = CheckedFileOffset(stream.GetSize() - base);
        std::uint8_t field[4] = {0, 0, 0, 0};
        if (size > 4)
            EncodeUnsigned(field, offset, 4, bigEndian);
        else
        {
            // The thumbnail moves to the stream's end; its one offset value says where.
            const int valueSize = std::max(GetEXIFTypeSize(m_Type), 1);
            // A SHORT offset reaches only 65535: 70000 shifted right by 16 leaves 1, so it throws
            // instead of being cut.
            if (valueSize < 4 && offset >> (8 * valueSize) != 0)
                ThrowInvalidExifData();
            EncodeUnsigned(field, offset, std::min(valueSize, 4), bigEndian);
        }
        WriteBytes(stream, field, 4);
        const std::int64_t entryEnd = stream.Seek(0, 1);
        stream.Seek(0, 2);
        if (size > 4)
            AppendValue(stream);
        else
            m_Directory->AppendThumbnail(stream);
        SeekTo(stream, entryEnd);
        return;
    }
    // Small values are copied without the source's padding bytes, so loaded and not loaded
    // directories write the same bytes.
    std::uint8_t field[4] = {0, 0, 0, 0};
    if (size > 0)
        ReadValueBytes(0, field, static_cast<int>(size));
    WriteBytes(stream, field, 4);
}

// An unloaded value is copied from source to target without being loaded. The bytes go out
// unchanged, which fits because Write also uses the directory's own byte order.
void TvkEXIFEntry::AppendValue(Tvk64BitStream& target) const
{
    if (m_InMemory)
        WriteBytes(target, ValueBytes(), GetValueSize());
    else
        CopyStreamRange(target, SourceStream(), m_Position, GetValueSize());
}

wxString TvkEXIFEntry::Dump(int indent) const
{
    // A link prints no line of its own; the child directory's dump takes its place.
    if (IsLink())
        return m_Child->Dump(indent);
    const wxString name = GetTagName();
    wxString text = wxString(' ', indent) + (name.empty() ? wxString::Format("0x%x", m_Tag) : name);
    // Tested before the numeric range, because the ASCII type number lies inside it.
    if (m_Type == kExifAscii)
        text += ": \"" + GetString() + "\"";
    else if (m_Type >= kExifByte && m_Type <= kExifDouble)
    {
        text += ": ";
        // Long arrays are cut after ten numbers: 64 values print ten and then ", ... (64 values)".
        const std::uint32_t shown = std::min<std::uint32_t>(m_Count, 10);
        for (std::uint32_t i = 0; i < shown; ++i)
            text += (i ? ", " : "") + wxString::Format("%9g", GetDouble(i));
        if (m_Count > 10)
            text += wxString::Format(", ... (%u values)", m_Count);
    }
    return text + "\n";
}
