// Scanning a real folder tree: the rowA shots with an undated reference, series made with
// exiftool, files that do and do not count as images, a link back to the root, and folders
// that cannot be read.
#include "FileTestSupport.h"
#include "TorxBatchFolderScan.h"
#include "TorxImageFileProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using Projects = std::vector<std::vector<std::string>>;

// The tests build a folder tree on disk, scan it and compare the proposed projects as lists of
// paths relative to the root. Settings picks the mode and the accepted extensions, and Scan runs
// the real scanner and flattens its result. The fixture supplies the tree, with MakeSeries writing
// dated JPEGs whose times and ISO values decide how a folder splits. The trees also hold things a
// scan must survive: a link that leads back to the root, a folder without permissions and a named
// pipe.
TorxBatchFinderSettings Settings(int mode)
{
    TorxBatchFinderSettings settings;
    settings.mode = mode;
    for (const char* extension : {"jpg", "jpeg", "png", "tif"})
        settings.imageExtensions.insert(extension);
    return settings;
}

// The projects as paths below root.
Projects Scan(const std::string& root, const TorxBatchFinderSettings& settings)
{
    TorxBatchBuilderProjects found;
    std::recursive_mutex lock;
    TorxFolderScanState scan;
    ScanSourceFolder(nullptr, settings, found, wxString::FromUTF8(root), 0, lock, scan);
    Projects projects;
    for (int i = 0; i < found.NumElements(); ++i)
    {
        projects.emplace_back();
        // Cuts the root and the slash after it, so root must not end in a slash itself: with root
        // "/t/tree", "/t/tree/a/p1.jpg" loses 8 characters and becomes "a/p1.jpg".
        for (const wxString& file : found.Get(i)->Files())
            projects.back().push_back(file.utf8_string().substr(root.size() + 1));
    }
    return projects;
}

class BatchFolderScan : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once and keeps the test body from running, so the probe
        // is installed only when both tools exist.
        if (!ToolExists("exiftool") || !ToolExists("convert"))
            GTEST_SKIP() << "exiftool or ImageMagick's convert is missing (scripts/install-deps.sh installs them)";
        InstallImageInfoProbe();
    }

    // A small JPEG per shot, dated seconds after 10:00 with its ISO, in one exiftool run.
    void MakeSeries(const std::string& folder, const std::vector<std::tuple<std::string, int, int>>& shots)
    {
        std::filesystem::create_directories(Root() + "/" + folder);
        // The base picture lies beside the tree, not in it, so a scan never meets it. It is made
        // once and copied for later series and for the loose files in the root.
        const std::string base = m_Folder.Native("base.jpg");
        if (!std::filesystem::exists(base))
        {
            ASSERT_EQ(RunTool({"convert", "-size", "16x12", "xc:gray", base}), 0);
        }
        // Opening the file again empties it, so a second series does not repeat the commands of
        // the first.
        std::ofstream arguments(m_Folder.Native("exiftool.args"));
        for (const auto& [name, seconds, iso] : shots)
        {
            const std::string path = Root() + "/" + folder + "/" + name;
            std::filesystem::copy_file(base, path);
            char date[32];
            // The hour is fixed, so seconds must stay below 3600. An offset of 200 gives 200 / 60
            // = 3 and 200 % 60 = 20, thus 10:03:20.
            std::snprintf(date, sizeof date, "2026:06:02 10:%02d:%02d", seconds / 60, seconds % 60);
            // The argument file takes one argument per line, and -execute ends the command for one
            // picture, so a single process dates them all. Overwriting in place leaves no backup
            // copies in the scanned folder.
            arguments << "-overwrite_original\n-DateTimeOriginal=" << date << "\n-ISO=" << iso << "\n"
                      << path << "\n-execute\n";
        }
        // Closing flushes the commands to disk before exiftool reads them.
        arguments.close();
        ASSERT_EQ(RunTool({"exiftool", "-q", "-@", m_Folder.Native("exiftool.args")}), 0);
    }

    std::string Root() const { return m_Folder.Native("tree"); }

    TemporaryFolder m_Folder;
};

TEST_F(BatchFolderScan, ModesGroupATreeFolderByFolder)
{
    const std::string root = Root();
    std::filesystem::create_directories(root + "/rowA");
    for (const char* name : {"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg", "reference.jpg"})
        std::filesystem::copy_file(oracle::SourcePath(std::string("examples/rowA/") + name),
                                   root + "/rowA/" + name);
    MakeSeries("B", {{"b1.jpg", 0, 100}, {"b2.jpg", 5, 100}, {"b3.jpg", 10, 100}, {"b4.jpg", 15, 100},
                     {"b5.jpg", 20, 100}});
    // Two breaks lie in this folder: the ISO changes between p4 and p5 with only 5 s between them,
    // and r1 follows p8 after 165 s. The last run has just three shots, one fewer than the default
    // project size of four.
    MakeSeries("a", {{"p1.jpg", 0, 100}, {"p2.jpg", 5, 100}, {"p3.jpg", 10, 100}, {"p4.jpg", 15, 100},
                     {"p5.jpg", 20, 200}, {"p6.jpg", 25, 200}, {"p7.jpg", 30, 200}, {"p8.jpg", 35, 200},
                     {"r1.jpg", 200, 200}, {"r2.jpg", 205, 200}, {"r3.jpg", 210, 200}});
    // A failed ASSERT inside MakeSeries only leaves that helper, so the test has to stop here
    // itself.
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(RunTool({"convert", "-size", "8x6", "xc:white", root + "/pic.png"}), 0);
    // The copies are undated. The extension is matched without regard to case and a leading dot
    // does not hide a file, but a missing or unlisted extension rules it out.
    for (const char* name : {"x.JPG", ".hidden.jpg", "noext", "notes.txt"})
        std::filesystem::copy_file(m_Folder.Native("base.jpg"), root + "/" + name);
    // The expected lists hold no path below "loop", so the scan must notice that the link leads to
    // a folder it already visited.
    std::filesystem::create_directory_symlink(root, root + "/loop");

    const std::vector<std::string> a = {"a/p1.jpg", "a/p2.jpg", "a/p3.jpg", "a/p4.jpg", "a/p5.jpg", "a/p6.jpg",
                                        "a/p7.jpg", "a/p8.jpg", "a/r1.jpg", "a/r2.jpg", "a/r3.jpg"};
    const std::vector<std::string> b = {"B/b1.jpg", "B/b2.jpg", "B/b3.jpg", "B/b4.jpg", "B/b5.jpg"};
    const std::vector<std::string> rowA = {"rowA/IMG_100.jpg", "rowA/IMG_101.jpg", "rowA/IMG_102.jpg",
                                           "rowA/IMG_103.jpg"};
    const std::vector<std::string> own = {".hidden.jpg", "pic.png", "x.JPG"};
    struct Case
    {
        int mode;
        Projects expected;
    };
    // The root's own images come first, then B, a and rowA, with capitals before small letters.
    // Mode 0 makes one project per folder. Mode 1 cuts each folder into fours, so the 11 images of
    // a give 4, 4 and 3. Mode 2 keeps the five shots of B whole, drops the run of three in a, and
    // leaves out the undated reference and the root's images.
    const Case cases[] = {
        {0, {own, b, a, {rowA[0], rowA[1], rowA[2], rowA[3], "rowA/reference.jpg"}}},
        {1,
         {own,
          {b.begin(), b.begin() + 4},
          {b[4]},
          {a.begin(), a.begin() + 4},
          {a.begin() + 4, a.begin() + 8},
          {a.begin() + 8, a.end()},
          rowA,
          {"rowA/reference.jpg"}}},
        {2, {b, {a.begin(), a.begin() + 4}, {a.begin() + 4, a.begin() + 8}, rowA}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(Scan(root, Settings(c.mode)), c.expected);
    }
}

TEST_F(BatchFolderScan, AnUnreadableFolderFailsWithItsPath)
{
    const std::string root = Root();
    std::filesystem::create_directories(root + "/a/closed");
    const std::string closed = root + "/a/closed";
    // The folders above stay open to the user the helper becomes.
    for (const std::string& folder : {m_Folder.Native(), root, root + "/a"})
        chmod(folder.c_str(), 0755);
    // Without any permission bits an ordinary user can neither list nor enter the folder, while
    // its parent still shows it to the scan.
    chmod(closed.c_str(), 0);
    const std::string expected = "未能读取文件夹: " + closed + "/";
    if (geteuid() != 0)
    {
        EXPECT_EQ(ThrownMessage([&] { Scan(root, Settings(0)); }).utf8_string(), expected);
        return;
    }
    // Root reads every folder: a fresh process drops to another user before it scans.
    std::string output;
    // The helper has to exit with 0 and print the same message, followed by a line break.
    ASSERT_EQ(RunTool({ORVEX_BATCH_SCAN_HELPER, root}, &output), 0) << output;
    EXPECT_EQ(output, expected + "\n");
}

// A pipe named like an image would block the first reader of its camera data for good.
TEST_F(BatchFolderScan, APipeNamedLikeAnImageIsNoImage)
{
    const std::string root = Root();
    std::filesystem::create_directories(root);
    // An empty file is enough here: in mode 0 it is proposed although it holds no picture data.
    std::ofstream(root + "/a.jpg").close();
    ASSERT_EQ(mkfifo((root + "/pipe.jpg").c_str(), 0600), 0);
    EXPECT_EQ(Scan(root, Settings(0)), (Projects{{"a.jpg"}}));
}
}
