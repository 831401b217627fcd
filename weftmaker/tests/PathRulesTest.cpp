// The path rules on POSIX paths: extensions belong to the file name, numbers go before them.
#include "PathRules.h"

#include <gtest/gtest.h>

namespace
{
struct ExtensionCase
{
    const char* path;
    // Takes the place of everything from the last dot of the file name, and may hold more than an
    // extension.
    const char* text;
    const char* expected;
};

TEST(PathRules, ExtensionActsOnTheFileNameOnly)
{
    // In a.b.c only .c goes, giving a.b_f.JPG; the dot in my.folder belongs to the folder, so
    // there the text is appended.
    const ExtensionCase cases[] = {
        {"/out/pano", ".tif", "/out/pano.tif"},
        {"/out/pano.tif", ".JPG", "/out/pano.JPG"},
        {"/my.folder/pano", ".JPG", "/my.folder/pano.JPG"},
        {"/out/a.b.c", "_f.JPG", "/out/a.b_f.JPG"},
        {"pano", ".PAN", "pano.PAN"},
    };
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(weft::ReplaceExtension(c.path, c.text), c.expected) << c.path;
}

TEST(PathRules, NumbersGoBeforeTheExtension)
{
    // Numbers are padded to four digits, 12 becoming 0012, and an extension already present is
    // replaced, not doubled.
    EXPECT_EQ(weft::NumberedName("/out/pano", 0, ".tif"), "/out/pano0000.tif");
    EXPECT_EQ(weft::NumberedName("/out/pano.tif", 2, ".tif"), "/out/pano0002.tif");
    EXPECT_EQ(weft::NumberedName("/my.folder/pano", 12, ".tif"), "/my.folder/pano0012.tif");
}

TEST(PathRules, FileNameReplacementKeepsTheFolder)
{
    // Without a folder in the first path the result is the bare new name.
    EXPECT_EQ(weft::ReplaceFileName("/a/b/script.txt", "img.jpg"), "/a/b/img.jpg");
    EXPECT_EQ(weft::ReplaceFileName("script.txt", "img.jpg"), "img.jpg");
    EXPECT_EQ(weft::FileNamePart("/a/b/pano.JPG"), "pano.JPG");
}
}
