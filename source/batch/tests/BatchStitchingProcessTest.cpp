// Real batch stitchers doing real work: a batch list handed over from another folder (the
// rowA example and a project generated from its shots) stitched and the batch stitcher
// closed as asked, the data unit's temporary copy stitched and deleted, a blender still
// running when its batch stitcher is killed leaving the place to the next one, and Ctrl+C
// stopping a running job with a line in the log.
#include "BatchProcess.h"
#include "CoveredPsnr.h"
#include "DataUnitCommandSupport.h"
#include "OrvexBatchHandOver.h"
#include "RowAExampleCopy.h"
#include "SanitizerBuild.h"
#include "TbqBatchStitcherLink.h"
#include "TbqProgramInfo.h"
#include "TorxBatchList.h"
#include "TorxBatchProjectGeneration.h"
#include "TorxImageFileProbe.h"
#include "TorxProject.h"

#include <wx/init.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kShots[] = {"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"};

// The sanitizer's runs keep their time budget with shots and panoramas of half the size.
std::string PanoramaSize()
{
    return kUnderSanitizer ? "1200x600" : "2400x1200";
}

// The rowA shots in folder, made first; half-sized under a sanitizer.
void CopyRowAShots(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    for (const char* shot : kShots)
    {
        const std::string example = oracle::SourcePath("examples/rowA/") + shot;
        if (kUnderSanitizer)
        {
            ASSERT_EQ(RunTool({"convert", example, "-resize", "600x", folder + "/" + shot}), 0);
        }
        else
        {
            std::filesystem::copy_file(example, folder + "/" + shot);
        }
    }
}

// The example's project and shots in folder, and the copied project's path; under a
// sanitizer the project names the shots' and the panorama's halved sizes.
std::string CopyRowA(const std::string& folder)
{
    CopyRowAShots(folder);
    const std::string project = folder + "/rowA.orp";
    std::string text = ReadBytes(oracle::SourcePath("examples/rowA/rowA.orp"));
    if (kUnderSanitizer)
    {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"#-imgfile 1200 900", "#-imgfile 600 450"},
                                       {"p w2400 h1200", "p w1200 h600"}})
        {
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
                text.replace(at, from.size(), to);
        }
    }
    WriteBytes(project, text);
    return project;
}

// The panorama has the example's size and comes as close to the reference rendering where
// the shots cover it as a measured run did, less a margin.
void ExpectRowAPanorama(const std::string& panorama, double coveredBound)
{
    std::string size;
    EXPECT_EQ(RunTool({"identify", "-format", "%wx%h", panorama}, &size), 0);
    EXPECT_EQ(size, PanoramaSize()) << panorama;
    if (!oracle::CoveredPsnrMissingReason().empty())
        return;
    oracle::CoveredPsnr psnr;
    const std::string failure = oracle::MeasureCoveredPsnr(panorama, oracle::SourcePath("examples/rowA"), psnr);
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_GT(psnr.covered, coveredBound) << panorama;
}

// The example's panorama: 2 dB below a measured run, the same on every run (30.5 dB, 32.8 with
// the half-size shots).
constexpr double kExampleBound = kUnderSanitizer ? 30.8 : 28.5;

using BatchStitchingProcess = BatchProcessTest;

TEST_F(BatchStitchingProcess, AListHandedOverFromAnotherFolderIsStitchedAndThenItCloses)
{
    if (!ToolExists("identify") || !ToolExists("convert"))
        GTEST_SKIP() << "ImageMagick is missing (scripts/install-deps.sh installs it)";
    const std::string example = CopyRowA(m_Folder.Native("rowA"));
    ASSERT_FALSE(HasFatalFailure());

    // A project the batch builder makes of the shots, aligned by the batch stitcher.
    ASSERT_NO_FATAL_FAILURE(CopyRowAShots(m_Folder.Native("generated")));
    InstallImageInfoProbe();
    // The example as the template, aligning in the batch stitcher and keeping its panorama's
    // projection, view and size, so that the result compares with the reference rendering.
    TorxProject templateProject(false);
    const wxString templatePath = wxString::FromUTF8(example);
    ReadProjectFile(ReadTextFileLines(templatePath), kProjectFile, templateProject, true, false, templatePath);
    templateProject.defaults.batchAlign = true;
    templateProject.defaults.fit = false;
    templateProject.defaults.chooseProjection = false;
    templateProject.defaults.setOptimumSize = false;
    TorxBatchBuilderProjects proposals;
    TorxBatchBuilderProjects::Item proposal(new TorxBatchBuilderProject);
    for (const char* shot : kShots)
        proposal->Append(m_Folder.Path("generated/") + shot);
    proposals.Insert(0, proposal);
    TbqWrittenFiles written;
    GenerateBatchProjects(nullptr, proposals, templateProject, written, TorxFisheyeAssumptions());
    const std::vector<wxString>& generated = written.GetPaths();
    ASSERT_EQ(generated.size(), 1u);

    // The sender names the list relative to its own folder; a decoy of the same name lies in
    // the batch stitcher's folder, against which the name must never be resolved.
    std::filesystem::create_directories(m_Folder.Native("sender"));
    std::filesystem::create_directories(m_Folder.Native("server"));
    TorxBatchQueue queue;
    AppendProjectFiles(queue, {wxString::FromUTF8(example), generated[0]});
    SaveBatchList(queue, m_Folder.Path("sender/list.orxbatch"));
    WriteBytes(m_Folder.Native("server/decoy.orp"), "no project");
    TorxBatchQueue decoy;
    AppendProjectFiles(decoy, {m_Folder.Path("server/decoy.orp")});
    SaveBatchList(decoy, m_Folder.Path("server/list.orxbatch"));

    BatchProcess server({"-batch"}, m_Folder.Native("server"));
    ASSERT_TRUE(server.ReadUntil(kIdle)) << server.errors;
    BatchProcess sender({"-batch", "-x", "list.orxbatch"}, m_Folder.Native("sender"));
    EXPECT_EQ(sender.Wait(), 0) << sender.errors;
    EXPECT_EQ(server.Wait(), 0) << server.output << server.errors;
    EXPECT_EQ(server.output.find("错误: "), std::string::npos) << server.output;
    EXPECT_EQ(server.output.find("decoy"), std::string::npos) << server.output;

    // The open list kept current: both jobs done.
    for (int i = 0; i < queue.NumElements(); ++i)
        queue.Get(i)->state = TorxBatchListItem::Done;
    EXPECT_EQ(ReadBytes(m_Folder.Native("sender/list.orxbatch")),
              FormatBatchList(queue, m_Folder.Path("sender/list.orxbatch")));

    // The generated project below a measured run too (15.9 dB, 15.4 with the half-size shots;
    // runs repeat to the last digit, so the full-size bound keeps its 1 dB): its lens starts
    // from the shots' camera data and comes out of the alignment a little off the truth's,
    // which shifts the panorama's outer parts by a few pixels.
    ExpectRowAPanorama(m_Folder.Native("rowA/rowA-panorama.jpg"), kExampleBound);
    ExpectRowAPanorama(m_Folder.Native("generated/IMG_100 Panorama.jpg"), kUnderSanitizer ? 13.4 : 14.9);
}

// A queue with a project whose images are missing: the good one is stitched whatever the
// order, the bad one's error is logged, and with -x the batch ends after its queue with 1.
TEST_F(BatchStitchingProcess, AFailedJobEndsTheQueueWithStatusOne)
{
    const std::string good = CopyRowA(m_Folder.Native("good"));
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(m_Folder.Native("bad"));
    const std::string bad = m_Folder.Native("bad/rowA.orp");
    std::filesystem::copy_file(good, bad);
    for (const auto& order : {std::vector<std::string>{bad, good}, std::vector<std::string>{good, bad}})
    {
        SCOPED_TRACE(order.front());
        std::filesystem::remove(m_Folder.Native("good/rowA-panorama.jpg"));
        BatchProcess batch({"-batch", "-x", order[0], order[1]});
        EXPECT_EQ(batch.Wait(), 1) << batch.output << batch.errors;
        EXPECT_TRUE(std::filesystem::exists(m_Folder.Native("good/rowA-panorama.jpg"))) << batch.output;
        EXPECT_NE(batch.output.find("错误: "), std::string::npos) << batch.output;
        EXPECT_NE(batch.output.find(bad), std::string::npos) << batch.output;
    }
}

// Without windows nobody answers a job's question: its Cancel fails the job, which is neither
// started again and again nor taken for done, and with -x the batch still ends after its queue.
TEST_F(BatchStitchingProcess, AJobCancelledAtItsQuestionFailsOnTheConsole)
{
    const std::string project = CopyRowA(m_Folder.Native("asks"));
    ASSERT_FALSE(HasFatalFailure());
    // A colour reference, which a stitcher that tells no version is asked about.
    std::string text = ReadBytes(project);
    text.replace(text.find("#-stitcher orvex"), 16, "#-stitcher weftmaker");
    text.replace(text.find("\np w"), 4, "\np k0 w");
    // The Panorama Tools route takes no exposure corrections.
    for (std::size_t at = text.find("#-exposureparams "); at != std::string::npos;
         at = text.find("#-exposureparams ", at + 1))
        text.replace(at, text.find('\r', at) - at, "#-exposureparams 0 0 0 0");
    WriteBytes(project, text);
    const std::string stitcher = m_Folder.Native("stitcher");
    WriteBytes(stitcher, "#!/bin/sh\nexit 1\n");
    std::filesystem::permissions(stitcher, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(m_Folder.Native("config/Orvex"));
    WriteConfigFile(std::make_unique<Tvk64BitFileStream>(m_Folder.Path("config/Orvex/配置.xml"), 4),
                    {{"WeftmakerApp", wxString::FromUTF8(stitcher)}});

    BatchProcess batch({"-batch", "-x", project});
    EXPECT_EQ(batch.Wait(std::chrono::seconds(60)), 1) << batch.output << batch.errors;
    EXPECT_NE(batch.errors.find("颜色修正"), std::string::npos) << batch.output << batch.errors;
    EXPECT_NE(batch.output.find("错误: "), std::string::npos) << batch.output;
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Native("asks/rowA-panorama.jpg")));
}

// The blender the project asks for is a script that says its process id through a pipe and
// then waits as long as a blend of a large panorama might: a job that is surely running.
class BatchWithWaitingBlender : public BatchProcessTest
{
protected:
    void SetUp() override
    {
        BatchProcessTest::SetUp();
        m_Project = CopyRowA(m_Folder.Native("rowA"));
        ASSERT_FALSE(HasFatalFailure());
        std::string text = ReadBytes(m_Project);
        text.replace(text.find("#-blender orvex"), 15, "#-blender enblend");
        WriteBytes(m_Project, text);
        m_Started = m_Folder.Native("started");
        ASSERT_EQ(mkfifo(m_Started.c_str(), 0600), 0);
        const std::string blender = m_Folder.Native("blender");
        WriteBytes(blender, "#!/bin/sh\necho $$ > '" + m_Started + "'\nexec sleep 600\n");
        std::filesystem::permissions(blender, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(m_Folder.Native("config/Orvex"));
        WriteConfigFile(std::make_unique<Tvk64BitFileStream>(m_Folder.Path("config/Orvex/配置.xml"), 4),
                        {{"EnblendApp", wxString::FromUTF8(blender)}});
    }
    void TearDown() override { KillBlender(); }

    // Once: its number may be given to another process after it ended.
    void KillBlender()
    {
        if (m_BlenderPid.ends_with('\n'))
            ::kill(std::stoi(m_BlenderPid), SIGKILL);
        m_BlenderPid.clear();
    }

    // Starts the batch stitcher on the project and returns once its job runs the blender; false
    // when the batch stitcher ended or its job has not reached the blender within 20 s.
    bool StartUntilTheBlenderRuns(std::unique_ptr<BatchProcess>& batch)
    {
        // Opened without waiting for a writer, before the blender could open its end.
        const int pipe = open(m_Started.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (pipe < 0)
            return false;
        batch = std::make_unique<BatchProcess>(std::vector<std::string>{"-batch", m_Project});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Before the blender opens its end a read finds the pipe ended; only its line counts.
        while (!m_BlenderPid.ends_with('\n') && !batch->HasEnded() && std::chrono::steady_clock::now() < deadline)
        {
            platform::WaitForInput(&pipe, 1, 100);
            char buffer[32];
            bool ended = false;
            m_BlenderPid.append(buffer, platform::ReadAvailable(pipe, buffer, sizeof buffer, ended));
        }
        platform::ClosePipe(pipe);
        return m_BlenderPid.ends_with('\n');
    }

    std::string m_Project;
    std::string m_Started;
    std::string m_BlenderPid;
};

TEST_F(BatchWithWaitingBlender, ABlenderStillRunningKeepsNoPlaceWhenItsBatchStitcherIsKilled)
{
    std::unique_ptr<BatchProcess> killed;
    ASSERT_TRUE(StartUntilTheBlenderRuns(killed)) << killed->output << killed->errors;
    killed->Signal(SIGKILL);
    while (!killed->HasEnded())
        platform::WaitForInput(nullptr, 0, 10);

    BatchProcess next({"-batch"});
    EXPECT_TRUE(next.ReadUntil(kIdle)) << next.output << next.errors;
    KillBlender();
    next.Signal(SIGTERM);
    EXPECT_EQ(next.Wait(), 130);
}

// Ctrl+C stops the running job rather than waiting for its end, which may be an hour away: the
// log says it was stopped, where it used to say nothing, and it ends with 130, its project
// unchanged and no panorama written.
TEST_F(BatchWithWaitingBlender, CtrlCStopsTheRunningJobAndTheLogSaysSo)
{
    const std::string before = ReadBytes(m_Project);
    std::unique_ptr<BatchProcess> batch;
    ASSERT_TRUE(StartUntilTheBlenderRuns(batch)) << batch->output << batch->errors;
    batch->Signal(SIGINT);
    EXPECT_EQ(batch->Wait(), 130) << batch->output << batch->errors;
    EXPECT_NE(batch->output.find(m_Project + ":\n已停止: 任务在完成之前被中止。\n"), std::string::npos) << batch->output;
    EXPECT_EQ(ReadBytes(m_Project), before);
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Native("rowA/rowA-panorama.jpg")));
}

// The data unit's command in this process, whose sockets need the toolkit, sending through
// the real sender; the batch stitcher started before in the same runtime folder.
class BatchTemporaryCopyProcess : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Toolkit.IsOk());
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native().c_str());
        UnsetDisplay(m_Environment);
        SetBatchStitcherSender([this](const wxString& commandLine, TvkMultiLevelProgress* progress) {
            m_Sent.push_back(commandLine.utf8_string());
            return SendCommandLineOverIpc(commandLine, progress);
        });
        // A failed hand-over must not start this test program in batch mode.
        m_ProgramPath = GetProgramPath();
        SetProgramPath(m_Folder.Path("absent/orvex"));
    }
    void TearDown() override
    {
        SetProgramPath(m_ProgramPath);
        SetBatchStitcherSender({});
    }

    wxInitializer m_Toolkit;
    wxString m_ProgramPath;
    // What the data unit handed over.
    std::vector<std::string> m_Sent;
};

TEST_F(BatchTemporaryCopyProcess, TheCopyIsStitchedAndThenDeleted)
{
    if (!ToolExists("identify") || !ToolExists("convert"))
        GTEST_SKIP() << "ImageMagick is missing (scripts/install-deps.sh installs it)";
    const std::string project = CopyRowA(m_Folder.Native("rowA"));
    ASSERT_FALSE(HasFatalFailure());
    InstallImageInfoProbe();
    const std::unique_ptr<TorxDataUnit> unit = MakeDataUnit();
    unit->OpenProject(wxString::FromUTF8(project), false);
    unit->GetConfig().SetValue("CloseBatchStitcherWhenDone", true);

    BatchProcess server({"-batch"});
    ASSERT_TRUE(server.ReadUntil(kIdle)) << server.errors;
    unit->SendTempCopyToBatchStitcher();
    // The copy, in the swap folder (the test's folder), to be deleted when done.
    const std::string switches = "-batch -d -x \"";
    ASSERT_EQ(m_Sent.size(), 1u);
    ASSERT_TRUE(m_Sent[0].starts_with(switches)) << m_Sent[0];
    const std::string copy = m_Sent[0].substr(switches.size(), m_Sent[0].size() - switches.size() - 1);
    EXPECT_EQ(m_Sent[0], switches + copy + "\"");
    EXPECT_TRUE(copy.starts_with(m_Folder.Native("orxtemp_"))) << copy;
    EXPECT_EQ(server.Wait(), 0) << server.output << server.errors;
    EXPECT_EQ(server.output.find("错误: "), std::string::npos) << server.output;
    EXPECT_FALSE(std::filesystem::exists(copy));
    ExpectRowAPanorama(m_Folder.Native("rowA/rowA-panorama.jpg"), kExampleBound);
}
}
