// POSIX path components, absolute and relative forms, names and separator conversion.
#include "TbqPaths.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Checks path helpers that work on text and on component lists, mostly through tables of inputs
// and expected results. Splitting at slashes gives the list that normalization works on, and
// joining turns it back into text. The tests for absolute and relative forms build on those rules,
// and a random test ties the two directions together. Only the slash separates components;
// backslashes and drive letters are ordinary characters except in the separator conversion.
struct ComponentsCase
{
    const char* path;
    std::vector<const char*> components;

    friend void PrintTo(const ComponentsCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }
};

// A leading slash gives an empty first component and a trailing slash an empty last one, so "/"
// becomes two empty components while the empty path becomes one.
const ComponentsCase kComponents[] = {
    {"/a/", {"", "a", ""}},
    {"", {""}},
    {"a", {"a"}},
    {"/", {"", ""}},
    {"//server/share", {"", "", "server", "share"}},
    {"a\\b:c/d", {"a\\b:c", "d"}},
};

class SplitJoinTest : public testing::TestWithParam<ComponentsCase>
{
};

TEST_P(SplitJoinTest, SplitsAtEverySlashAndJoinsBack)
{
    // Filled beforehand to show that splitting replaces the old contents instead of appending to
    // them.
    TbqPathComponents components = {"left", "over"};
    SplitPathComponents(GetParam().path, components);
    // Fatal, because the loop indexes both lists up to the size of the first.
    ASSERT_EQ(components.size(), GetParam().components.size());
    for (size_t i = 0; i < components.size(); ++i)
        EXPECT_EQ(components[i], GetParam().components[i]) << i;
    EXPECT_EQ(JoinPathComponents(components), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Paths, SplitJoinTest, testing::ValuesIn(kComponents));

TEST(Paths, JoinOfNoComponentsIsEmpty)
{
    // The empty list and the list of one empty component both join to an empty path, so joining
    // cannot be undone for the empty list.
    EXPECT_EQ(JoinPathComponents({}), "");
}

struct AbsoluteCase
{
    const char* path;
    bool absolute;

    friend void PrintTo(const AbsoluteCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }
};

// A drive letter or a leading backslash does not make a path absolute; "/C:/x" is absolute only
// through its slash.
const AbsoluteCase kAbsolute[] = {
    {"/", true}, {"/C:/x", true}, {"/dir", true}, {"//server/share", true},
    {"C:/x", false}, {"", false}, {"dir", false}, {"C:\\x", false}, {"\\dir", false},
};

class AbsoluteTest : public testing::TestWithParam<AbsoluteCase>
{
};

TEST_P(AbsoluteTest, OnlyALeadingSlashMakesAPathAbsolute)
{
    EXPECT_EQ(IsAbsolutePath(wxString(GetParam().path)), GetParam().absolute);
    TbqPathComponents components;
    SplitPathComponents(GetParam().path, components);
    // The component form must agree with the text form. An empty first component is not enough:
    // the empty path has one too, but nothing after it, and is relative.
    EXPECT_EQ(IsAbsolutePath(components), GetParam().absolute);
    // The root is the empty component before the leading slash, so the count is 1 or 0.
    EXPECT_EQ(RootComponentCount(components), GetParam().absolute ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, AbsoluteTest, testing::ValuesIn(kAbsolute));

struct NormalizeCase
{
    std::vector<const char*> before;
    std::vector<const char*> after;

    friend void PrintTo(const NormalizeCase& c, std::ostream* out) { *out << c.before.size() << " components"; }
};

// An empty last component marks a folder, so a closing "." or ".." leaves one behind: a, ., b, .
// becomes a, b and an empty component. A parent step cancels the name before it, is dropped at the
// root, and stays when a relative path has nothing left to cancel. In a, .., .., b the first step
// removes a and the second remains.
const NormalizeCase kNormalize[] = {
    {{"a", ".", "b", "."}, {"a", "b", ""}},
    {{"..", "a"}, {"..", "a"}},
    {{"", "..", "a"}, {"", "a"}},
    {{"", "a", "", "b"}, {"", "a", "b"}},
    {{"", "a", "b", ".."}, {"", "a", ""}},
    {{"", "a", ".."}, {"", ""}},
    {{"", ".."}, {"", ""}},
    {{"a", ".."}, {""}},
    {{"", ""}, {"", ""}},
    {{"a", "..", "..", "b"}, {"..", "b"}},
    {{"", "a", "..", "..", "b"}, {"", "b"}},
    {{"a", "b", "", ""}, {"a", "b", ""}},
};

class NormalizeTest : public testing::TestWithParam<NormalizeCase>
{
};

TEST_P(NormalizeTest, RemovesDotsAndCancelsParents)
{
    TbqPathComponents components(GetParam().before.begin(), GetParam().before.end());
    const TbqPathComponents expected(GetParam().after.begin(), GetParam().after.end());
    bool changed = false;
    NormalizePathComponents(components, changed);
    EXPECT_EQ(components, expected);
    EXPECT_EQ(changed, GetParam().before != GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Paths, NormalizeTest, testing::ValuesIn(kNormalize));

// Used by both directions. The base names a file, and what follows its last slash is not part of
// the folder.
struct ResolveCase
{
    const char* path;
    const char* base;
    const char* expected;

    friend void PrintTo(const ResolveCase& c, std::ostream* out) { *out << '"' << c.path << "\" on \"" << c.base << '"'; }
};

// For the base "/Projects/pano.orp" the folder is "/Projects/", while "/Projects/x/" is itself a
// folder. Surplus parent steps stop at the root. An absolute path comes back untouched, dots
// included, but a resolved one is normalized. The base loses its last component before that, so
// "/P/sub/.." stands for the folder "/P/sub".
const ResolveCase kMakeAbsolute[] = {
    {"images/a.jpg", "/Projects/pano.orp", "/Projects/images/a.jpg"},
    {"../a.jpg", "/Projects/x/", "/Projects/a.jpg"},
    {"../../../a.jpg", "/P/x", "/a.jpg"},
    {"", "/P/a.orp", "/P/"},
    {"/a/./b", "/x/y", "/a/./b"},
    {"./a//b/.", "/P/q.orp", "/P/a/b/"},
    {"a", "/", "/a"},
    {"C:\\x\\y.jpg", "/P/q.orp", "/P/C:\\x\\y.jpg"},
    {"a", "/P/sub/..", "/P/sub/a"},
};

class MakeAbsoluteTest : public testing::TestWithParam<ResolveCase>
{
};

TEST_P(MakeAbsoluteTest, ResolvesAgainstTheBaseFolder)
{
    EXPECT_EQ(MakeAbsolutePath(U(GetParam().path), U(GetParam().base)), U(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Paths, MakeAbsoluteTest, testing::ValuesIn(kMakeAbsolute));

const ResolveCase kMakeRelative[] = {
    {"/a/b/c.jpg", "/a/d/p.orp", "../b/c.jpg"},
    // Another spelling is another file: nothing is matched across letter case.
    {"/Projects/images/A.jpg", "/projects/pano.orp", "../Projects/images/A.jpg"},
    {"/Projects/images/A.jpg", "/Projects/pano.orp", "images/A.jpg"},
    {"a/./b/../c", "/P/q", "a/c"},
    {"/P/x.jpg", "/P/sub/dir/q.orp", "../../x.jpg"},
    {"/P/sub/", "/P/sub/q.orp", ""},
    {"/a/y", "/a/../x/c.orp", "../a/y"},
    {"/a/./b//c.jpg", "/a/b/p.orp", "c.jpg"},
    {"/C:/x/a.jpg", "/C:/x/p.orp", "a.jpg"},
    {"/全景/图像.jpg", "/全景/方案.orp", "图像.jpg"},
};

class MakeRelativeTest : public testing::TestWithParam<ResolveCase>
{
};

TEST_P(MakeRelativeTest, PathAsSeenFromTheBaseFolder)
{
    EXPECT_EQ(MakeRelativePath(U(GetParam().path), U(GetParam().base)), U(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Paths, MakeRelativeTest, testing::ValuesIn(kMakeRelative));

TEST(Paths, RelativeBaseIsAnAssertionNamingTheBase)
{
    for (const char* base : {"relative/base.orp", "", "C:/x"})
    {
        // Both functions have the same signature, so one loop can demand the same message from
        // each.
        for (auto make : {&MakeAbsolutePath, &MakeRelativePath})
        {
            const wxString message = ThrownMessage([&] { make("a.jpg", base); });
            EXPECT_TRUE(message.StartsWith("Assertion failed: ")) << message;
            // Start and end are checked separately, which leaves the folder in front of the source
            // file name open. The rejected base must be the last thing in the message.
            EXPECT_TRUE(message.EndsWith("TbqPaths.cpp, line 1470:\nIsAbsolutePath(components)\n" + wxString(base)))
                << message;
        }
    }
}

// Random absolute paths of awkward components: the relative form of any path, resolved
// against the same base, gives the path back in normal form.
TEST(Paths, RelativeFormResolvesBackToThePath)
{
    // Dots and empty names exercise normalization, b and B letter case, and the backslash and
    // colon must pass through as plain characters.
    const char* const pool[] = {"a", "b", "B", ".", "..", "", "\\", ":", "C:", "x y", "图"};
    std::mt19937 generator(20240611); // fixed start value: the same paths in every run
    std::uniform_int_distribution<size_t> pickComponent(0, std::size(pool) - 1);
    std::uniform_int_distribution<int> pickLength(0, 6);
    auto randomAbsolutePath = [&] {
        wxString path;
        // Counts down to 0 inclusive, so a drawn length of 0 to 6 gives one to seven components.
        // The path is never empty and always begins with a slash, as the base must.
        for (int i = pickLength(generator); i >= 0; --i)
            path += "/" + wxString::FromUTF8(pool[pickComponent(generator)]);
        return path;
    };
    for (int round = 0; round < 2000; ++round)
    {
        const wxString path = randomAbsolutePath();
        const wxString base = randomAbsolutePath();
        TbqPathComponents components;
        SplitPathComponents(path, components);
        bool changed = false;
        NormalizePathComponents(components, changed);
        const wxString relative = MakeRelativePath(path, base);
        // The comparison is with the normalized path because the relative form does not keep dots,
        // doubled slashes or cancelled parents. The check is fatal, so the first failing pair ends
        // the run and is printed.
        ASSERT_EQ(MakeAbsolutePath(relative, base), JoinPathComponents(components))
            << "path " << path << " base " << base << " relative " << relative;
    }
}

// One call of a function that maps a path to a path; the function name is kept for the failure
// output.
struct NameCase
{
    const char* function;
    wxString (*apply)(const wxString&);
    const char* path;
    const char* expected;

    friend void PrintTo(const NameCase& c, std::ostream* out) { *out << c.function << "(\"" << c.path << "\")"; }
};

// ChangeFileExt takes two arguments, so this wrapper fixes the extension to suit the one-argument
// pointer in the table.
wxString ChangeToJpg(const wxString& path)
{
    return ChangeFileExt(path, "jpg");
}

wxString ChangeToNothing(const wxString& path)
{
    return ChangeFileExt(path, "");
}

// The trailing separator is always a slash: "a\" still gets one, and only one of two is removed.
// An extension starts at the last dot of the last component, so the dot in "/a.b/c" does not count
// and "/a/.hidden" loses its whole name. Changing to an empty extension keeps the dot, unlike
// removing it.
const NameCase kNames[] = {
    {"IncludeTrailingBackslash", IncludeTrailingBackslash, "", "/"},
    {"IncludeTrailingBackslash", IncludeTrailingBackslash, "/a", "/a/"},
    {"IncludeTrailingBackslash", IncludeTrailingBackslash, "/a/", "/a/"},
    {"IncludeTrailingBackslash", IncludeTrailingBackslash, "a\\", "a\\/"},
    {"ExcludeTrailingPathSeparator", ExcludeTrailingPathSeparator, "/a//", "/a/"},
    {"ExcludeTrailingPathSeparator", ExcludeTrailingPathSeparator, "/a", "/a"},
    {"ExcludeTrailingPathSeparator", ExcludeTrailingPathSeparator, "", ""},
    {"RemoveFileExt", RemoveFileExt, "/a/b.tar.gz", "/a/b.tar"},
    {"RemoveFileExt", RemoveFileExt, "/a.b/c", "/a.b/c"},
    {"RemoveFileExt", RemoveFileExt, "/a/.hidden", "/a/"},
    {"RemoveFileExt", RemoveFileExt, "x.", "x"},
    {"ChangeFileExt", ChangeToJpg, "a.tif", "a.jpg"},
    {"ChangeFileExt", ChangeToJpg, "/p/q/b", "/p/q/b.jpg"},
    {"ChangeFileExt", ChangeToNothing, "a.tif", "a."},
    {"ExtractFileName", ExtractFileName, "/p/q/b.jpg", "b.jpg"},
    {"ExtractFileName", ExtractFileName, "/p/q/", ""},
    {"ExtractFilePath", ExtractFilePath, "/p/q/b.jpg", "/p/q/"},
    {"ExtractFilePath", ExtractFilePath, "b.jpg", ""},
    {"ExtractFileExt", ExtractFileExt, "/p.d/q/b.JPG", "JPG"},
    {"ExtractFileExt", ExtractFileExt, "/p.d/q/b", ""},
};

class NameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(NameTest, GivesTheExpectedPart)
{
    EXPECT_EQ(GetParam().apply(U(GetParam().path)), U(GetParam().expected)) << GetParam().function;
}

INSTANTIATE_TEST_SUITE_P(Paths, NameTest, testing::ValuesIn(kNames));

struct SeparatorCase
{
    const char* path;
    const char* from;
    const char* to;
    const char* expected;

    friend void PrintTo(const SeparatorCase& c, std::ostream* out) { *out << '"' << c.path << "\" from \"" << c.from << '"'; }
};

// A letter, a colon and a separator form a drive path, which gains a leading slash on the way to
// "/" and loses it on the way back. "1:\a" has no letter and "C:" no separator, so neither gains
// one. With the same separator on both sides nothing changes, not even for a drive path.
const SeparatorCase kSeparators[] = {
    {"C:\\a\\b.jpg", "\\", "/", "/C:/a/b.jpg"},
    {"/C:/a/b.jpg", "/", "\\", "C:\\a\\b.jpg"},
    {"images/a.jpg", "/", "\\", "images\\a.jpg"},
    {"/home/a.jpg", "/", "\\", "\\home\\a.jpg"},
    {"c:\\a", "\\", "/", "/c:/a"},
    {"1:\\a", "\\", "/", "1:/a"},
    {"C:", "\\", "/", "C:"},
    {"/C:", "/", "\\", "\\C:"},
    {"\\\\server\\share\\a.jpg", "\\", "/", "//server/share/a.jpg"},
    {"C:\\a", "\\", "\\", "C:\\a"},
};

class SeparatorTest : public testing::TestWithParam<SeparatorCase>
{
};

TEST_P(SeparatorTest, ConvertsSeparatorsAndDrivePaths)
{
    const SeparatorCase& c = GetParam();
    EXPECT_EQ(ConvertPathSeparators(c.path, c.from, c.to), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, SeparatorTest, testing::ValuesIn(kSeparators));

TEST(Paths, WindowsDrivePathSurvivesTheRoundTrip)
{
    const wxString windows = "D:\\Fotos\\IMG_1.jpg";
    const wxString posix = ConvertPathSeparators(windows, "\\", wxString(GetPathSeparatorChar()));
    // The added slash makes this hold: "D:\Fotos\IMG_1.jpg" turns into "/D:/Fotos/IMG_1.jpg", and
    // without the slash it would count as relative.
    EXPECT_TRUE(IsAbsolutePath(posix));
    EXPECT_EQ(ConvertPathSeparators(posix, wxString(GetPathSeparatorChar()), "\\"), windows);
}
}
