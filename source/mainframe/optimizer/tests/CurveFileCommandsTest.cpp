// The curve files of the Exposure/HDR page: a saved curve loads back with its mode set to keep
// it, and a file that cannot be read or parsed leaves the project and its listeners untouched.
#include "ThrownMessage.h"
#include "TorxCurveFileCommands.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Listener that counts notifications: the first argument is the int registered with it, and the
// second is ignored.
void CountChange(void* count, const void*)
{
    ++*static_cast<int*>(count);
}

class CurveFileCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so they must end the string, and m_Folder holds
        // the real folder name afterwards.
        m_Folder = std::filesystem::temp_directory_path().string() + "/curvefilesXXXXXX";
        ASSERT_NE(mkdtemp(m_Folder.data()), nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    wxString In(const std::string& name) const { return wxString::FromUTF8(m_Folder + "/" + name); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps the "\r\n" of the cases as typed. The stream is a temporary, so the
        // file is closed by the end of the statement and complete before it is loaded.
        std::ofstream(m_Folder + "/" + name, std::ios::binary) << bytes;
    }

    std::string m_Folder;
};

struct KindCase
{
    const char* name;
    const TorxCurveFileKind* kind;
    std::vector<double> values;
};

// Values such as -1e-17 and -0.000123456789012345 come back equal only if the text keeps enough
// digits; a fixed number of decimals would lose them.
const KindCase kKinds[] = {
    {"vignetting", &kVignettingCurveFile, {-0.25, 0.0625, -1e-17}},
    {"camera response", &kCameraCurveFile, {0.5, -1.25, 3.0, 0.1, -0.000123456789012345}},
};

TEST_F(CurveFileCommandsTest, SavedCurveLoadsBackExactlyAndIsKept)
{
    for (const KindCase& c : kKinds)
    {
        SCOPED_TRACE(c.name);
        TorxProject source(false);
        source.*c.kind->values = c.values;
        SaveCurveFile(source, *c.kind, In("curve"));

        TorxProject target(false);
        // Starts at a mode other than 2, so the 2 expected below must come from the load.
        target.*c.kind->mode = 0;
        int changes = 0;
        // Registered for the address of the curve alone, so the count stays at 1 although the load
        // changes the mode as well.
        target.AddListener(&(target.*c.kind->values), &CountChange, &changes);
        EXPECT_TRUE(LoadCurveFile(target, *c.kind, In("curve")));
        EXPECT_EQ(target.*c.kind->values, c.values) << "every digit survives the text";
        EXPECT_EQ(target.*c.kind->mode, 2);
        EXPECT_EQ(changes, 1);
        // The other curve and its mode are not touched.
        const TorxCurveFileKind& other = c.kind == &kCameraCurveFile ? kVignettingCurveFile : kCameraCurveFile;
        // A fresh project supplies the expected defaults, so the check does not depend on what
        // they are.
        EXPECT_EQ(target.*other.values, TorxProject(false).*other.values);
        EXPECT_EQ(target.*other.mode, TorxProject(false).*other.mode);

        // Curve and mode already hold the loaded values, so neither setter reports a change and
        // the result is false.
        EXPECT_FALSE(LoadCurveFile(target, *c.kind, In("curve"))) << "the same values again change nothing";
        EXPECT_EQ(changes, 1) << "and tell nobody";
    }
}

TEST_F(CurveFileCommandsTest, UnreadableFilesChangeNothing)
{
    // Null bytes mean that no file is written, while an empty string writes an empty file. The two
    // fail differently: the first on opening, with the path in the message, the second as an
    // invalid format.
    struct Case
    {
        const char* name;
        const TorxCurveFileKind* kind;
        const char* file;
        const char* bytes;
        std::string message;
    };
    const std::string missing = m_Folder + "/missing";
    const Case cases[] = {
        {"no such file", &kVignettingCurveFile, "missing", nullptr, "未能打开文件 " + missing + " 对于读取"},
        {"other keyword", &kVignettingCurveFile, "c1", "cameracurve V2\r\n1 2\r\n", "无效的文件格式"},
        {"number that is none", &kCameraCurveFile, "c2", "cameracurve V2\r\n1 x 2\r\n", "无效的文件格式"},
        {"version without digits", &kCameraCurveFile, "c3", "cameracurve Vx\r\n1 2\r\n", "无效的文件格式"},
        {"empty file", &kVignettingCurveFile, "c4", "", "无效的文件格式"},
        {"version below any", &kVignettingCurveFile, "c6", "vignettingcurve V-1\r\n0.5\r\n", "无效的文件格式"},
        {"coefficient that is no number", &kVignettingCurveFile, "c7", "vignettingcurve V1\r\n0.1 nan\r\n",
         "无效的文件格式"},
        {"infinite coefficient", &kCameraCurveFile, "c8", "cameracurve V2\r\n1 -inf 2\r\n", "无效的文件格式"},
        {"camera curve of the old model", &kCameraCurveFile, "c5", "cameracurve V1\r\n1 2\r\n",
         "这个相机响应曲线是以先前的 Orvex Pro 版本生成的。该格式的相机曲线已被改变，并且旧的曲线不兼容当前版本。"
         "请生成一个新的曲线响应曲线。"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.bytes)
            Write(c.file, c.bytes);
        TorxProject project(false);
        // Neither this curve nor mode 1 is what a load would leave behind, so a store made before
        // the file was fully checked would show.
        const std::vector<double> before{0.125, -0.5};
        project.*c.kind->values = before;
        project.*c.kind->mode = 1;
        int changes = 0;
        project.AddListener(nullptr, &CountChange, &changes);
        // LoadCurveFile reads, parses and checks every coefficient before its first setter, which
        // is why each of these failures leaves curve, mode and listener count as they were.
        EXPECT_EQ(MessageOf([&] { LoadCurveFile(project, *c.kind, In(c.file)); }), c.message);
        EXPECT_EQ(project.*c.kind->values, before);
        EXPECT_EQ(project.*c.kind->mode, 1);
        EXPECT_EQ(changes, 0);
    }
}
} // namespace
