// Damaged and hostile texts: each fails with its message and leaves a project with content
// as it was; and the values that the writer refuses to put into a file.
#include "ProjectFileTestSupport.h"
#include "TbqTextFiles.h"

#include <gtest/gtest.h>

#include <wx/strconv.h>

#include <sys/stat.h>

namespace
{
const wxString kDestination = "/projects/pano.orp";

// Counts what the project's listeners hear.
struct HeardEvents
{
    explicit HeardEvents(TorxProject& project) : m_Project(project)
    {
        project.AddStructureListener(this, &HeardEvents::OnStructure);
        project.AddListener(nullptr, &HeardEvents::OnField, this);
    }
    ~HeardEvents()
    {
        m_Project.RemoveStructureListener(this, &HeardEvents::OnStructure);
        m_Project.RemoveListener(nullptr, &HeardEvents::OnField, this);
    }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    int structure = 0;
    int fields = 0;

private:
    static void OnStructure(void* self, int, int, int) { ++static_cast<HeardEvents*>(self)->structure; }
    static void OnField(void* self, const void*) { ++static_cast<HeardEvents*>(self)->fields; }
    TorxProject& m_Project;
};

// A project with content and a twin to compare it with.
struct TargetAndSnapshot
{
    TargetAndSnapshot()
    {
        GenerateProjectWithContent(target, 11);
        GenerateProjectWithContent(snapshot, 11);
    }
    TorxProject target{false};
    TorxProject snapshot{false};
};

// Reads the text into the project with content; returns the message and checks that the
// project and its listeners saw nothing.
wxString FailedReadMessage(const wxString& text, TargetAndSnapshot& projects)
{
    HeardEvents heard(projects.target);
    wxString message;
    try
    {
        ReadProjectFile(text, kProjectFile, projects.target, true, false, kDestination);
        ADD_FAILURE() << "read without failure";
    }
    catch (const TvkException& error)
    {
        message = error.GetMessage();
    }
    EXPECT_EQ(Join(DifferingFields(projects.target, projects.snapshot)), "");
    EXPECT_EQ(heard.structure, 0);
    EXPECT_EQ(heard.fields, 0);
    return message;
}

wxString FailedReadMessage(const wxString& text)
{
    TargetAndSnapshot projects;
    return FailedReadMessage(text, projects);
}

// A valid project file of four images with the line replaced by another (or by several).
wxString FourImagesWith(const wxString& line, const wxString& replacement)
{
    TorxProject project(false);
    for (int i = 0; i < 4; ++i)
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(wxString::Format("/img/%d.jpg", i));
        image.width = 400;
        image.height = 300;
    }
    TorxControlPoint point;
    point.image2 = 1;
    project.AddControlPoint(&point);
    wxString text = WriteProjectFile(project, kProjectFile, "");
    EXPECT_TRUE(text.Contains(line + "\r\n")) << Utf8(line);
    text.Replace(line + "\r\n", replacement + "\r\n", false);
    return text;
}

struct HostileCase
{
    const char* name;
    const char* line;
    const char* replacement;
    const char* message;
};

TEST(HostileFiles, EachFailsWithItsMessageAndChangesNothing)
{
    const HostileCase cases[] = {
        {"point of image 7 of 4", "c n1 N2 x0 y0 X0 Y0 t0", "c n8 N2 x0 y0 X0 Y0 t0", "无效的文件格式"},
        {"negative image", "c n1 N2 x0 y0 X0 Y0 t0", "c n0 N2 x0 y0 X0 Y0 t0", "无效的文件格式"},
        {"huge image number", "c n1 N2 x0 y0 X0 Y0 t0", "c n-2147483648 N2 x0 y0 X0 Y0 t0", "无效的文件格式"},
        {"huge size", "#-imgfile 400 300 \"/img/1.jpg\"", "#-imgfile 1e12 10 \"/img/1.jpg\"", "1e12 是不正确的整数值"},
        {"nan size", "#-imgfile 400 300 \"/img/1.jpg\"", "#-imgfile 400 nan \"/img/1.jpg\"", "nan 是不正确的整数值"},
        {"negative size", "#-imgfile 400 300 \"/img/1.jpg\"", "#-imgfile -400 300 \"/img/1.jpg\"", "-400 是不正确的整数值"},
        {"text after the path", "#-imgfile 400 300 \"/img/1.jpg\"", "#-imgfile 400 300 \"/img/1.jpg\" x", "无效的文件格式"},
        {"huge coordinate", "c n1 N2 x0 y0 X0 Y0 t0", "c n1 N2 x1e300 y0 X0 Y0 t0", "1e300 是不正确的整数值"},
        {"nan coordinate", "c n1 N2 x0 y0 X0 Y0 t0", "c n1 N2 x0 y0 X0 Ynan t0", "nan 是不正确的整数值"},
        {"bare path separator", "#-pathseparator /", "#-pathseparator", "无效的文件格式"},
        {"path separator blank", "#-pathseparator /", "#-pathseparator  ", "无效的文件格式"},
        {"path separator letter", "#-pathseparator /", "#-pathseparator x", "无效的文件格式"},
        {"header and a blank", "# orVex project file", "# orVex project file ", "这不是 Orvex 方案文件。"},
        {"no header", "# orVex project file", "", "这不是 Orvex 方案文件。"},
        {"image line without file", "#-imgfile 400 300 \"/img/1.jpg\"", "#-exposureparams 0 0 0 0", "没有文件名称对于图像 2"},
        {"image line with empty file", "#-imgfile 400 300 \"/img/1.jpg\"", "#-imgfile 400 300 \"\"", "没有文件名称对于图像 2"},
        {"no optimizer section", "# 优化器:", "", "无效的文件格式"},
        {"bad number", "#-previewwidth 800", "#-previewwidth 8OO", " 8OO 是不正确的整数值"},
        {"bad list", "#-blendweight 100 100 100 100", "#-blendweight 100 x", "x 是不正确的浮点值"},
        {"bad index list", "#-cpinactive", "#-cpinactive 1 y", "y 是不正确的整数值"},
        {"crop edges overflow", "o f0 y0 r0 p0 v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0",
         "o f0 y0 C-2147483648,2147483647,0,1", "无效的文件格式"},
    };
    for (const HostileCase& c : cases)
        EXPECT_EQ(FailedReadMessage(FourImagesWith(U(c.line), U(c.replacement))), U(c.message)) << c.name;

    const wxString badPixels = FailedReadMessage(FourImagesWith(
        "#-metadata -1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * * curve -1", "#-metadata -1 -1 -1 x 9*8"));
    EXPECT_TRUE(badPixels.StartsWith(U("声明失败"))) << Utf8(badPixels);
}

TEST(HostileFiles, ATextCutAnywhereAfterItsVersionIsRefused)
{
    // Each cut reads the text up to it, so the time grows with the square of the text's
    // length: a small project (3 images, 4 points, 4,399 characters, 122 line ends to cut
    // at), generated apart from the target so that values leaking from it into the target show.
    TorxProject source(false);
    GenerateProjectWithContent(source, 55);
    const wxString text = WriteProjectFile(source, kProjectFile, kDestination);
    const size_t versionEnd = text.find("#-fileversion 31\r\n") + 18;
    const wxString optimizerComment = U("# 优化器:\r\n");
    const size_t optimizerEnd = text.find(optimizerComment) + optimizerComment.length();
    int refused = 0;
    TargetAndSnapshot projects;
    for (size_t cut = versionEnd; cut < text.length(); ++cut)
    {
        // Without its variable line the text is a complete project file.
        if (cut == optimizerEnd)
            continue;
        SCOPED_TRACE(Utf8(text.substr(cut >= 40 ? cut - 40 : 0, std::min<size_t>(cut, 40))));
        const wxString message = FailedReadMessage(text.substr(0, cut), projects);
        if (text[cut - 1] == '\n')
        {
            EXPECT_EQ(message, U("无效的文件格式"));
            ++refused;
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(refused, 100);
}

TEST(HostileFiles, AnEmptyProjectIsReadInPlace)
{
    TorxProject project(false);
    EXPECT_EQ(ThrownMessage([&] {
                  ReadProjectFile(FourImagesWith("c n1 N2 x0 y0 X0 Y0 t0", "c n8 N2 x0 y0 X0 Y0 t0"), kProjectFile,
                                  project, true, false, "");
              }),
              U("无效的文件格式"));
    // The caller drops what was read before the failure.
    EXPECT_EQ(project.images.size(), 4u);
}

TEST(HostileFiles, AProbeReadsRegularFilesOnly)
{
    TemporaryFolder folder;
    const std::string fifo = folder.Native("fifo.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FakeImageProbe probe;
    TorxProject project(false);
    ReadProjectFile(Lines({"# orVex project file", "#-imgfile 10 10 \"" + folder.Path("fifo.jpg") + "\"", "o y0",
                           "#-imgfile 10 10 \"" + folder.Path() + "\"", "o y0",
                           "#-imgfile 10 10 \"/dev/null\"", "o y0"}),
                    kProjectFile, project, true, false, "");
    EXPECT_TRUE(probe.probed.empty());
    EXPECT_EQ(project.images.size(), 3u);
}

struct RefusalCase
{
    const char* name;
    void (*spoil)(TorxProject&);
    int kind;
    const char* message;
};

TEST(WriterRefusals, ValuesThatWouldBreakTheFileAreRefusedAndTheFileStays)
{
    const RefusalCase cases[] = {
        {"empty path", [](TorxProject& p) { p.images[0]->fileName.Set(""); }, kProjectFile, "无效值: "},
        {"path with quote", [](TorxProject& p) { p.images[0]->fileName.Set("/a/\"b\".jpg"); }, kProjectFile, "无效值: /a/\"b\".jpg"},
        {"path with line feed", [](TorxProject& p) { p.images[0]->fileName.Set("/a/b\n.jpg"); }, kProjectFile, "无效值: /a/b\n.jpg"},
        {"name with quote", [](TorxProject& p) { p.images[0]->fileName.Set("/a/\"b\".jpg"); }, kStitcherScript, "无效值: \"b\".jpg"},
        {"custom name with quote", [](TorxProject& p) { p.defaults.panoramaFileNameCustom = "say \"x\""; }, kProjectFile, "无效值: say \"x\""},
        {"custom folder with line feed", [](TorxProject& p) { p.defaults.projectFolderCustom = "a\nb"; }, kProjectFile, "无效值: a\nb"},
        {"output file with carriage return", [](TorxProject& p) { p.outputSettings.outputFile = "/o/p\r.jpg"; }, kProjectFile, "无效值: /o/p\r.jpg"},
    };
    TemporaryFolder folder;
    const std::string native = folder.Native("pano.orp");
    for (const RefusalCase& c : cases)
    {
        TorxProject project(false);
        TorxImage& image = *project.AppendImage();
        image.fileName.Set("/a/b.jpg");
        WriteTextFile(WriteProjectFile(project, kProjectFile, folder.Path("pano.orp")), folder.Path("pano.orp"), wxConvUTF8);
        const std::string before = ReadBytes(native);
        c.spoil(project);
        EXPECT_EQ(ThrownMessage([&] {
                      WriteTextFile(WriteProjectFile(project, c.kind, folder.Path("pano.orp")), folder.Path("pano.orp"),
                                    wxConvUTF8);
                  }),
                  U(c.message))
            << c.name;
        EXPECT_EQ(ReadBytes(native), before) << c.name;
        EXPECT_EQ(folder.Names(), std::set<std::string>{"pano.orp"});
    }
}

TEST(WriterRefusals, MorphDataKeepsItsLinesButNoZeroCharacter)
{
    TorxProject project(false);
    project.morphData = "C i0 x1 y1 X2 Y2\r\nC i0 x3 y3 X4 Y4\r\n";
    EXPECT_TRUE(WriteProjectFile(project, kStitcherScript, "").EndsWith(project.morphData));
    // A zero character would end the text where the file is read back.
    project.morphData += wxUniChar(0);
    EXPECT_TRUE(ThrownMessage([&] { WriteProjectFile(project, kStitcherScript, ""); }).StartsWith(U("无效值: C i0")));
    project.outputSettings.outputFile = wxString("/a/b") + wxUniChar(0) + "c.jpg";
    EXPECT_TRUE(ThrownMessage([&] { WriteProjectFile(project, kProjectFile, ""); }).StartsWith(U("无效值: /a/b")));
}
}
