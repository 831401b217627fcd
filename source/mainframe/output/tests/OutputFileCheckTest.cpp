// The output file's check: no name, a name without a file, and an existing file.
#include "ThrownMessage.h"
#include "TorxOutputFileCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Runs the check against real paths in a temporary folder and compares the message it throws with
// the expected text, an empty text standing for a check that passes; a folder's own path is
// refused just like a missing file.
TEST(OutputFileCheckTest, AsksToCreateThePanoramaUntilTheFileExists)
{
    std::string folder = std::filesystem::temp_directory_path().string() + "/outputcheckXXXXXX";
    // mkdtemp writes the chosen name over the X's in folder itself, so paths built from it are
    // valid after this line.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const auto in = [&](const char* name) { return wxString::FromUTF8(folder + "/" + name); };
    std::ofstream(folder + "/pano.jpg") << "jpeg";
    struct Case
    {
        wxString path;
        std::string message;
    };
    const Case cases[] = {
        {wxString(), "无输出文件被选择! 请首先创建全景图。"},
        {in("missing.jpg"), "输出文件不存在! 请首先创建全景图。"},
        {wxString::FromUTF8(folder), "输出文件不存在! 请首先创建全景图。"},
        {in("pano.jpg"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf([&] { CheckOutputFileExists(c.path); }), c.message) << c.path;
    std::filesystem::remove_all(folder);
}
}
