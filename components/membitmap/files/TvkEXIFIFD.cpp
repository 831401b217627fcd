// One TIFF image file directory: its entries, thumbnail and strips, reading, writing and dump.
#include "TvkEXIFIFD.h"

#include "Tvk64BitStream.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <numeric>

namespace
{
// Parses a TIFF directory into entries, finds and edits them by tag, and writes them back as a
// sorted table with the values behind it. Read fills the entries first and then fetches strips or
// a thumbnail through them. The reader supplies the load flag, the parse budget and the source
// stream; without the flag a thumbnail stays a position in that stream and is copied later. Write
// has to run at the end of the output, because it sets the stream's size to the end of its table.
constexpr int kStripOffsets = 273;
constexpr int kStripByteCounts = 279;
constexpr int kCompression = 259;
constexpr int kJpegOffset = 513;
constexpr int kJpegLength = 514;

const char* DumpName(int type)
{
    switch (type)
    {
    case kIfdMain:
        return "Main";
    case kIfdExif:
        return "Sub";
    case kIfdInteroperability:
        return "Interoperability";
    case kIfdThumbnail:
        return "Thumbnail";
    case kIfdGps:
        return "GPS";
    case kIfdNikonMakerNote:
        return "Nikon Makernote";
    case kIfdPlainMakerNote:
        return "Genral Makernote";
    default:
        return "Unknwon";
    }
}

// The tag under which a directory links a child of a type it may create; 0 when it may not.
int CreatableChildTag(int parentType, int childType)
{
    if (parentType == kIfdMain && childType == kIfdExif)
        return 34665;
    if (parentType == kIfdMain && childType == kIfdGps)
        return 34853;
    if (parentType == kIfdExif && childType == kIfdInteroperability)
        return 40965;
    return 0;
}
}

TvkEXIFIFD::TvkEXIFIFD(TvkEXIFReader* reader, int type, bool bigEndian, std::int64_t base)
    : m_Reader(reader), m_Type(type), m_BigEndian(bigEndian), m_Base(base)
{
}

TvkEXIFIFD::~TvkEXIFIFD() = default;

std::unique_ptr<TvkEXIFIFD> TvkEXIFIFD::Read(TvkEXIFReader& reader, Tvk64BitStream& stream, std::int64_t base,
                                             bool bigEndian, int type)
{
    TvkEXIFParseBudget& budget = reader.Budget();
    // A fixed cost is charged for each directory before its count is known, so directories without
    // entries use up the budget too.
    budget.TakeEntries(TvkEXIFParseBudget::kDirectoryCost);
    auto directory = std::make_unique<TvkEXIFIFD>(&reader, type, bigEndian, base);
    const std::uint32_t count = ReadUInt16(stream, bigEndian);
    // The count comes from the file, so the table is checked against the stream size before memory
    // is reserved: 100 entries need 1200 bytes from here.
    CheckStreamRange(stream.Seek(0, 1), std::int64_t{count} * 12, budget.streamSize);
    directory->m_Entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::optional<TvkEXIFEntry> entry = TvkEXIFEntry::Read(*directory, stream);
        // The stream is back at the four zero bytes of the ending entry's tag and type, so a
        // caller reading the next offset there gets 0 and ends the chain.
        if (!entry)
            break;
        directory->m_Entries.push_back(std::move(*entry));
    }
    if (type == kIfdMain && reader.GetLoadData() && !reader.IsJpegSource())
        directory->ReadStrips(stream);
    if (type == kIfdThumbnail)
        directory->ReadThumbnail(stream);
    return directory;
}

void TvkEXIFIFD::ReadStrips(Tvk64BitStream& stream)
{
    const TvkEXIFEntry* offsets = FindEntry(kStripOffsets);
    const TvkEXIFEntry* sizes = FindEntry(kStripByteCounts);
    if (!offsets || !sizes)
        return;
    // Puts the stream back on return, so that Read still leaves it at the next offset.
    TvkStreamPositionKeeper keeper(stream);
    TvkEXIFParseBudget& budget = m_Reader->Budget();
    // Strips are added one by one as they are read: a count in an entry of an unknown type
    // holds no values, and only values that are there are trusted for allocating.
    const std::uint32_t count = std::min(offsets->GetCount(), sizes->GetCount());
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // GetInt is signed; the cast keeps offsets from 2 GiB up positive, so 0x80000000 becomes
        // 2147483648 and not a negative position.
        const std::int64_t position = m_Base + static_cast<std::uint32_t>(offsets->GetInt(i));
        const std::int64_t size = static_cast<std::uint32_t>(sizes->GetInt(i));
        if (position + size > budget.streamSize)
            ThrowExifError("意外结束文件当读取 strip 时");
        budget.TakeBytes(position, size);
        std::vector<std::uint8_t>& strip = m_Strips.emplace_back(static_cast<std::size_t>(size));
        SeekTo(stream, position);
        if (size > 0 && stream.Read(strip.data(), static_cast<int>(size)) != size)
            ThrowExifError("意外结束文件当读取 strip 时");
    }
}

void TvkEXIFIFD::ReadThumbnail(Tvk64BitStream& stream)
{
    const TvkEXIFEntry* compression = FindEntry(kCompression);
    if (!compression)
        return;
    const std::int32_t scheme = compression->GetInt();
    // Scheme 6 (JPEG) uses tags 513 and 514, scheme 1 (uncompressed) uses 273 and 279. Another
    // scheme gives tag 0, which skips both lookups and leaves no thumbnail.
    const int offsetTag = scheme == 6 ? kJpegOffset : scheme == 1 ? kStripOffsets : 0;
    const int lengthTag = scheme == 6 ? kJpegLength : kStripByteCounts;
    const TvkEXIFEntry* offset = offsetTag ? FindEntry(offsetTag) : nullptr;
    const TvkEXIFEntry* length = offsetTag ? FindEntry(lengthTag) : nullptr;
    if (!offset || !length)
        return;
    // An uncompressed thumbnail may list several strip sizes; they are added up and taken as one
    // run from the first offset. Sizes 4000 and 1500 give 5500 bytes.
    std::int64_t size = 0;
    for (std::uint32_t i = 0; i < length->GetCount(); ++i)
        size += static_cast<std::uint32_t>(length->GetInt(i));
    const std::int64_t position = m_Base + static_cast<std::uint32_t>(offset->GetInt());
    m_Reader->Budget().TakeBytes(position, size);
    m_ThumbnailSize = size;
    if (!m_Reader->GetLoadData())
    {
        m_ThumbnailPosition = position;
        return;
    }
    TvkStreamPositionKeeper keeper(stream);
    m_Thumbnail.resize(static_cast<std::size_t>(size));
    SeekTo(stream, position);
    ReadExact(stream, m_Thumbnail.data(), size);
    m_HasThumbnail = true;
}

// Searches linearly, as entries stay in file or insertion order. When a file repeats a tag the
// first entry is found, though the others are kept and written too.
int TvkEXIFIFD::IndexOfTag(int tag) const
{
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].GetTag() == tag)
            return static_cast<int>(i);
    return -1;
}

TvkEXIFEntry* TvkEXIFIFD::FindEntry(int tag)
{
    const int index = IndexOfTag(tag);
    return index < 0 ? nullptr : &m_Entries[static_cast<std::size_t>(index)];
}

const TvkEXIFEntry* TvkEXIFIFD::FindEntry(int tag) const
{
    const int index = IndexOfTag(tag);
    return index < 0 ? nullptr : &m_Entries[static_cast<std::size_t>(index)];
}

std::int32_t TvkEXIFIFD::GetIntRequired(int tag) const
{
    const TvkEXIFEntry* entry = FindEntry(tag);
    // The text is translated before it is formatted, so a translation has to keep the %d.
    if (!entry)
        throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("必需的标志 %d 未找到")), tag));
    return entry->GetInt();
}

std::int32_t TvkEXIFIFD::GetIntDefault(int tag, std::int32_t fallback) const
{
    const TvkEXIFEntry* entry = FindEntry(tag);
    return entry ? entry->GetInt() : fallback;
}

double TvkEXIFIFD::GetDoubleDefault(int tag, double fallback) const
{
    const TvkEXIFEntry* entry = FindEntry(tag);
    return entry ? entry->GetDouble() : fallback;
}

TvkEXIFEntry& TvkEXIFIFD::AddEntry(TvkEXIFEntry entry)
{
    const int tag = entry.GetTag();
    std::erase_if(m_Entries, [tag](const TvkEXIFEntry& e) { return e.GetTag() == tag; });
    // Byte order and source stream are looked up through this pointer. The value bytes are not
    // converted here, so the entry must have been made in this directory's byte order.
    entry.m_Directory = this;
    return m_Entries.emplace_back(std::move(entry));
}

void TvkEXIFIFD::RemoveEntry(std::size_t index)
{
    if (index >= m_Entries.size())
        ThrowExifError("索引超出界限");
    m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(index));
}

TvkEXIFIFD* TvkEXIFIFD::GetSubIFD(int type, bool create)
{
    TvkEXIFIFD* found = nullptr;
    for (TvkEXIFEntry& entry : m_Entries)
        if (entry.IsLink() && entry.GetChild()->GetType() == type)
            found = entry.GetChild();
    if (found || !create)
        return found;
    const int tag = CreatableChildTag(m_Type, type);
    if (tag == 0)
        ThrowExifError("只能创建主 IFD 的 子 IFD");
    // The child takes over its parent's byte order and base. An ordinary entry that already holds
    // the tag is replaced by AddEntry.
    TvkEXIFEntry link(this, tag, kExifLink, 1u);
    link.m_Child = std::make_unique<TvkEXIFIFD>(m_Reader, type, m_BigEndian, m_Base);
    return AddEntry(std::move(link)).GetChild();
}

void TvkEXIFIFD::AppendThumbnail(Tvk64BitStream& target) const
{
    // The range recorded by ReadThumbnail is copied only when no bytes were loaded, and then the
    // reader's source stream must still be readable.
    if (m_HasThumbnail)
        WriteBytes(target, m_Thumbnail.data(), static_cast<std::int64_t>(m_Thumbnail.size()));
    else if (m_ThumbnailPosition >= 0)
        CopyStreamRange(target, *m_Reader->GetStream(), m_ThumbnailPosition, m_ThumbnailSize);
}

void TvkEXIFIFD::Write(Tvk64BitStream& stream, std::int64_t base, bool last) const
{
    if (m_Type == kIfdNikonMakerNote)
        ThrowExifError("To Do! Nikon MakerNote");
    if (m_Entries.size() > 0xFFFF)
        ThrowInvalidExifData();
    WriteUInt16(stream, static_cast<std::uint32_t>(m_Entries.size()), m_BigEndian);
    const std::int64_t tableStart = stream.Seek(0, 1);
    // Twelve bytes per entry and four for the next offset: 3 entries put the end 40 bytes after
    // the start. Reserving the table first makes values appended at the stream's end land behind
    // it.
    const std::int64_t tableEnd = tableStart + static_cast<std::int64_t>(m_Entries.size()) * 12 + 4;
    stream.SetSize(tableEnd);
    if (stream.GetSize() != tableEnd)
        ThrowExifError("SetStreamSize 失败");
    SeekTo(stream, tableStart);
    // Indices are sorted because TIFF wants ascending tags while this const method must leave
    // m_Entries alone. The stable sort keeps repeated tags in their stored order.
    std::vector<std::size_t> order(m_Entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return m_Entries[a].GetTag() < m_Entries[b].GetTag(); });
    for (std::size_t index : order)
        m_Entries[index].Write(stream, base);
    // Each entry's Write must leave the stream after its 12 bytes for this field to land behind
    // the table. The size now covers all values, so it is where the next directory starts, and the
    // seek below puts the caller there.
    WriteUInt32(stream, last ? 0 : CheckedFileOffset(stream.GetSize() - base), m_BigEndian);
    stream.Seek(0, 2);
}

wxString TvkEXIFIFD::Dump(int indent) const
{
    wxString text = wxString(' ', indent) + "IFD: type=" + DumpName(m_Type);
    if (m_ThumbnailSize != 0)
        text += wxString::Format(", thumbnailsize=%lld", static_cast<long long>(m_ThumbnailSize));
    text += "\n";
    for (const TvkEXIFEntry& entry : m_Entries)
        text += entry.Dump(indent + 2);
    return text;
}
