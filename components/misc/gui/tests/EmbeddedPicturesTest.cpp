// The compiled-in pictures: the table's names and order, every drawing decoding to its size,
// rows joined from their chunks, and drawings that hold nothing but their own shapes.
#include "TbqEmbeddedPictures.h"
#include "TestEmbeddedRows.h"
#include "TestPaths.h"

#include <wx/image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
// Checks the compiled-in picture table against a hand-kept list of names and sizes, then checks
// the drawings on disk against the same list. kPictures is used three ways: as the expected table
// order, as the parameters of the decoding test, and as the source of the expected .svg names. A
// picture added or dropped therefore has to change in the list, the table and the images folder
// together. A separate one-row test table covers joining a file from its chunks.
struct Picture
{
    const char* name;
    int width;
    int height;
};

// Every picture the windows show, in the table's order, with the size it is drawn at.
const Picture kPictures[] = {
    {"alwaysontop.png", 24, 24},
    {"autoaddcp.png", 24, 24},
    {"autocontrast.png", 24, 24},
    {"autojump.png", 24, 24},
    {"autorotate.png", 24, 24},
    {"centerpanorama.png", 24, 24},
    {"closebatchlist.png", 24, 24},
    {"deletecontrolpoint.png", 24, 24},
    {"edit_redo.png", 24, 24},
    {"edit_undo.png", 24, 24},
    {"file_addproject.png", 24, 24},
    {"file_applytemplate.png", 24, 24},
    {"file_new.png", 24, 24},
    {"file_open.png", 24, 24},
    {"file_removeproject.png", 24, 24},
    {"file_save.png", 24, 24},
    {"fillyaw.png", 24, 24},
    {"fitpanorama.png", 24, 24},
    {"gotocontrolpoint.png", 24, 24},
    {"help_contexthelp.png", 24, 24},
    {"icon64.png", 64, 64},
    {"image_add.png", 24, 24},
    {"image_correct.png", 24, 24},
    {"image_movedown.png", 24, 24},
    {"image_moveup.png", 24, 24},
    {"image_remove.png", 24, 24},
    {"image_replace.png", 24, 24},
    {"image_reverseorder.png", 24, 24},
    {"image_sort.png", 24, 24},
    {"lensdb.png", 24, 24},
    {"linkimages.png", 24, 24},
    {"linkscrollbars.png", 24, 24},
    {"lowpriority.png", 24, 24},
    {"next.png", 24, 24},
    {"openbatchlist.png", 24, 24},
    {"panoeditor_mode_centerpano.png", 24, 24},
    {"panoeditor_mode_editimage.png", 24, 24},
    {"panoeditor_mode_editpano.png", 24, 24},
    {"panoeditor_mouseover.png", 24, 24},
    {"panoeditor_straighten.png", 24, 24},
    {"path4580.png", 24, 24},
    {"pause.png", 24, 24},
    {"preview.png", 24, 24},
    {"previous.png", 24, 24},
    {"projectiondropdown.png", 24, 24},
    {"projection_cylindrical.png", 24, 24},
    {"projection_equirectangular.png", 24, 24},
    {"projection_rectilinear.png", 24, 24},
    {"removeroundbtn.png", 22, 22},
    {"rotateclockwise.png", 24, 24},
    {"rotatecounterclockwise.png", 24, 24},
    {"savebatchlist.png", 24, 24},
    {"scissor_dash.png", 19, 64},
    {"scissor_dash25.png", 19, 25},
    {"splashscreen.png", 500, 300},
    {"start.png", 24, 24},
    {"stop.png", 24, 24},
    {"tools_cpassistant.png", 24, 24},
    {"tools_cptable.png", 24, 24},
    {"tools_numericaltransform.png", 24, 24},
    {"tools_options.png", 24, 24},
    {"view_zoomin.png", 24, 24},
    {"view_zoomout.png", 24, 24},
};

// Reads in binary mode, so the bytes arrive untranslated and sizes can be compared. A file that
// does not open records a failure, but the call still returns a string, an empty one, and the
// caller goes on.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when every href in the text reads href="#..." or href='#...' (blanks allowed around
// the equals sign). A plain scan: g++'s std::regex trips its own uninitialised-use warning
// under the sanitizers.
bool EveryReferenceIsOwn(const std::string& text)
{
    const auto skipBlanks = [&](std::size_t at) {
        // The cast matters for bytes above 127: isspace is undefined for negative values, which a
        // plain char may hold.
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        return at;
    };
    // Searching on from at + 1 finds every "href", also inside a longer name such as xlink:href.
    // Text without any passes.
    for (std::size_t at = text.find("href"); at != std::string::npos; at = text.find("href", at + 1))
    {
        // The 4 skips the word itself. For href = '#a' the scan goes from 4 to the equals sign at
        // 5, then from 6 to the quote at 7, and finds the # at 8.
        std::size_t next = skipBlanks(at + 4);
        if (next >= text.size() || text[next] != '=')
            return false;
        next = skipBlanks(next + 1);
        // The bound is tested first because both the quote and the character after it are read.
        if (next + 1 >= text.size() || (text[next] != '"' && text[next] != '\'') || text[next + 1] != '#')
            return false;
    }
    return true;
}

TEST(EmbeddedPictures, TableHoldsEveryNameInOrder)
{
    // An assertion, because the loop below indexes the table by the length of kPictures and would
    // run past the end of a shorter one.
    ASSERT_EQ(kEmbeddedPicturesCount, std::size(kPictures));
    for (std::size_t i = 0; i < std::size(kPictures); ++i)
        EXPECT_STREQ(kEmbeddedPictures[i].name, kPictures[i].name) << i;
}

class EmbeddedPicture : public testing::TestWithParam<Picture>
{
};

TEST_P(EmbeddedPicture, DecodesToItsSizeWithAlphaAndColour)
{
    const Picture& picture = GetParam();
    wxImage image;
    ASSERT_TRUE(LoadEmbeddedImage(kEmbeddedPictures, kEmbeddedPicturesCount, picture.name, image));
    EXPECT_EQ(image.GetWidth(), picture.width);
    EXPECT_EQ(image.GetHeight(), picture.height);
    ASSERT_TRUE(image.HasAlpha());
    // CountColours looks at red, green and blue but not at alpha, so a shape held in the alpha
    // channel alone counts as one colour and fails. The limit of 2 lets the count stop early.
    EXPECT_GT(image.CountColours(2), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pictures, EmbeddedPicture, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<Picture>& info) {
                             std::string name = info.param.name;
                             // GoogleTest does not accept a dot in a test name, so the four
                             // characters of ".png" go: file_new.png becomes file_new. Names in
                             // kPictures must keep an extension of that length.
                             name.resize(name.size() - 4);
                             return name;
                         });

TEST(EmbeddedPictures, UnknownNameOrOtherCaseLeavesTheImageAlone)
{
    // No listed picture is 3 by 2. Copies of a wxImage share their data, and IsSameAs compares
    // that shared data rather than pixels, so even an equal-looking replacement would be noticed.
    const wxImage before(3, 2);
    for (const char* name : {"missing.png", "File_New.png", "FILE_NEW.PNG", "file_new", "", "file_new.png "})
    {
        wxImage image = before;
        EXPECT_FALSE(LoadEmbeddedImage(kEmbeddedPictures, kEmbeddedPicturesCount, name, image)) << name;
        EXPECT_TRUE(image.IsSameAs(before)) << name;
    }
    wxImage image;
    // The name is a real one, so the count of 0 alone must keep the search from finding it.
    EXPECT_FALSE(LoadEmbeddedImage(kEmbeddedPictures, 0, "file_new.png", image));
}

// A name is compared whole: what follows a NUL character still belongs to it.
TEST(EmbeddedPictures, NameWithANulInsideIsNotFound)
{
    const wxImage before(3, 2);
    wxImage image = before;
    // 12 characters, the NUL and 4 more make 17. Without the explicit length the string would end
    // at the NUL and be a name the table does hold.
    const wxString name("file_new.png\0.svg", 17);
    ASSERT_EQ(name.length(), 17u);
    EXPECT_FALSE(LoadEmbeddedImage(kEmbeddedPictures, kEmbeddedPicturesCount, name, image));
    EXPECT_TRUE(image.IsSameAs(before));
}

TEST(EmbeddedFiles, RowOfThreeChunksJoinsByteIdentical)
{
    ASSERT_EQ(kTestEmbeddedRowsCount, 1u);
    const TbqEmbeddedFile& row = kTestEmbeddedRows[0];
    EXPECT_EQ(row.size, 130001);
    // The third chunk is in use and a null pointer follows it, which pins the row to exactly three
    // chunks.
    EXPECT_NE(row.chunks[2], nullptr);
    EXPECT_EQ(row.chunks[3], nullptr);
    const std::string expected = ReadFile(testpaths::InProgramFolder(ORVEX_TEST_EMBEDDED_ROW));
    ASSERT_EQ(expected.size(), 130001u);
    const std::vector<unsigned char> joined = JoinEmbeddedChunks(row);
    // With both end iterators given, std::equal also compares the lengths, so a join that is too
    // short or too long fails.
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), expected.begin(), expected.end()));
    // The address is compared: the lookup has to return the table's own row, not a copy.
    EXPECT_EQ(FindEmbeddedFile(kTestEmbeddedRows, kTestEmbeddedRowsCount, "row_130001.bin"), &row);
}

// The drawings are made for this program: shapes only, no pictures taken in from elsewhere,
// and references only to their own definitions.
TEST(EmbeddedPictures, DrawingsHoldOnlyTheirOwnShapes)
{
    const std::filesystem::path folder = std::filesystem::path(ORVEX_SOURCE_DIR) / "resources" / "images";
    // A set, because directory_iterator gives entries in no particular order.
    std::set<std::string> drawings;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        drawings.insert(name);
        const std::string text = ReadFile(entry.path().string());
        // The first angle bracket has to open the svg element, so a file beginning with an XML
        // declaration or a comment fails here.
        EXPECT_EQ(text.find("<svg"), text.find('<')) << name << " is not a drawing";
        EXPECT_EQ(text.find("<image"), std::string::npos) << name;
        EXPECT_TRUE(EveryReferenceIsOwn(text))
            << name << " refers to something outside itself";
    }
    std::set<std::string> expected;
    for (const Picture& picture : kPictures)
        expected.insert(std::string(picture.name, std::string(picture.name).size() - 4) + ".svg");
    // Equality works both ways: a listed picture without a drawing fails, and so does any extra
    // entry in the folder. For example, file_new.png expects file_new.svg.
    EXPECT_EQ(drawings, expected);
}
}
