// One batch job on a copy of the rowA example: however it ends, the progress level it opened
// is closed again and the caller's levels are as they were.
#include "DataUnitTestSupport.h"
#include "TestPaths.h"
#include "TorxBatchJobContext.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Replaces the first occurrence only. A pattern that is not found fails the test without ending
// it, and the text comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The project text with every image's exposure parameters 0: no photometric correction.
std::string WithoutExposures(std::string text)
{
    const std::string directive = "#-exposureparams ";
    // The value is replaced up to the carriage return, which keeps the line ending. The search
    // resumes one character past the start of the directive just written, so the same line is not
    // found twice.
    for (std::size_t at = text.find(directive); at != std::string::npos; at = text.find(directive, at + 1))
        text.replace(at, text.find('\r', at) - at, directive + "0 0 0 0");
    return text;
}

class BatchJob : public DataUnitFixture
{
protected:
    // The tests work on copies because a job with alignment and an empty save path writes the
    // aligned project over its project file.
    void SetUp() override
    {
        std::filesystem::create_directories(m_Folder.Native("rowA"));
        const std::filesystem::path example = testpaths::SourceFolder() + "/examples/rowA";
        for (const char* name : {"rowA.orp", "IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"})
            std::filesystem::copy_file(example / name, m_Folder.Native("rowA/") + name);
        m_Project = ReadBytes(m_Folder.Native("rowA/rowA.orp"));
    }

    // Writes the project under a new name beside the images.
    std::string WriteProject(const std::string& name, const std::string& text) const
    {
        // The project names its images without a folder, so each variant has to lie beside them.
        const std::string path = m_Folder.Native("rowA/") + name;
        WriteBytes(path, text);
        return path;
    }

    // The bytes of the unchanged example; each test derives its variants from them by text
    // replacement.
    std::string m_Project;
};

TEST_F(BatchJob, OnlyTheOutsideScriptStitcherTakesTheScriptRoute)
{
    // No outside script stitcher is configured: the script route fails at once, refusing the
    // example's exposure corrections (which it cannot apply) first; the own renderer (with
    // either warp) writes the panorama.
    struct Case
    {
        const char* stitcher;
        bool exposures;
        // The exact message expected, or empty when the job must succeed; it also decides whether
        // a panorama must exist afterwards.
        std::string error;
    };
    const Case cases[] = {
        {"orvex", true, ""},
        {"orvex_pano12", true, ""},
        {"weftmaker", true, "该方案使用曝光和颜色修正；它不被全景图工具支持。请选择'拼接使用: Orvex'。"},
        {"weftmaker", false,
         "为了拼接使用 Weftmaker / PTMender / Nona，Orvex 需要知道 Weftmaker, PTMender 或 Nona "
         "应用程序在哪里可以被找到。请在选项的全景图工具标签里配置它。"},
    };
    // An eighth of the width and height leaves 1/64 of the pixels to render, which keeps the
    // successful cases quick.
    const std::string small = Replaced(m_Project, "p w2400 h1200", "p w300 h150");
    const auto dataUnit = MakeDataUnit();
    TorxBatchJobContext context;
    context.Init(*dataUnit);
    // The project's own output file setting gives this name, so it stays the same although the
    // variants are saved as route.orp.
    const std::string output = m_Folder.Native("rowA/rowA-panorama.jpg");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.exposures ? "the example's exposures" : "no exposures");
        // A panorama left by the case before would make the existence check below pass or fail
        // wrongly; removing a file that is not there is no error.
        std::filesystem::remove(output);
        const std::string text = c.exposures ? small : WithoutExposures(small);
        // The carriage return in the pattern ties it to the whole value, so it cannot match just
        // the beginning of a longer one such as orvex_pano12.
        const std::string project = WriteProject(
            "route.orp", Replaced(text, "#-stitcher orvex\r", std::string("#-stitcher ") + c.stitcher + "\r"));
        TvkMultiLevelProgress progress;
        wxString stitched;
        std::string error;
        try
        {
            // One context serves all cases, so each job also has to cope with what the job before
            // it left behind, a failed one included.
            stitched = context.StitchBatchJob(progress, wxString::FromUTF8(project), wxString());
        }
        catch (const TvkException& e)
        {
            error = e.GetMessage().utf8_string();
        }
        EXPECT_EQ(error, c.error) << c.stitcher;
        // Checked in both directions: a refused job must not leave an output file either.
        EXPECT_EQ(std::filesystem::exists(output), c.error.empty()) << c.stitcher;
        if (c.error.empty())
        {
            EXPECT_EQ(stitched.utf8_string(), output) << c.stitcher;
            EXPECT_EQ(context.GetWrittenFiles(), std::vector<wxString>{wxString::FromUTF8(output)}) << c.stitcher;
        }
    }
}

// Both faults are in one project, so the message tells which was met first: the size check in
// StitchBatchJob or the loading of the sources in Align.
TEST_F(BatchJob, AJpegTooLargeIsRefusedBeforeTheAlignmentReadsTheSources)
{
    // The alignment keeps the size, and a missing source would fail the alignment first.
    std::string text = Replaced(m_Project, "#-batchsettings_align 0", "#-batchsettings_align 1");
    // With this setting at 1 the alignment chooses the size, and StitchBatchJob would skip its
    // early size check.
    text = Replaced(text, "#-alignsettings_setoptimumsize 1", "#-alignsettings_setoptimumsize 0");
    // The width of 30000 is over the 25000 pixels named in the message; the height of 15000 alone
    // would pass.
    text = Replaced(text, "p w2400 h1200", "p w30000 h15000");
    const std::string project = WriteProject("large.orp", Replaced(text, "\"IMG_103.jpg\"", "\"gone.jpg\""));
    const auto dataUnit = MakeDataUnit();
    TorxBatchJobContext context;
    context.Init(*dataUnit);
    TvkMultiLevelProgress progress;
    std::string error;
    try
    {
        context.StitchBatchJob(progress, wxString::FromUTF8(project), wxString());
    }
    catch (const TvkException& e)
    {
        error = e.GetMessage().utf8_string();
    }
    EXPECT_EQ(error, "Orvex 不支持保存 JPEG 文件宽于或高于 25000 像素。请保存到一个不同的文件格式代替。");
}

TEST_F(BatchJob, ClosesItsProgressLevelHoweverItEnds)
{
    struct Case
    {
        const char* name;
        std::string project;
        // The job fails with an exception, TvkAbort included.
        bool fails;
        // An abort is pending when the job starts.
        bool aborted;
    };
    // The example has alignment off too, so this job only loads the project and returns an empty
    // name.
    const std::string noStitch = Replaced(m_Project, "#-batchsettings_stitch 1", "#-batchsettings_stitch 0");
    // The failures are spread over the stages of a job: reading the project, loading sources for
    // the alignment, and stitching. The last case is the one that returns normally, so it covers
    // the other way out.
    const Case cases[] = {
        {"missing project", m_Folder.Native("rowA/none.orp"), true, false},
        {"not a project", WriteProject("notes.orp", "shopping list\n"), true, false},
        {"batch align with an image missing",
         WriteProject("align.orp", Replaced(Replaced(m_Project, "#-batchsettings_align 0", "#-batchsettings_align 1"),
                                            "\"IMG_103.jpg\"", "\"gone.jpg\"")),
         true, false},
        {"missing output folder",
         WriteProject("nowhere.orp", Replaced(m_Project, "#-outputfile rowA-panorama.jpg",
                                              "#-outputfile missing/rowA-panorama.jpg")),
         true, false},
        {"missing image", WriteProject("gone.orp", Replaced(m_Project, "\"IMG_103.jpg\"", "\"gone.jpg\"")), true, false},
        {"a crop that no image reaches",
         WriteProject("corner.orp", Replaced(m_Project, "#-outputcrop 0 1 0 1", "#-outputcrop 0 0.1 0 0.1")), true,
         false},
        {"cancelled", WriteProject("cancel.orp", m_Project), true, true},
        {"no stitch asked for", WriteProject("load.orp", noStitch), false, false},
    };
    const auto dataUnit = MakeDataUnit();
    TorxBatchJobContext context;
    context.Init(*dataUnit);
    for (const Case& c : cases)
    {
        // A new progress for each case keeps the abort of the cancelled one from reaching the case
        // after it.
        TvkMultiLevelProgress progress;
        // The caller's own level, part way through, stands below the one the job opens, so a job
        // that closed one level too many would show as well.
        progress.Push();
        progress.StepTo(50);
        const std::size_t levels = progress.GetLevels().size();
        if (c.aborted)
            progress.Abort();
        bool failed = false;
        try
        {
            // The comparison is reached only when the job returns; a job that throws goes to the
            // handlers below, where an abort and an error both count as failed.
            EXPECT_EQ(context.StitchBatchJob(progress, wxString::FromUTF8(c.project), wxString()), "") << c.name;
        }
        catch (const TvkAbort&)
        {
            failed = true;
        }
        catch (const TvkException&)
        {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails) << c.name;
        // Counted after the job has returned or thrown: with n levels before, a level left open
        // would give n + 1.
        EXPECT_EQ(progress.GetLevels().size(), levels) << c.name;
    }
}
}
