// The user's list of named lenses and its text file "lensdb.orl".
#include "TorxLensDatabase.h"

#include "TbqFileSystem.h"
#include "TbqNumberText.h"
#include "TbqStringSplitting.h"
#include "TbqTextEncoding.h"
#include "TbqTextFiles.h"
#include "TvkException.h"
#include "TvkTranslation.h"


namespace
{
// Keeps an ordered list of lenses and carries it to and from a text with one line per lens.
// Parsing takes words off the front of a line one after another, so the order of reads in
// ParseEntryLine must match the order of writes in FormatLensDatabaseText. A load fills a separate
// list that is handed over only once the whole text has converted. A failed load blocks saving to
// that path until the file there loads.
double NextDouble(wxString& line)
{
    wxString word;
    ExtractFirstArgument(line, word);
    return StringToDouble(word);
}

// The line is taken by value because the parsing eats it up word by word.
void ParseEntryLine(wxString line, TorxLensDatabaseEntry& entry)
{
    ExtractFirstArgument(line, entry.name);
    entry.lens.hfov = NextDouble(line);
    wxString typeWord;
    ExtractFirstArgument(line, typeWord);
    entry.lens.lensType = StringToInt(typeWord);
    entry.lens.a = NextDouble(line);
    entry.lens.b = NextDouble(line);
    entry.lens.c = NextDouble(line);
    entry.shift.first = NextDouble(line);
    entry.shift.second = NextDouble(line);
    // A line may end after the shift; the shear then keeps its defaults.
    if (TrimString(line).empty())
        return;
    entry.shear.first = NextDouble(line);
    entry.shear.second = NextDouble(line);
}

// A line feed would split the entry and a double quote would end the name early, so both are
// replaced: 24" wide is read back as 24' wide.
wxString QuotedName(const wxString& name)
{
    return '"' + ReplaceChar(ReplaceChar(name, '\n', ' '), '"', '\'') + '"';
}
}

TorxLensDatabase::TorxLensDatabase() = default;

TorxLensDatabase::~TorxLensDatabase()
{
    Clear();
}

void TorxLensDatabase::Clear()
{
    m_Entries.clear();
}

int TorxLensDatabase::GetCount() const
{
    return static_cast<int>(m_Entries.size());
}

TorxLensDatabaseEntry& TorxLensDatabase::GetEntry(int index)
{
    TVK_ASSERT(index >= 0 && index < GetCount());
    return *m_Entries[index];
}

const TorxLensDatabaseEntry& TorxLensDatabase::GetEntry(int index) const
{
    TVK_ASSERT(index >= 0 && index < GetCount());
    return *m_Entries[index];
}

int TorxLensDatabase::FindByName(const wxString& name) const
{
    const wxString wanted = name.Lower();
    for (int i = 0; i < GetCount(); ++i)
        if (m_Entries[i]->name.Lower() == wanted)
            return i;
    return -1;
}

TorxLensDatabaseEntry& TorxLensDatabase::InsertAt(int index)
{
    if (index < 0 || index > GetCount())
        throw TvkException(TranslateText(wxString::FromUTF8("企图插入一个条目在非法的位置")));
    auto entry = std::make_unique<TorxLensDatabaseEntry>();
    // Taken before the pointer is moved into the list. The entry itself stays where it is on the
    // heap, so the reference outlives later insertions.
    TorxLensDatabaseEntry& inserted = *entry;
    m_Entries.insert(m_Entries.begin() + index, std::move(entry));
    return inserted;
}

TorxLensDatabaseEntry& TorxLensDatabase::Append()
{
    return InsertAt(GetCount());
}

TorxLensDatabaseEntry& TorxLensDatabase::AddOrReplace(const wxString& name)
{
    const int found = FindByName(name);
    TorxLensDatabaseEntry& entry = found >= 0 ? GetEntry(found) : Append();
    // A found entry changes only its spelling here, from "wide" to "Wide" say; its lens values
    // stay until the caller overwrites them.
    entry.name = name;
    return entry;
}

void TorxLensDatabase::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        throw TvkException(TranslateText(wxString::FromUTF8("企图移除一个条目在非法的位置")));
    m_Entries.erase(m_Entries.begin() + index);
}

void TorxLensDatabase::TakeEntriesFrom(TorxLensDatabase& other)
{
    // Reserving first means that running out of memory leaves both lists untouched, as the moves
    // that follow need no new storage.
    m_Entries.reserve(m_Entries.size() + other.m_Entries.size());
    for (std::unique_ptr<TorxLensDatabaseEntry>& entry : other.m_Entries)
        m_Entries.push_back(std::move(entry));
    // The moves leave null pointers behind, which GetEntry would dereference.
    other.m_Entries.clear();
}

wxString FormatLensDatabaseText(const TorxLensDatabase& database)
{
    wxString text;
    for (int i = 0; i < database.GetCount(); ++i)
    {
        const TorxLensDatabaseEntry& entry = database.GetEntry(i);
        text += QuotedName(entry.name) + ' ' + DoubleToString(entry.lens.hfov);
        text += wxString::Format(" %d", entry.lens.lensType);
        for (double value : {entry.lens.a, entry.lens.b, entry.lens.c, entry.shift.first, entry.shift.second,
                             entry.shear.first, entry.shear.second})
            text += ' ' + DoubleToString(value);
        text += "\r\n";
    }
    return text;
}

void ParseLensDatabaseText(const wxString& text, TorxLensDatabase& database, const wxString& path)
{
    TorxLensDatabase parsed;
    size_t position = 0;
    // Empty lines are counted though they are skipped, so a failure names the line as an editor
    // shows it.
    for (int number = 1; position < text.length(); ++number)
    {
        const wxString line = ReadLine(text, position);
        if (line.empty())
            continue;
        try
        {
            // The entry is appended before it is filled; if a word fails to convert, the
            // half-filled entry goes away with the parsed list.
            ParseEntryLine(line, parsed.Append());
        }
        catch (const TvkException& error)
        {
            throw TvkException(FormatTextLineFailure(path, number, error.GetMessage()));
        }
    }
    database.TakeEntriesFrom(parsed);
}

void TorxLensDatabase::LoadFile(const wxString& path)
{
    if (!FileExists(path))
        return;
    try
    {
        ParseLensDatabaseText(ReadTextFile(path, StrictUtf8Conversion()), *this, path);
    }
    catch (const TvkException& error)
    {
        m_UnreadFile = path;
        m_UnreadFileMessage = error.GetMessage();
        throw;
    }
    // Only a successful load of the same path lifts the block; loading another file leaves it in
    // place.
    if (m_UnreadFile == path)
        m_UnreadFile.reset();
}

void TorxLensDatabase::SaveFile(const wxString& path) const
{
    // With no failed load on record the optional is empty and equals no path, so saving goes
    // ahead.
    if (m_UnreadFile == path)
        throw TvkException(m_UnreadFileMessage);
    WriteTextFile(FormatLensDatabaseText(*this), path, StrictUtf8Conversion());
}
