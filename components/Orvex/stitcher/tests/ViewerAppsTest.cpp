// Opening files in the viewer of their projection, with fake viewers and a fake xdg-open.
#include "FileTestSupport.h"
#include "TbqViewerApps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
// A program that sends its name and arguments, one a line, to the pipe ORVEX_VIEWER_RECORD.
void WriteRecordingProgram(const std::string& path, const std::string& name)
{
    // The script prints its own name, the number of arguments and then each argument, one a line,
    // because printf repeats its format for each operand. The count shows whether a path was
    // split: "a b.mov" passed as two words would give 2 instead of the expected 1.
    WriteBytes(path, "#!/bin/sh\nprintf '%s\\n' " + name + " \"$#\" \"$@\" > \"$ORVEX_VIEWER_RECORD\"\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// One row of the choice table: the name becomes the suffix of the test's name, and the file is
// created under that name in the test's own folder.
struct ViewerCase
{
    const char* name;
    int kind;
    const char* file;
    bool cylindricalConfigured;
    const char* program;  // the one expected to start
};

class ViewerChoice : public testing::TestWithParam<ViewerCase>
{
};

TEST_P(ViewerChoice, StartsTheViewerOfTheKindWithTheFile)
{
    const ViewerCase& c = GetParam();
    TemporaryFolder folder;
    const std::string bin = folder.Native("bin");
    std::filesystem::create_directory(bin);
    WriteRecordingProgram(bin + "/xdg-open", "xdg-open");
    TbqViewerApps viewers;
    for (const char* name : {"rectilinear", "cylindrical", "panorama"})
        WriteRecordingProgram(folder.Native(name), name);
    viewers.rectilinearViewer = folder.Path("rectilinear");
    // An empty path stands for a viewer that is not configured, which for kind 1 has to lead to
    // xdg-open.
    viewers.cylindricalViewer = c.cylindricalConfigured ? folder.Path("cylindrical") : wxString();
    viewers.panoramaViewer = folder.Path("panorama");
    const std::string file = folder.Native(c.file);
    WriteBytes(file, "image");
    const std::string record = folder.Native("record");
    // The pipe has to exist before a viewer is started: otherwise the script's redirection would
    // create an ordinary file, and the test could read it before anything was written.
    ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
    ScopedEnvironment environment;
    environment.Set("ORVEX_VIEWER_RECORD", record.c_str());
    const char* path = std::getenv("PATH");
    // The folder of the fake goes in front, so that a lookup by name finds the fake xdg-open
    // before an installed one; the old search path stays behind it.
    environment.Set("PATH", (bin + ":" + (path ? path : "")).c_str());
    viewers.OpenInViewer(wxString::FromUTF8(file), c.kind);
    // Opening the pipe waits for the started program to open its end.
    EXPECT_EQ(ReadBytes(record), std::string(c.program) + "\n1\n" + file + "\n");
}

// Kinds 0 and 1 keep their own viewers even for movies. Only kind 2 sends a movie to the desktop,
// and there the extension is compared with its case: "pano.mov" goes to xdg-open, "pano.MOV" to
// the panorama viewer. Kind 5 shows the fallback to the rectilinear viewer.
INSTANTIATE_TEST_SUITE_P(
    ViewerApps, ViewerChoice,
    testing::Values(ViewerCase{"rectilinear", 0, "pano.jpg", true, "rectilinear"},
                    ViewerCase{"cylindrical", 1, "pano.jpg", true, "cylindrical"},
                    ViewerCase{"equirectangular", 2, "pano.jpg", true, "panorama"},
                    ViewerCase{"other_projection_is_rectilinear", 5, "pano.jpg", true, "rectilinear"},
                    ViewerCase{"no_program_goes_to_the_desktop", 1, "pano.jpg", false, "xdg-open"},
                    ViewerCase{"movie_goes_to_the_desktop", 2, "pano.mov", true, "xdg-open"},
                    ViewerCase{"movie_in_capitals_to_the_viewer", 2, "pano.MOV", true, "panorama"},
                    ViewerCase{"movie_of_kind_0", 0, "pano.mov", true, "rectilinear"},
                    ViewerCase{"movie_of_kind_1", 1, "a b.mov", true, "cylindrical"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerApps, MissingFileIsNamedAndNothingStarts)
{
    TemporaryFolder folder;
    TbqViewerApps viewers;
    viewers.rectilinearViewer = folder.Path("viewer");
    // Were it started, this viewer would leave "viewer.ran" beside itself, so a folder that still
    // holds only "viewer" shows that nothing ran.
    WriteBytes(folder.Native("viewer"), "#!/bin/sh\ntouch \"$0.ran\"\n");
    std::filesystem::permissions(folder.Native("viewer"), std::filesystem::perms::owner_all);
    const wxString file = folder.Path("missing.jpg");
    EXPECT_EQ(ThrownMessage([&] { viewers.OpenInViewer(file, 0); }), U("文件不存在:\n") + file);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"viewer"});
}

TEST(ViewerApps, GetAppByKind)
{
    TbqViewerApps viewers;
    viewers.rectilinearViewer = "r";
    viewers.cylindricalViewer = "c";
    viewers.panoramaViewer = "p";
    // Kinds outside 0 to 2, negative ones included, fall back to the rectilinear viewer.
    const std::pair<int, const char*> cases[] = {{0, "r"}, {1, "c"}, {2, "p"}, {3, "r"}, {-1, "r"}, {9, "r"}};
    for (const auto& [kind, app] : cases)
        EXPECT_EQ(viewers.GetApp(kind), app) << kind;
}
}
