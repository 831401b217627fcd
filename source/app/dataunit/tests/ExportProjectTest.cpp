// The export of the rowA example as scripts the Panorama Tools programs run, and an export
// that cannot be written.
#include "ChooserPresenter.h"
#include "DataUnitTestSupport.h"
#include "TorxControlPoint.h"
#include "TestPaths.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkException.h"

#include <sys/stat.h>

namespace
{
const char* const kRowAFiles[] = {"rowA.orp", "IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"};
}

class ExportProjectTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Folder.Native("rowA"));
        for (const char* name : kRowAFiles)
            std::filesystem::copy_file(testpaths::SourceFolder() + "/examples/rowA/" + name, m_Folder.Native("rowA/") + name);
        m_Unit = MakeDataUnit();
        m_Unit->OpenProject(m_Folder.Path("rowA/rowA.orp"), false);
    }

    // Exports through the dialog's answer: the path and the filter left selected.
    void Export(const std::string& name, int filterIndex)
    {
        ChooserPresenter presenter;
        presenter.Choose({m_Folder.Path(name)}, m_Folder.Path("rowA"), filterIndex);
        m_Unit->ExportProject();
        ASSERT_EQ(presenter.requests.size(), 1u);
        TbqFileDialogRequest expected;
        expected.title = wxString::FromUTF8("导出方案");
        expected.filter = wxString::FromUTF8("Weftmaker 脚本 (*.txt)|*.txt|PTEditor / PTOptimizer 脚本 (*.txt)|*.txt");
        expected.style = 6;
        EXPECT_EQ(presenter.requests[0], expected);
    }

    std::unique_ptr<TorxDataUnit> m_Unit;
};

TEST_F(ExportProjectTest, TheSecondFilterWritesAScriptTheOptimizerRuns)
{
    // Points on the overlap of each neighbouring pair, for the optimiser to work on.
    TorxProject& project = m_Unit->GetProject();
    for (int image = 0; image + 1 < project.GetImageCount(); ++image)
        for (int y : {200, 450, 700})
        {
            TorxControlPoint point;
            point.image1 = image;
            point.image2 = image + 1;
            point.x1 = 1000;
            point.y1 = y;
            point.x2 = 250;
            point.y2 = y;
            project.AddControlPoint(&point);
        }
    // The name's extension does not choose the script: the filter does.
    Export("rowA/optimize.pts", 1);
    const std::string script = ReadBytes(m_Folder.Native("rowA/optimize.pts"));
    EXPECT_EQ(script, WriteProjectFile(m_Unit->GetProject(), kOptimizerScript, "").utf8_string());
    if (!ToolExists("PToptimizer"))
        GTEST_SKIP() << "PToptimizer is missing (scripts/install-deps.sh installs libpano13-bin)";
    ASSERT_EQ(RunTool({"PToptimizer", m_Folder.Native("rowA/optimize.pts")}), 0);
    const std::string result = ReadBytes(m_Folder.Native("rowA/optimize.pts"));
    ASSERT_GT(result.size(), script.size());
    EXPECT_EQ(result.substr(0, script.size()), script) << "PToptimizer appends its results";
    EXPECT_NE(result.find("\no ", script.size()), std::string::npos);
}

TEST_F(ExportProjectTest, TheFirstFilterWritesAScriptTheRendererStitches)
{
    Export("rowA/stitch.txt", 0);
    EXPECT_EQ(ReadBytes(m_Folder.Native("rowA/stitch.txt")),
              WriteProjectFile(m_Unit->GetProject(), kStitcherScript, m_Folder.Path("rowA/stitch.txt")).utf8_string());
    if (!ToolExists("PTmender") || !ToolExists("identify"))
        GTEST_SKIP() << "PTmender or identify is missing (scripts/install-deps.sh installs them)";
    ASSERT_EQ(RunTool({"PTmender", "-o", m_Folder.Native("rowA/out"), m_Folder.Native("rowA/stitch.txt")}), 0);
    // The script asks for one layer per shot, each of the panorama's full size.
    for (const char* layer : {"out0000.tif", "out0001.tif", "out0002.tif", "out0003.tif"})
    {
        std::string size;
        ASSERT_EQ(RunTool({"identify", "-format", "%w %h", m_Folder.Native("rowA/") + layer}, &size), 0) << layer;
        EXPECT_EQ(size, "2400 1200") << layer;
    }
}

// A script saved outside the project's folder names the images from its own folder, or by
// their whole paths where the project keeps whole paths, so Weftmaker finds them there. A
// folder reached through a link is left by ".." for the folder the link points into, so a
// name climbing out of it would reach another file: the whole path is named instead.
TEST_F(ExportProjectTest, AScriptSavedInAnotherFolderFindsItsImages)
{
    if (!ToolExists("identify"))
        GTEST_SKIP() << "identify is missing (scripts/install-deps.sh installs imagemagick)";
    std::filesystem::create_directories(m_Folder.Native("elsewhere/inner"));
    std::filesystem::create_directory(m_Folder.Native("导出 文件夹"));
    std::filesystem::create_directory_symlink(m_Folder.Native("elsewhere/inner"), m_Folder.Native("link"));
    struct Case
    {
        const char* name;
        bool relative;
        std::string script;
        std::string firstImage;
    };
    const std::string whole = m_Folder.Native("rowA/IMG_100.jpg");
    const std::vector<Case> cases = {
        {"relative names", true, "export1.txt", "rowA/IMG_100.jpg"},
        {"whole paths", false, "export1.txt", whole},
        {"a Chinese folder with a space", true, "导出 文件夹/export1.txt", "../rowA/IMG_100.jpg"},
        {"a folder reached through a link", true, "link/export1.txt", whole},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Unit->GetProject().defaults.useRelativeSourceImagePaths = c.relative;
        Export(c.script, 0);
        const std::string script = ReadBytes(m_Folder.Native(c.script));
        EXPECT_NE(script.find("\ni n\"" + c.firstImage + "\" "), std::string::npos) << script;
        EXPECT_NE(script.find("\no n\"" + c.firstImage + "\" "), std::string::npos) << script;
        std::filesystem::remove(m_Folder.Native("out.JPG"));
        const oracle::Outcome run =
            oracle::Execute({WEFTMAKER_PROGRAM, "-o", m_Folder.Native("out"), m_Folder.Native(c.script)});
        EXPECT_EQ(run.errorOutput.find("can't open"), std::string::npos) << run.errorOutput;
        EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
        std::string size;
        ASSERT_EQ(RunTool({"identify", "-format", "%w %h", m_Folder.Native("out.JPG")}, &size), 0) << run.errorOutput;
        EXPECT_EQ(size, "2400 1200");
    }
}

TEST_F(ExportProjectTest, AnExportIntoAReadOnlyFolderKeepsTheOldFile)
{
    std::filesystem::create_directory(m_Folder.Native("locked"));
    const std::string target = m_Folder.Native("locked/export.txt");
    WriteBytes(target, "old script\n");
    const std::string before = WriteProjectFile(m_Unit->GetProject(), kProjectFile, "").utf8_string();
    ASSERT_EQ(chmod(m_Folder.Native().c_str(), 0755), 0);
    ASSERT_EQ(chmod(m_Folder.Native("locked").c_str(), 0555), 0);
    const wxString expected = wxString::Format(wxString::FromUTF8("不能打开文件 %s 写入"), wxString::FromUTF8(target));
    const int code = ResultAsUnprivilegedUser([&] {
        ChooserPresenter presenter;
        presenter.Choose({wxString::FromUTF8(target)}, m_Folder.Path("locked"), 0);
        const wxString message = ThrownMessage([&] { m_Unit->ExportProject(); });
        // The read lock is released before the failure leaves the command.
        TbqUpdateLocker write(&m_Unit->GetProject());
        return message == expected ? 0 : 3;
    });
    chmod(m_Folder.Native("locked").c_str(), 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(target), "old script\n");
    EXPECT_EQ(m_Folder.Names("locked"), std::set<std::string>{"export.txt"});
    EXPECT_EQ(WriteProjectFile(m_Unit->GetProject(), kProjectFile, "").utf8_string(), before);
}
