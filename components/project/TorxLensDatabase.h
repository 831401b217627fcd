// The user's list of named lenses and its text file "lensdb.orl".
#pragma once

#include "TorxLensParams.h"
#include "TorxParamPair.h"

#include <wx/string.h>

#include <memory>
#include <optional>
#include <vector>

// One lens. The file keeps the field of view, the lens type, a, b, c, the shift, the shear
// and the name; the theoretical field of view and the multiplier stay at their defaults.
struct TorxLensDatabaseEntry
{
    TorxLensParams lens;
    // d, e.
    TorxParamPair shift;
    // g, t.
    TorxParamPair shear;
    wxString name;
};

// An ordered list of owned entries; an entry's address stays valid until it is removed.
// Names need not be unique; AddOrReplace keeps them so.
class TorxLensDatabase
{
public:
    TorxLensDatabase();
    ~TorxLensDatabase();
    TorxLensDatabase(const TorxLensDatabase&) = delete;
    TorxLensDatabase& operator=(const TorxLensDatabase&) = delete;

    void Clear();
    int GetCount() const;
    TorxLensDatabaseEntry& GetEntry(int index);
    const TorxLensDatabaseEntry& GetEntry(int index) const;

    // The first entry whose name equals the given one regardless of letter case, or -1.
    int FindByName(const wxString& name) const;
    // A new entry with the defaults before position index (0 to count). Throws
    // "企图插入一个条目在非法的位置" outside that range and changes nothing.
    TorxLensDatabaseEntry& InsertAt(int index);
    TorxLensDatabaseEntry& Append();
    // The entry of that name, renamed to the given spelling, or a new one appended.
    TorxLensDatabaseEntry& AddOrReplace(const wxString& name);
    // Throws "企图移除一个条目在非法的位置" outside 0 to count - 1 and changes nothing.
    void RemoveAt(int index);
    // Moves every entry of the other list to the end of this one.
    void TakeEntriesFrom(TorxLensDatabase& other);

    // Appends the entries of the UTF-8 file when it exists. A failure throws and is
    // remembered, so that SaveFile does not overwrite the file that could not be read.
    void LoadFile(const wxString& path);
    // Writes the file atomically in UTF-8 without a byte-order mark. Refuses, with the load's
    // message, a path whose file failed to load into this database.
    void SaveFile(const wxString& path) const;

private:
    std::vector<std::unique_ptr<TorxLensDatabaseEntry>> m_Entries;
    std::optional<wxString> m_UnreadFile;
    wxString m_UnreadFileMessage;
};

// One line per entry: the quoted name (line feeds as blanks, double quotes as single
// quotes), field of view, lens type, a, b, c, d, e, g, t; each line ends with CR LF.
wxString FormatLensDatabaseText(const TorxLensDatabase& database);
// One entry per non-empty line, appended only when every line converts: a conversion
// failure throws its message, after the file path (when given) and the line's number, and
// leaves the database as it was.
void ParseLensDatabaseText(const wxString& text, TorxLensDatabase& database, const wxString& path = wxString());
