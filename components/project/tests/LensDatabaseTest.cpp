// The lens database: its list operations, its text and its file.
#include "../../../components/misc/tests/FileTestSupport.h"
#include "TorxLensDatabase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Builds small lens databases in memory and checks them by position, by name, as text and as a
// file on disk. Text is the link between the last two: formatting turns entries into one line
// each, parsing appends entries to the database it is given, and loading and saving move that same
// text through a file. Failures are compared by their message, followed by a check that the
// entries are unchanged. A database also remembers a failed load, which blocks saving to that path
// until a load from it succeeds.
TorxLensDatabaseEntry& AddLens(TorxLensDatabase& database, const wxString& name, double hfov)
{
    TorxLensDatabaseEntry& entry = database.Append();
    entry.name = name;
    entry.lens.hfov = hfov;
    return entry;
}

// Returns the names in list order, so a single comparison covers both the content and the order of
// a database.
std::vector<wxString> Names(const TorxLensDatabase& database)
{
    std::vector<wxString> names;
    for (int i = 0; i < database.GetCount(); ++i)
        names.push_back(database.GetEntry(i).name);
    return names;
}

TEST(LensDatabaseList, InsertFindReplaceAndRemove)
{
    TorxLensDatabase database;
    AddLens(database, "Wide 10-22", 100);
    AddLens(database, "Tele", 10);
    TorxLensDatabaseEntry& first = database.InsertAt(0);
    EXPECT_EQ(first.lens.hfov, 50.0);
    EXPECT_EQ(first.lens.theoreticalHfov, -1.0);
    EXPECT_EQ(first.lens.focalLengthMultiplier, 1.0);
    first.name = "Fish";
    // An index equal to the count is valid for insertion and appends, while removal stops at count
    // - 1.
    TorxLensDatabaseEntry& last = database.InsertAt(database.GetCount());
    last.name = "End";
    EXPECT_EQ(Names(database), (std::vector<wxString>{"Fish", "Wide 10-22", "Tele", "End"}));

    // The search ignores case but needs the whole name: "TELE" finds "Tele", and the mere
    // beginning "Tel" gives -1.
    EXPECT_EQ(database.FindByName("wide 10-22"), 1);
    EXPECT_EQ(database.FindByName("TELE"), 2);
    EXPECT_EQ(database.FindByName("Tel"), -1);
    // A match returns the existing entry in its place. The name takes the new spelling, but the
    // lens values stay, here an hfov of 100, so a caller has to overwrite what it wants replaced.
    // Without a match the entry is appended.
    TorxLensDatabaseEntry& replaced = database.AddOrReplace("wide 10-22");
    EXPECT_EQ(&replaced, &database.GetEntry(1));
    EXPECT_EQ(replaced.name, "wide 10-22");
    EXPECT_EQ(replaced.lens.hfov, 100.0);
    database.AddOrReplace("New").lens.hfov = 20;
    EXPECT_EQ(database.GetCount(), 5);
    EXPECT_EQ(database.GetEntry(4).name, "New");

    database.RemoveAt(0);
    EXPECT_EQ(Names(database), (std::vector<wxString>{"wide 10-22", "Tele", "End", "New"}));
    database.Clear();
    EXPECT_EQ(database.GetCount(), 0);
}

TEST(LensDatabaseList, IndexErrorsChangeNothing)
{
    TorxLensDatabase database;
    AddLens(database, "A", 1);
    AddLens(database, "B", 2);
    // With two entries, 3 is the first index too high for an insertion and 2 the first too high
    // for a removal. The calls share one database, so the check after each call also shows that
    // the earlier ones left nothing behind.
    const struct
    {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { database.InsertAt(3); }, "企图插入一个条目在非法的位置"},
        {[&] { database.InsertAt(-1); }, "企图插入一个条目在非法的位置"},
        {[&] { database.RemoveAt(2); }, "企图移除一个条目在非法的位置"},
        {[&] { database.RemoveAt(-1); }, "企图移除一个条目在非法的位置"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ThrownMessage(c.call), U(c.message));
        EXPECT_EQ(Names(database), (std::vector<wxString>{"A", "B"}));
    }
}

TEST(LensDatabaseText, LinesWrittenAndReadBack)
{
    TorxLensDatabase database;
    // Quotes delimit the name and a line break ends the entry, so neither can be written as it is.
    // The quotes become apostrophes and the line break a space, which means this name comes back
    // altered.
    TorxLensDatabaseEntry& entry = AddLens(database, "Say \"cheese\"\nnow", 73.5);
    entry.lens.lensType = 3;
    entry.lens.a = -0.01;
    entry.lens.b = 1.0 / 3.0;
    entry.lens.c = 2e-5;
    entry.lens.theoreticalHfov = 70;
    entry.lens.focalLengthMultiplier = 1.6;
    entry.shift = {1.5, -2};
    entry.shear = {0.25, 1e-300};
    AddLens(database, U("鱼眼"), 180);
    const wxString text = FormatLensDatabaseText(database);
    // The numbers are hfov, lens type, a, b, c, the shift pair and the shear pair. One third is
    // written with enough digits to read back as exactly the same double, which is checked below.
    EXPECT_EQ(text.utf8_string(), U("\"Say 'cheese' now\" 73.5 3 -0.01 0.3333333333333333 2e-05 1.5 -2 0.25 1e-300\r\n"
                      "\"鱼眼\" 180 0 0 0 0 0 0 0 0\r\n").utf8_string());

    TorxLensDatabase read;
    ParseLensDatabaseText(text, read);
    ASSERT_EQ(read.GetCount(), 2);
    const TorxLensDatabaseEntry& back = read.GetEntry(0);
    EXPECT_EQ(back.name, "Say 'cheese' now");
    EXPECT_EQ(back.lens.hfov, 73.5);
    EXPECT_EQ(back.lens.lensType, 3);
    EXPECT_EQ(back.lens.b, 1.0 / 3.0);
    EXPECT_EQ(back.shift, (TorxParamPair{1.5, -2}));
    EXPECT_EQ(back.shear, (TorxParamPair{0.25, 1e-300}));
    // Not part of the file.
    EXPECT_EQ(back.lens.theoreticalHfov, -1.0);
    EXPECT_EQ(back.lens.focalLengthMultiplier, 1.0);
    // Formatting what was read gives the same text again, so the changes made to the name happen
    // once and do not build up.
    EXPECT_EQ(FormatLensDatabaseText(read), text);
    EXPECT_EQ(FormatLensDatabaseText(TorxLensDatabase()), "");
}

struct LineCase
{
    const char* name;
    const char* text;
    // The number of entries the text adds. A null message marks text that must parse; otherwise it
    // is the full expected error.
    int entries;
    const char* message;
};

TEST(LensDatabaseText, LinesOfEveryShape)
{
    const LineCase cases[] = {
        {"seven numbers", "\"L\" 50 1 0 0 0 1 2\n", 1, nullptr},
        {"unquoted name", "Lens 50 1 0 0 0 1 2 3 4", 1, nullptr},
        {"blank lines skipped", "\n\r\n\"A\" 1 0 0 0 0 0 0\n\n\"B\" 2 0 0 0 0 0 0 0 0\n", 2, nullptr},
        {"g without t", "\"L\" 50 1 0 0 0 1 2 3\n", 0, "第 1 行: 缺少数值"},
        {"bad type", "\"L\" 50 x 0 0 0 1 2\n", 0, "第 1 行: x 是不正确的整数值"},
        {"blanks only", "   \n", 0, "第 1 行: 缺少数值"},
        {"fails in the second line", "\"A\" 1 0 0 0 0 0 0\n\"B\" 2 0 0 0\n", 0, "第 2 行: 缺少数值"},
        {"blank lines count", "\n\r\n\"A\" nan 0 0 0 0 0 0\n", 0, "第 3 行: nan 是不正确的浮点值"},
        {"infinite shift", "\"A\" 1 0 0 0 0 -inf 0\n", 0, "第 1 行: -inf 是不正确的浮点值"},
    };
    for (const LineCase& c : cases)
    {
        TorxLensDatabase database;
        AddLens(database, "Kept", 33);
        if (c.message)
        {
            EXPECT_EQ(ThrownMessage([&] { ParseLensDatabaseText(U(c.text), database); }), U(c.message)) << c.name;
            // A failure leaves the database as it was.
            EXPECT_EQ(Names(database), std::vector<wxString>{"Kept"}) << c.name;
            continue;
        }
        ParseLensDatabaseText(U(c.text), database);
        EXPECT_EQ(database.GetCount(), 1 + c.entries) << c.name;
    }
    TorxLensDatabase database;
    ParseLensDatabaseText("\"L\" 50 1 0.5 0 0 1 2\n", database);
    EXPECT_EQ(database.GetEntry(0).shear, TorxParamPair());
    EXPECT_EQ(database.GetEntry(0).lens.a, 0.5);
}

TEST(LensDatabaseFile, SavedAtomicallyAndLoadedBack)
{
    TemporaryFolder folder;
    const wxString path = folder.Path("lensdb.orl");
    TorxLensDatabase database;
    // The file does not exist yet. That counts as an empty database and not as a failed load, so
    // the save below is allowed.
    database.LoadFile(path);
    EXPECT_EQ(database.GetCount(), 0);
    AddLens(database, U("中文镜头"), 42.25).shear = {1, 2};
    database.SaveFile(path);
    EXPECT_EQ(ReadBytes(folder.Native("lensdb.orl")), "\"\xE4\xB8\xAD\xE6\x96\x87\xE9\x95\x9C\xE5\xA4\xB4\" 42.25 0 0 0 0 0 0 1 2\r\n");
    // The target is the only file left in the folder, so no temporary file may outlive the save.
    EXPECT_EQ(folder.Names(), std::set<std::string>{"lensdb.orl"});

    TorxLensDatabase loaded;
    loaded.LoadFile(path);
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded.GetEntry(0).name, U("中文镜头"));
    EXPECT_EQ(loaded.GetEntry(0).shear, (TorxParamPair{1, 2}));
}

TEST(LensDatabaseFile, AFileThatFailedToLoadIsNeverOverwritten)
{
    TemporaryFolder folder;
    const std::string native = folder.Native("lensdb.orl");
    const wxString path = folder.Path("lensdb.orl");
    // Two ways to fail: a word where a number belongs, and the byte 0xFF, which cannot occur in
    // UTF-8.
    for (const std::string& bytes : {std::string("\"A\" 1 0 0 0 0 0 0\r\n\"B\" broken\r\n"), std::string("\"\xff\" 1 0 0 0 0 0 0\r\n")})
    {
        WriteBytes(native, bytes);
        TorxLensDatabase database;
        const wxString message = ThrownMessage([&] { database.LoadFile(path); });
        EXPECT_FALSE(message.empty());
        // The user's file and its line are named.
        if (bytes.find("broken") != std::string::npos)
        {
            EXPECT_EQ(message, path + U("，第 2 行: broken 是不正确的浮点值"));
        }
        EXPECT_EQ(database.GetCount(), 0);
        AddLens(database, "New", 1);
        // Saving over the file is refused with the message of the failed load, and the bytes on
        // disk stay as the user left them, even though the database now holds an entry worth
        // saving.
        EXPECT_EQ(ThrownMessage([&] { database.SaveFile(path); }), message);
        EXPECT_EQ(ReadBytes(native), bytes);
        // Another file may be written.
        database.SaveFile(folder.Path("other.orl"));
        // Once the file is repaired and loaded, saving works again.
        WriteBytes(native, "");
        database.LoadFile(path);
        database.SaveFile(path);
        // The empty file loads without error and lifts the block. Loading does not clear the
        // database, so the entry added before it is what gets saved.
        EXPECT_EQ(ReadBytes(native), "\"New\" 1 0 0 0 0 0 0 0 0\r\n");
    }
}
}
