// Damaged and hostile texts: each fails with its message and leaves a project with content
// as it was; and the values that the writer refuses to put into a file.
#include "ProjectFileTestSupport.h"
#include "TbqTextFiles.h"

#include <gtest/gtest.h>

#include <wx/strconv.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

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

// Four images of 400 x 300 pixels.
void AddFourImages(TorxProject& project)
{
    for (int i = 0; i < 4; ++i)
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(wxString::Format("/img/%d.jpg", i));
        image.width = 400;
        image.height = 300;
    }
}

// A valid project file of four images with the line replaced by another (or by several).
wxString FourImagesWith(const wxString& line, const wxString& replacement)
{
    TorxProject project(false);
    AddFourImages(project);
    TorxControlPoint point;
    point.image2 = 1;
    project.AddControlPoint(&point);
    wxString text = WriteProjectFile(project, kProjectFile, "");
    EXPECT_TRUE(text.Contains(line + "\r\n")) << Utf8(line);
    text.Replace(line + "\r\n", replacement + "\r\n", false);
    return text;
}

// Where a damaged text fails: the replaced line, the image line that follows it, or the
// text as a whole (which names no line).
enum class FailsAt
{
    ReplacedLine,
    NextImageLine,
    WholeText,
};

struct HostileCase
{
    const char* name;
    const char* line;
    const char* replacement;
    const char* message;
    FailsAt at = FailsAt::ReplacedLine;
};

// The one-based number of the line that holds the position.
int LineAt(const wxString& text, size_t position)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

// The message as the reader gives it for the case in the text read as kDestination. The
// replaced line stands where the case's line stood in the text before it was replaced.
wxString ExpectedMessage(const HostileCase& c, const wxString& text)
{
    const wxString line = U(c.line);
    const size_t replaced = FourImagesWith(line, line).find(line + "\r\n");
    switch (c.at)
    {
    case FailsAt::ReplacedLine:
        return kDestination + wxString::Format(U("，第 %d 行: "), LineAt(text, replaced)) + U(c.message);
    case FailsAt::NextImageLine:
        return kDestination + wxString::Format(U("，第 %d 行: "), LineAt(text, text.find("\r\no ", replaced) + 2)) +
               U(c.message);
    case FailsAt::WholeText:
        break;
    }
    return U(c.message);
}

TEST(HostileFiles, EachFailsWithItsMessageNamingTheFileAndLine)
{
    const wxString invalidFile = U("无效的文件格式: ") + kDestination;
    const HostileCase cases[] = {
        {"point of image 7 of 4", "c n1 N2 x0 y0 X0 Y0 t0", "c n8 N2 x0 y0 X0 Y0 t0", "无效的文件格式"},
        {"negative image", "c n1 N2 x0 y0 X0 Y0 t0", "c n0 N2 x0 y0 X0 Y0 t0", "无效的文件格式"},
        {"huge image number", "c n1 N2 x0 y0 X0 Y0 t0", "c n-2147483648 N2 x0 y0 X0 Y0 t0", "无效的文件格式"},
        {"huge size", "#-imgfile 400 300 \"/img/1.jpg\"", "#-imgfile 1e12 10 \"/img/1.jpg\"", "1e12 是不正确的整数值"},
        {"nan size", "#-imgfile 400 300 \"/img/1.jpg\"", "#-imgfile 400 nan \"/img/1.jpg\"", "nan 是不正确的浮点值"},
        {"negative size", "#-imgfile 400 300 \"/img/1.jpg\"", "#-imgfile -400 300 \"/img/1.jpg\"", "-400 是不正确的整数值"},
        {"text after the path", "#-imgfile 400 300 \"/img/1.jpg\"", "#-imgfile 400 300 \"/img/1.jpg\" x", "无效的文件格式"},
        {"huge coordinate", "c n1 N2 x0 y0 X0 Y0 t0", "c n1 N2 x1e300 y0 X0 Y0 t0", "1e300 是不正确的整数值"},
        {"nan coordinate", "c n1 N2 x0 y0 X0 Y0 t0", "c n1 N2 x0 y0 X0 Ynan t0", "nan 是不正确的浮点值"},
        {"bare path separator", "#-pathseparator /", "#-pathseparator", "无效的文件格式"},
        {"path separator blank", "#-pathseparator /", "#-pathseparator  ", "无效的文件格式"},
        {"path separator letter", "#-pathseparator /", "#-pathseparator x", "无效的文件格式"},
        {"header and a blank", "# orVex project file", "# orVex project file ", "这不是 Orvex 方案文件。", FailsAt::WholeText},
        {"no header", "# orVex project file", "", "这不是 Orvex 方案文件。", FailsAt::WholeText},
        {"image line without file", "#-imgfile 400 300 \"/img/1.jpg\"", "#-exposureparams 0 0 0 0", "没有文件名称对于图像 2",
         FailsAt::NextImageLine},
        {"image line with empty file", "#-imgfile 400 300 \"/img/1.jpg\"", "#-imgfile 400 300 \"\"", "没有文件名称对于图像 2",
         FailsAt::NextImageLine},
        {"no optimizer section", "# 优化器:", "", "", FailsAt::WholeText},
        {"bad number", "#-previewwidth 800", "#-previewwidth 8OO", " 8OO 是不正确的整数值"},
        {"bad list", "#-blendweight 100 100 100 100", "#-blendweight 100 x", "x 是不正确的浮点值"},
        {"bad index list", "#-cpinactive", "#-cpinactive 1 y", "y 是不正确的整数值"},
        {"bad variable", "v v b y2 r2 p2 y3 r3 p3 y4 r4 p4", "v v b yz r2 p2 y3 r3 p3 y4 r4 p4", "z 是不正确的整数值"},
        {"crop edges overflow", "o f0 y0 r0 p0 v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0",
         "o f0 y0 C-2147483648,2147483647,0,1", "无效的文件格式"},
        {"five channels", "#-metadata -1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * * curve -1",
         "#-metadata -1 -1 -1 0000-00-00T00:00:00 5*8", "无效的文件格式"},
        {"no channel", "#-metadata -1 -1 -1 0000-00-00T00:00:00 3*8 0 -1 -1 -1 * * * curve -1",
         "#-metadata -1 -1 -1 0000-00-00T00:00:00 0*8", "无效的文件格式"},
    };
    for (const HostileCase& c : cases)
    {
        const wxString text = FourImagesWith(U(c.line), U(c.replacement));
        const wxString expected = c.message[0] ? ExpectedMessage(c, text) : invalidFile;
        EXPECT_EQ(Utf8(FailedReadMessage(text)), Utf8(expected)) << c.name;
    }
}

// Values that are no numbers would reach the stitch as a black panorama or an image left
// out: every number field of the image and panorama lines, and of the directives, refuses them.
TEST(HostileFiles, NumbersThatAreNoNumbersAreRefusedInEveryField)
{
    const char* const words[] = {"nan", "inf", "-inf", "NaN", "Infinity"};
    const char* const imageLine = "o f0 y0 r0 p0 v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0";
    struct Field
    {
        const char* line;
        const char* replacement;  // %s: the word
    };
    const Field fields[] = {
        {imageLine, "o f0 y%s r0 p0 v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0"},
        {imageLine, "o f0 y0 r%s p0 v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0"},
        {imageLine, "o f0 y0 r0 p%s v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0"},
        {"#-exposureparams 0 0 0 0", "#-exposureparams 0 %s 0 0"},
        {"#-viewpoint 0 0 0 0 0", "#-viewpoint 0 0 %s 0 0"},
        {"#-vfov 100", "#-vfov %s"},
        {"#-cameracurve 3.441228 -0.551975 0.294423 -0.09563199999999999 0.07213899999999999", "#-cameracurve 1 %s"},
        {"#-outputcrop 0 1 0 1", "#-outputcrop 0 %s 0 1"},
    };
    for (const Field& field : fields)
        for (const char* word : words)
        {
            const wxString replacement = wxString::Format(field.replacement, word);
            const wxString text = FourImagesWith(U(field.line), replacement);
            // The line and the word as the field holds it ("#-vfov" keeps the blank before it).
            const HostileCase c{"", field.line, "", "", FailsAt::ReplacedLine};
            const wxString message = FailedReadMessage(text);
            EXPECT_TRUE(message.StartsWith(ExpectedMessage(c, text))) << Utf8(message);
            EXPECT_TRUE(message.EndsWith(wxString(word) + U(" 是不正确的浮点值"))) << Utf8(message);
        }
}

// The project's own values stand on the dummy image's line: the field of view there was read
// as "nan" and gave a black panorama.
TEST(HostileFiles, TheProjectLinesRefuseNumbersThatAreNoNumbers)
{
    TorxProject project(false);
    for (int i = 0; i < 2; ++i)
        project.AppendImage()->fileName.Set(wxString::Format("/img/%d.jpg", i));
    const wxString text = WriteProjectFile(project, kProjectFile, "");
    const wxString dummy = LinesStartingWith(text, "o ")[0];
    const wxString panorama = LinesStartingWith(text, "p ")[0];
    for (const auto& [line, letter] : {std::pair{dummy, " v"}, {dummy, " a"}, {panorama, " v"}, {LinesStartingWith(text, "m ")[0], " g"}})
    {
        wxString spoilt = line;
        const size_t at = spoilt.find(letter);
        ASSERT_NE(at, wxString::npos) << Utf8(line) << letter;
        const size_t end = spoilt.find(' ', at + 1);
        spoilt = spoilt.substr(0, at + 2) + "nan" + (end == wxString::npos ? wxString() : spoilt.substr(end));
        wxString spoiltText = text;
        spoiltText.Replace(line + "\r\n", spoilt + "\r\n", false);
        const int number = LineAt(spoiltText, spoiltText.find(spoilt + "\r\n"));
        EXPECT_EQ(Utf8(FailedReadMessage(spoiltText)),
                  Utf8(kDestination + wxString::Format(U("，第 %d 行: nan 是不正确的浮点值"), number)))
            << Utf8(spoilt);
    }
}

// Numbers that no panorama can be made of gave a black panorama with status 0 (fields of view,
// lens values, a crop whose far edge lies before its near one, negative blend weights), a crash
// (a panorama of no pixels) or a shot left out without a word (no size). Each is refused naming
// the file, the line and the value with the limit it breaks. The first line that begins so is
// replaced.
TEST(HostileFiles, NumbersOutsideTheRangeOfTheirFieldAreRefusedNamingTheLine)
{
    const struct
    {
        const char* line;
        const char* replacement;
        const char* message;
    } cases[] = {
        {"p ", "p w0 h1200 f2 v100", "w0: 值应该不少于 1"},
        {"p ", "p w2400 h0 f2 v100", "h0: 值应该不少于 1"},
        {"p ", "p w-100 h1200 f2 v100", "w-100: 值应该不少于 1"},
        {"p ", "p w2400 h134217727 f2 v100", "h134217727: 值应该不大于 134217726"},
        {"p ", "p w2400 h1200 f2 v0", "v0: 值应该大于 0"},
        {"p ", "p w2400 h1200 f2 v-100", "v-100: 值应该大于 0"},
        {"p ", "p w2400 h1200 f0 v180", "v180: 值应该少于 180"},
        // The projection may follow the field of view on its line.
        {"p ", "p w2400 h1200 v180 f0", "v180: 值应该少于 180"},
        {"#-vfov", "#-vfov 0", "0: 值应该大于 0"},
        {"#-previewwidth", "#-previewwidth 0", "0: 值应该不少于 1"},
        {"#-previewheight", "#-previewheight -5", "-5: 值应该不少于 1"},
        // The project's lens, whose type follows its values on the line.
        {"o w1 h1", "o w1 h1 y0 r0 p0 v0 a0 b0 c0 f0 d0 e0 g0 t0", "v0: 值应该大于 0"},
        {"o w1 h1", "o w1 h1 y0 r0 p0 v1e308 a0 b0 c0 f0 d0 e0 g0 t0", "v1e308: 值应该少于 180"},
        {"o w1 h1", "o w1 h1 y0 r0 p0 v361.5 a0 b0 c0 f3 d0 e0 g0 t0", "v361.5: 值应该不大于 361"},
        {"o w1 h1", "o w1 h1 y0 r0 p0 v40 a1e300 b0 c0 f0 d0 e0 g0 t0", "a1e300: 值应该不大于 100"},
        {"o w1 h1", "o w1 h1 y0 r0 p0 v40 a0 b-100.5 c0 f0 d0 e0 g0 t0", "b-100.5: 值应该不少于 -100"},
        {"o w1 h1", "o w1 h1 y0 r0 p0 v40 a0 b0 c0 f0 d1e300 e0 g0 t0", "d1e300: 值应该不大于 134217726"},
        {"o w1 h1", "o w1 h1 y0 r0 p0 v40 a0 b0 c0 f0 d0 e-1e9 g0 t0", "e-1e9: 值应该不少于 -134217726"},
        {"o w1 h1", "o w1 h1 y0 r0 p0 v40 a0 b0 c0 f0 d0 e0 g1e300 t0", "g1e300: 值应该不大于 100"},
        {"o w1 h1", "o w1 h1 y0 r0 p0 v40 a0 b0 c0 f0 d0 e0 g0 t-101", "t-101: 值应该不少于 -100"},
        // An image's own lens.
        {"o f0 y0", "o f0 y0 r0 p0 v1e308 a0 b0 c0 d=0 e=0 g=0 t=0", "v1e308: 值应该少于 180"},
        {"o f0 y0", "o f3 y0 r0 p0 v400 a0 b0 c0 d=0 e=0 g=0 t=0", "v400: 值应该不大于 361"},
        {"o f0 y0", "o f0 y0 r0 p0 v=0 a=0 b=0 c=0 d0 e-1e9 g=0 t=0", "e-1e9: 值应该不少于 -134217726"},
        {"#-outputcrop", "#-outputcrop 0.9 0.1 0.9 0.1", "0.1: 值应该大于 0.9"},
        {"#-outputcrop", "#-outputcrop 0 1 0.5 0.5", "0.5: 值应该大于 0.5"},
        {"#-outputcrop", "#-outputcrop -0.1 1 0 1", "-0.1: 值应该不少于 0"},
        {"#-outputcrop", "#-outputcrop 0 1 0 1.5", "1.5: 值应该不大于 1"},
        {"#-blendweight", "#-blendweight 100 -100 100 100", "-100: 值应该不少于 0"},
        {"#-imgfile", "#-imgfile 0 0 \"/img/0.jpg\"", "0: 值应该不少于 1"},
        {"#-imgfile", "#-imgfile 400 0 \"/img/0.jpg\"", "0: 值应该不少于 1"},
    };
    const wxString original = FourImagesWith("#-vfov 100", "#-vfov 100");
    for (const auto& c : cases)
    {
        const std::vector<wxString> lines = LinesStartingWith(original, U(c.line));
        ASSERT_FALSE(lines.empty()) << c.line;
        const wxString text = FourImagesWith(lines[0], U(c.replacement));
        const int number = LineAt(text, text.find(U(c.replacement) + "\r\n"));
        EXPECT_EQ(Utf8(FailedReadMessage(text)),
                  Utf8(kDestination + wxString::Format(U("，第 %d 行: "), number) + U(c.message)))
            << c.replacement;
    }
}

// The edges of every range as the program writes them read back unchanged: sizes of one pixel
// and the largest, the smallest field of view the program sets, the widest each projection
// allows or the optimiser gives, the optimiser's lens coefficients, the largest shifts and
// shears, a crop of one ten-thousandth and a blend weight of 0.
TEST(HostileFiles, NumbersAtTheEdgesOfTheirRangesReadBackUnchanged)
{
    const struct
    {
        const char* name;
        void (*set)(TorxProject&);
    } cases[] = {
        {"one pixel", [](TorxProject& p) {
             p.outputWidth = p.outputHeight = p.previewWidth = p.previewHeight = 1;
             p.images[1]->width = p.images[1]->height = 1;
         }},
        {"largest sides", [](TorxProject& p) {
             p.outputWidth = p.outputHeight = 134217726;
             p.images[1]->width = 134217726;
         }},
        {"smallest fields of view", [](TorxProject& p) {
             p.outputSettings.hfov = p.outputSettings.vfov = 0.0001;
             p.lens.hfov = 0.0001;
         }},
        {"widest rectilinear", [](TorxProject& p) {
             p.outputSettings.projection = 0;
             p.outputSettings.hfov = p.outputSettings.vfov = 179.9999;
             p.lens.lensType = 0;
             p.lens.hfov = 179.9999;
         }},
        {"widest equirectangular", [](TorxProject& p) {
             p.outputSettings.projection = 2;
             p.outputSettings.hfov = 360;
             p.outputSettings.vfov = 180;
         }},
        // The vertical field of view follows a canvas taller than the projection can fill.
        {"square equirectangular canvas", [](TorxProject& p) {
             p.outputSettings.projection = 2;
             p.outputSettings.hfov = p.outputSettings.vfov = 360;
         }},
        // A canvas made wider with its height kept repeats the sphere.
        {"equirectangular wider than the sphere", [](TorxProject& p) {
             p.outputSettings.projection = 2;
             p.outputSettings.hfov = 720;
         }},
        {"smallest positive fields of view", [](TorxProject& p) {
             p.outputSettings.hfov = p.outputSettings.vfov = 0.00005;
             p.lens.hfov = 0.00005;
         }},
        {"fisheyes as the optimiser leaves them", [](TorxProject& p) {
             p.lens.lensType = 3;
             p.lens.hfov = 361;
             p.images[2]->ownLens = true;
             p.images[2]->lens.lensType = 2;
             p.images[2]->lens.hfov = 361;
         }},
        {"lens coefficients, shifts and shears", [](TorxProject& p) {
             p.lens.a = -100;
             p.lens.b = 100;
             p.lens.c = 0.5;
             p.shift = {-134217726, 134217726};
             p.shear = {-100, 100};
             p.images[3]->ownShift = true;
             p.images[3]->shift = {134217726, -0.25};
         }},
        {"thinnest crop", [](TorxProject& p) {
             p.outputSettings.cropLeft = 0.9999;
             p.outputSettings.cropTop = 0;
             p.outputSettings.cropBottom = 0.0001;
         }},
        {"blend weight 0", [](TorxProject& p) { p.images[0]->blendWeight = 0; }},
    };
    for (const auto& c : cases)
    {
        TorxProject project(false);
        AddFourImages(project);
        c.set(project);
        project.SyncLinkedImageValues();
        // Lens values and fisheyes are advanced settings: a simple project would not keep them.
        project.simpleProject = false;
        const wxString text = WriteProjectFile(project, kProjectFile, kDestination);
        TorxProject back(false);
        EXPECT_EQ(Utf8(ThrownMessage([&] { ReadProjectFile(text, kProjectFile, back, true, false, kDestination); })), "")
            << c.name;
        EXPECT_EQ(Utf8(WriteProjectFile(back, kProjectFile, kDestination)), Utf8(text)) << c.name;
    }
}

// Older files, and files without camera data, take the sizes of their images from the files:
// a size of 0 there is refused only where the file does not give one.
TEST(HostileFiles, AnImageWithoutSizeTakesItFromItsFileOrIsRefused)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("a.jpg"), "a shot");
    FakeImageProbe probe;
    probe.sizes = {{folder.Path("a.jpg"), {1200, 900}}};
    for (const char* version : {"#-fileversion 29", "#-fileversion 31"})
    {
        const wxString text = Lines({"# orVex project file", version, "p w2000 h1000 f2 v360",
                                     "#-imgfile 0 0 \"" + folder.Path("a.jpg") + "\"", "o f0 y0 r0 p0 v50",
                                     "#-imgfile 0 0 \"" + folder.Path("b.jpg") + "\"", "o f0 y0 r0 p0 v=0",
                                     U("# 优化器:")});
        TorxProject project(false);
        EXPECT_EQ(Utf8(ThrownMessage([&] { ReadProjectFile(text, kProjectFile, project, true, false, kDestination); })),
                  Utf8(kDestination + U("，第 6 行: 0: 值应该不少于 1")))
            << version;
        EXPECT_EQ(project.images[0]->width, 1200) << version;
        EXPECT_EQ(project.images[0]->height, 900) << version;
    }
}

// A distance the optimiser could not measure must not make the saved project unreadable.
TEST(HostileFiles, ADistanceThatIsNoNumberIsWrittenAsUnknownAndReadsBack)
{
    const wxString text = FourImagesWith("c n1 N2 x0 y0 X0 Y0 t0", "c n1 N2 x0 y0 X0 Y0 t0");
    TorxProject project(false);
    ReadProjectFile(text, kProjectFile, project, true, false, kDestination);
    ASSERT_EQ(project.controlPoints.size(), 1u);
    for (const double distance : {std::nan(""), std::numeric_limits<double>::infinity()})
    {
        project.controlPoints[0]->distance = distance;
        TorxProject back(false);
        ReadProjectFile(WriteProjectFile(project, kProjectFile, ""), kProjectFile, back, true, false, kDestination);
        ASSERT_EQ(back.controlPoints.size(), 1u);
        EXPECT_EQ(back.controlPoints[0]->distance, -1.0);
    }
    // Files written before held the word itself: they open, the distance unknown.
    for (const char* word : {"nan", "-nan", "inf"})
    {
        wxString older = WriteProjectFile(project, kProjectFile, "");
        older.Replace(": -1\r\n", wxString(": ") + word + "\r\n");
        TorxProject back(false);
        ReadProjectFile(older, kProjectFile, back, true, false, kDestination);
        EXPECT_EQ(back.controlPoints[0]->distance, -1.0) << word;
    }
}

// A photo's EXIF may hold a float that is no number; the program wrote it into the project
// as "nan" or "inf". Such a project still opens, each of those camera values unknown.
TEST(HostileFiles, CameraValuesThatAreNoNumbersInOlderFilesReadAsUnknown)
{
    TorxProject project(false);
    TorxImage& image = *project.AppendImage();
    image.fileName.Set("/img/0.jpg");
    image.width = 400;
    image.height = 300;
    TorxImageMetadata metadata;
    metadata.aperture = 8;
    metadata.exposureTime = 0.01;
    metadata.iso = 200;
    metadata.exposureBias = 1;
    metadata.gpsAltitude = 12;
    metadata.gpsAltitudeValid = true;
    metadata.focalLength = 35;
    image.metadata.Assign(metadata, &image);
    const wxString written = WriteProjectFile(project, kProjectFile, "");
    const wxString line = LinesStartingWith(written, "#-metadata ")[0];
    for (const char* word : {"nan", "-nan", "inf", "-inf"})
    {
        wxString older = line;
        for (const char* value : {" 8 ", " 0.01 ", " 200 ", " 1 ", " 12 ", " 35"})
            older.Replace(value, wxString(value).Left(1) + word + (wxString(value).EndsWith(" ") ? " " : ""), false);
        wxString text = written;
        text.Replace(line, older);
        SCOPED_TRACE(Utf8(older));
        TorxProject back(false);
        ASSERT_NO_THROW(ReadProjectFile(text, kProjectFile, back, true, false, kDestination));
        const TorxImageMetadata& read = back.images[0]->metadata;
        EXPECT_EQ(read.aperture, -1.0);
        EXPECT_EQ(read.exposureTime, -1.0);
        EXPECT_EQ(read.iso, -1.0);
        EXPECT_EQ(read.exposureBias, 0.0);
        EXPECT_FALSE(read.gpsAltitudeValid);
        EXPECT_EQ(read.focalLength, -1.0);
    }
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
            EXPECT_EQ(message, U("无效的文件格式: ") + kDestination);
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
    const wxString text = FourImagesWith("c n1 N2 x0 y0 X0 Y0 t0", "c n8 N2 x0 y0 X0 Y0 t0");
    // A text without a file names its line alone.
    EXPECT_EQ(ThrownMessage([&] { ReadProjectFile(text, kProjectFile, project, true, false, ""); }),
              wxString::Format(U("第 %d 行: 无效的文件格式"), LineAt(text, text.find("c n8 "))));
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
        {"script path with quote", [](TorxProject& p) { p.images[0]->fileName.Set("/a/\"b\".jpg"); }, kStitcherScript, "无效值: /a/\"b\".jpg"},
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
