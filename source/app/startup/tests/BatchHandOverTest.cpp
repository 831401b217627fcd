// Handing the project to the batch stitcher: saved and sent, or sent as a temporary copy, to
// a fake running batch stitcher or, when none answers, to a fake program started in its place.
#include "ChooserPresenter.h"
#include "DataUnitTestSupport.h"
#include "FifoWriterOutput.h"
#include "TbqBatchStitcherLink.h"
#include "TbqProgramInfo.h"
#include "TbqTextEncoding.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace
{
const char kCloseWarning[] =
    "为这个项目的批量拼接器配置生成控制点和对准图像。对准后的结果将写入回到当前的方案文件。为了防止同时修改同一个方案文件，"
    "该方案在此窗口将被关闭。\n\n如果你不想批量拼接器生成控制点和修改方案文件，请按取消并在方案设置标签里改变批量拼接器行为的设置。"
    "\n\n或者按下确定去发送方案到批量拼接器；一个新的空方案将被装载在此窗口中。";
const char kCopyWarning[] =
    "对于当前方案，批量拼接器被配置为生成控制点，发送一个当前方案的临时副本到批量拼接器；在完成之后该临时方案将被删除，"
    "并且生成的控制点将丢失。推荐你选择\"保存并发送到批量拼接器\"代替。\n\n无论如何继续吗?";

// How the running batch stitcher answers a command line.
enum class BatchReply
{
    // Takes the jobs (0).
    Taken,
    // Accepted the connection and ended before replying (-1).
    Unanswered,
    // None runs: the send fails.
    Absent,
};

// Replaces the sender used for the whole process while it lives. The installed function holds this
// object's address, so the destructor has to remove it, and copying is forbidden.
class FakeBatchStitcher
{
public:
    explicit FakeBatchStitcher(BatchReply reply)
    {
        SetBatchStitcherSender([this, reply](const wxString& commandLine, TvkMultiLevelProgress*) {
            // Recorded before the reply is chosen, so an attempt that fails is counted too.
            received.push_back(commandLine);
            if (reply == BatchReply::Absent)
                throw TvkException("no answer");
            return reply == BatchReply::Taken ? 0 : -1;
        });
    }
    ~FakeBatchStitcher() { SetBatchStitcherSender({}); }
    FakeBatchStitcher(const FakeBatchStitcher&) = delete;
    FakeBatchStitcher& operator=(const FakeBatchStitcher&) = delete;

    std::vector<wxString> received;
};

// Stands in for the running program: writes its arguments, one a line, into a pipe.
class RecordingProgram
{
public:
    // Points the program path at a shell script in the folder, keeping the old path for the
    // destructor. m_Previous is read in the initializer list, before SetProgramPath replaces it.
    explicit RecordingProgram(const TemporaryFolder& folder)
        : m_Record(folder.Native("arguments")), m_Previous(GetProgramPath())
    {
        const std::string program = folder.Native("orvex");
        // The shell's printf repeats its format for each argument, which gives one line per
        // argument. Quoted "$@" keeps an argument with blanks in one piece.
        WriteBytes(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + m_Record + "'\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        // The pipe has to exist before the script runs, or the redirection would create an
        // ordinary file. Opening a pipe for writing waits for a reader, so the script's output
        // cannot be read too early.
        EXPECT_EQ(mkfifo(m_Record.c_str(), 0600), 0);
        SetProgramPath(wxString::FromUTF8(program));
    }
    ~RecordingProgram()
    {
        SetProgramPath(m_Previous);
        std::filesystem::remove(m_Record);
    }
    RecordingProgram(const RecordingProgram&) = delete;
    RecordingProgram& operator=(const RecordingProgram&) = delete;

    // What the started program wrote; a program never started fails the test.
    std::string Arguments() const { return ReadFromFifoWriter(m_Record); }

private:
    std::string m_Record;
    wxString m_Previous;
};

// Gives each test its own data unit, with an empty folder "p" for project files. Temporary copies
// land in m_Folder itself, so they never mix with the saved projects.
class BatchHandOverTest : public DataUnitFixture
{
protected:
    BatchHandOverTest() : m_Unit(MakeDataUnit())
    {
        std::filesystem::create_directory(m_Folder.Native("p"));
        // Aligning brings up a warning on both ways of sending, so it starts switched off and the
        // tests about the warnings switch it on.
        SetAlign(false);
    }

    void SetAlign(bool align)
    {
        TorxProject& project = m_Unit->GetProject();
        project.SetBool(&project.defaults.batchAlign, align);
    }

    // "orxtemp_" with six upper-case letters or digits, then ".orp".
    static bool IsTemporaryCopyName(const std::string& name)
    {
        const std::string prefix = "orxtemp_", suffix = ".orp";
        // The length check comes first so that the range below is valid and exactly six characters
        // long: 8 for the prefix, 6 and 4 for the suffix, 18 in all, as in orxtemp_AB12CD.orp.
        if (name.size() != prefix.size() + 6 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
            return false;
        return std::all_of(name.begin() + prefix.size(), name.end() - suffix.size(),
                           [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    }

    // The temporary copies in the swap folder, the test's folder.
    std::vector<std::string> TemporaryCopies() const
    {
        // Filtered by name because the folder also holds "p" and, in some tests, the recording
        // script and its pipe.
        std::vector<std::string> copies;
        for (const std::string& name : m_Folder.Names())
            if (IsTemporaryCopyName(name))
                copies.push_back(m_Folder.Native(name));
        return copies;
    }

    // Declared before the data unit, so it is constructed first and still exists while the unit is
    // destroyed.
    ChooserPresenter m_Presenter;
    std::unique_ptr<TorxDataUnit> m_Unit;
};

// Whether the command saved is read from the file: a mark is appended behind the unit's back, and
// a save would wipe it out. The project that was never saved has no mark and must get its name
// from the chooser instead.
TEST_F(BatchHandOverTest, SaveAndSendSavesOnlyWhatNeedsSaving)
{
    struct Case
    {
        const char* name;
        bool named;
        bool modified;
        bool saved;
    };
    const Case cases[] = {
        {"saved and unchanged", true, false, false},
        {"unsaved changes", true, true, true},
        {"never saved", false, true, true},
    };
    const std::string file = m_Folder.Native("p/我的 全景.orp");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Unit->NewProject(false, false);
        SetAlign(false);
        // The rows share one file name, so the file of the row before is removed; the row that was
        // never saved then starts without one.
        std::filesystem::remove(file);
        if (c.named)
        {
            m_Unit->SaveProjectToFile(wxString::FromUTF8(file));
            // A save writes the project again: the mark goes.
            WriteBytes(file, ReadBytes(file) + "# mark\n");
        }
        else
            m_Presenter.Choose({wxString::FromUTF8(file)}, m_Folder.Path("p"));
        // Set last, after NewProject and SaveProjectToFile, so that the command meets the state
        // the row asks for.
        m_Unit->SetModified(c.modified);
        FakeBatchStitcher batch(BatchReply::Taken);
        m_Unit->SendToBatchStitcherCommand(nullptr);
        EXPECT_EQ(batch.received, std::vector<wxString>{wxString::FromUTF8("-batch \"" + file + "\"")});
        // A mark still at the end means no save took place, hence the negation: saved false
        // expects it to be there.
        EXPECT_EQ(ReadBytes(file).ends_with("# mark\n"), !c.saved);
        EXPECT_EQ(m_Unit->GetProjectFileName(), wxString::FromUTF8(file));
        EXPECT_FALSE(m_Unit->IsModified());
    }
    EXPECT_TRUE(m_Presenter.questions.empty());
    // Only the project never saved asked for a name.
    ASSERT_EQ(m_Presenter.requests.size(), 1u);
    EXPECT_EQ(m_Presenter.requests[0].title, U("保存方案"));
    EXPECT_EQ(m_Unit->GetConfig().GetValue("LastUsedProjectFolder").ToString(), m_Folder.Path("p"));
}

TEST_F(BatchHandOverTest, AligningProjectIsClosedOnceTheWarningIsAccepted)
{
    const wxString file = m_Folder.Path("p/a.orp");
    SetAlign(true);
    m_Unit->SaveProjectToFile(file);
    FakeBatchStitcher batch(BatchReply::Taken);

    // No reply is queued yet, so the question ends the command. Nothing may have been sent or
    // closed by then.
    EXPECT_THROW(m_Unit->SendToBatchStitcherCommand(nullptr), TvkAbort);
    EXPECT_TRUE(batch.received.empty());
    EXPECT_EQ(m_Unit->GetProjectFileName(), file);

    // The true ticks the box, which the last check finds again as a false value under the
    // warning's key.
    m_Presenter.replies.push_back({wxID_OK, true});
    m_Unit->SendToBatchStitcherCommand(nullptr);
    ASSERT_EQ(m_Presenter.questions.size(), 2u);
    EXPECT_EQ(m_Presenter.questions[1].message, U(kCloseWarning));
    EXPECT_FALSE(m_Presenter.questions[1].checkBoxLabel.empty());
    EXPECT_EQ(batch.received, std::vector<wxString>{"-batch \"" + file + "\""});
    EXPECT_TRUE(m_Unit->GetProjectFileName().empty());
    EXPECT_FALSE(m_Unit->GetConfig().GetValue("WarnSendBatchStitcherCloseProject").AsBool());
}

// The warning is accepted here, yet building the command line throws. The project may therefore be
// closed only after the line has been built, or the user would lose the open project with nothing
// sent.
TEST_F(BatchHandOverTest, NameThatCannotBeQuotedKeepsTheProjectOpen)
{
    const wxString file = m_Folder.Path("p/say \"hi\".orp");
    SetAlign(true);
    m_Unit->SaveProjectToFile(file);
    m_Presenter.replies.push_back({wxID_OK});
    FakeBatchStitcher batch(BatchReply::Taken);
    EXPECT_EQ(ThrownMessage([&] { m_Unit->SendToBatchStitcherCommand(nullptr); }),
              U("命令行参数不能包含双引号: ") + file);
    EXPECT_TRUE(batch.received.empty());
    EXPECT_EQ(m_Unit->GetProjectFileName(), file);
}

TEST_F(BatchHandOverTest, TemporaryCopyOutlivesTheCommandWithAbsoluteOutput)
{
    // This setting adds -x to the line; the start test further down leaves it alone and sees only
    // -d.
    m_Unit->GetConfig().SetValue("CloseBatchStitcherWhenDone", true);
    TorxProject& project = m_Unit->GetProject();
    // A relative output would be resolved from the folder of the copy, so the copy must carry the
    // full path based on p/a.orp, while the open project keeps "out/pano".
    project.SetString(&project.outputSettings.outputFile, "out/pano");
    m_Unit->SaveProjectToFile(m_Folder.Path("p/a.orp"));
    FakeBatchStitcher batch(BatchReply::Taken);
    m_Unit->SendTempCopyToBatchStitcher();

    const std::vector<std::string> copies = TemporaryCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(batch.received, std::vector<wxString>{wxString::FromUTF8("-batch -d -x \"" + copies[0] + "\"")});
    struct stat status{};
    ASSERT_EQ(stat(copies[0].c_str(), &status), 0);
    // Only the owner may read or write the copy.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    TorxProject copy(false);
    const wxString copyPath = wxString::FromUTF8(copies[0]);
    ReadProjectFile(ReadTextFileLines(copyPath), kProjectFile, copy, true, false, copyPath);
    EXPECT_TRUE(copy.outputSettings.outputFile.StartsWith(m_Folder.Path("p/out/pano")))
        << copy.outputSettings.outputFile;
    EXPECT_EQ(project.outputSettings.outputFile, "out/pano");
    EXPECT_TRUE(m_Presenter.questions.empty());
}

TEST_F(BatchHandOverTest, TemporaryCopyWarningHasNoBoxAndComesEveryTime)
{
    SetAlign(true);
    FakeBatchStitcher batch(BatchReply::Taken);
    // The first two replies tick a box that is not offered, which must not silence the later
    // questions. The third cancels, so three questions lead to only two sends and two copies.
    m_Presenter.replies = {{wxID_OK, true}, {wxID_OK, true}, {wxID_CANCEL}};
    m_Unit->SendTempCopyToBatchStitcher();
    m_Unit->SendTempCopyToBatchStitcher();
    EXPECT_THROW(m_Unit->SendTempCopyToBatchStitcher(), TvkAbort);
    ASSERT_EQ(m_Presenter.questions.size(), 3u);
    for (const ChooserPresenter::Question& question : m_Presenter.questions)
    {
        EXPECT_EQ(question.message, U(kCopyWarning));
        EXPECT_TRUE(question.checkBoxLabel.empty());
    }
    EXPECT_EQ(batch.received.size(), 2u);
    EXPECT_EQ(TemporaryCopies().size(), 2u);
}

TEST_F(BatchHandOverTest, WithoutBatchStitcherTheProgramStartsInBatchMode)
{
    // One that ended between accepting and replying took nothing either.
    for (const BatchReply reply : {BatchReply::Absent, BatchReply::Unanswered})
    {
        SCOPED_TRACE(reply == BatchReply::Absent ? "none runs" : "no reply");
        // Clears the copy of the round before, so that the single one found below belongs to this
        // round.
        for (const std::string& copy : TemporaryCopies())
            std::filesystem::remove(copy);
        FakeBatchStitcher batch(reply);
        RecordingProgram program(m_Folder);
        m_Unit->SendTempCopyToBatchStitcher();
        const std::vector<std::string> copies = TemporaryCopies();
        ASSERT_EQ(copies.size(), 1u);
        // The copy's path arrives without quotes: they belong to the command line text, not to the
        // argument the program receives.
        EXPECT_EQ(program.Arguments(), "-batch\n-d\n" + copies[0] + "\n");
        // The running batch stitcher is tried once before the program is started, also when it
        // gives no reply.
        EXPECT_EQ(batch.received.size(), 1u);

        // Without a project file nothing but the batch stitcher is asked for.
        m_Unit->HandToBatchStitcher(wxString(), true);
        EXPECT_EQ(program.Arguments(), "-batch\n");
    }
}

TEST_F(BatchHandOverTest, FailedStartPassesOnAndLeavesNoCopy)
{
    const wxString previous = GetProgramPath();
    // The folder "absent" does not exist, so the start is bound to fail after the send has already
    // failed.
    SetProgramPath(m_Folder.Path("absent/orvex"));
    FakeBatchStitcher batch(BatchReply::Absent);
    EXPECT_THROW(m_Unit->SendTempCopyToBatchStitcher(), TvkException);
    // EXPECT_THROW does not leave the test when it fails, so the old path is put back either way.
    SetProgramPath(previous);
    // With neither a batch stitcher nor a started program to take it, the copy has to be removed
    // by the command itself.
    EXPECT_TRUE(TemporaryCopies().empty());
}
}
