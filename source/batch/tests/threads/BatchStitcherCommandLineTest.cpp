// The batch stitcher's command lines against a real folder: switches wherever they stand,
// files checked all before any is queued, batch lists alone, and the difference between the
// start's own arguments (relative to this folder) and handed-over texts (absolute only).
// The controller is switched off, so its worker never runs a job.
#include "DataUnitTestSupport.h"
#include "QuietBatchHost.h"
#include "ThrownMessage.h"
#include "TorxBatchCommandLine.h"
#include "TorxBatchList.h"
#include "TorxBatchStitcherController.h"

#include <gtest/gtest.h>

#include <wx/init.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// One queue entry as the test sees it. Vectors of these are compared whole, so the order of the
// jobs and their delete flags count as well as the names.
struct Queued
{
    std::string file; // relative to the test folder
    bool deleteWhenDone;
    bool operator==(const Queued&) const = default;
};

// Lets a failed comparison print its jobs readably, for example "a.orp -d" for a job deleted when
// done.
std::ostream& operator<<(std::ostream& out, const Queued& job)
{
    return out << job.file << (job.deleteWhenDone ? " -d" : "");
}

// "@" in an argument or text stands for the test folder.
struct Case
{
    const char* name;
    bool handedOver; // text through HandleCommandLineText, else arguments of the start
    // A handed-over case uses just the first element, as one whole text that the controller splits
    // itself; otherwise each element is one argument.
    std::vector<std::string> input;
    std::string error; // "@" for the folder; empty when the line is accepted
    std::vector<Queued> queued;
    // The test sets the flag to true before each line, so true here means either a close switch or
    // a refused line that left the flag alone; an accepted line without the switch turns it to
    // false.
    bool closeWhenDone;
};

std::vector<Case> Cases()
{
    return {
        {"upper-case switches", false, {"-X", "/BATCH"}, "", {}, true},
        {"slash switch", true, {"/x"}, "", {}, true},
        {"glued switches", false, {"-xd", "a.orp"}, "未知的命令行参数: -xd", {}, true},
        {"lone dash", true, {"-"}, "未知的命令行参数: -", {}, true},
        {"a program switch of no use here", false, {"/help"}, "未知的命令行参数: /help", {}, true},
        {"delete first", false, {"-d", "a.orp", "b.orp"}, "", {{"a.orp", true}, {"b.orp", true}}, false},
        {"delete last", true, {"@/a.orp -d"}, "", {{"a.orp", true}}, false},
        {"one missing of three", false, {"a.orp", "gone.orp", "b.orp"}, "文件未找到: @/gone.orp", {}, true},
        {"absolute path is no switch", true, {"@/b.orp"}, "", {{"b.orp", false}}, false},
        {"Chinese name quoted", true, {"\"@/全景 一.orp\" -x"}, "", {{"全景 一.orp", false}}, true},
        {"blank name unquoted", true, {"@/全景 一.orp"}, "文件未找到: @/全景", {}, true},
        {"relative at the start", false, {"./a.orp"}, "", {{"a.orp", false}}, false},
        {"relative handed over", true, {"a.orp"}, "文件未找到: a.orp", {}, true},
        {"blank text", true, {"   "}, "", {}, false},
        {"a folder named like a project", false, {"folder.orp"}, "文件未找到: @/folder.orp", {}, true},
        {"unregistered type", false, {"notes.TXT"}, "未注册的文件类型: .txt", {}, true},
        {"batch list in capitals", false, {"list.ORXBATCH"}, "", {{"listed.orp", false}}, false},
        {"two batch lists", false, {"list.ORXBATCH", "other.orxbatch"},
         "你已打开多个批量列表，但在任何时候只能激活一个批量列表。", {}, true},
        {"batch list and a project", false, {"a.orp", "list.ORXBATCH"},
         "你已经打开批量列表的多个文件。批量列表只能在没有其它任务的情况下单独地添加。", {}, true},
    };
}

// Replaces each "@" in a single pass, so an "@" inside the folder's own path is not expanded
// again. With folder "/tmp/t", "@/b.orp -d" becomes "/tmp/t/b.orp -d". Going byte by byte is fine
// for the Chinese names, as UTF-8 never uses the byte of "@" inside a longer character.
std::string Expand(const std::string& text, const std::string& folder)
{
    std::string expanded;
    for (const char c : text)
        expanded += c == '@' ? folder : std::string(1, c);
    return expanded;
}

class BatchStitcherCommandLine : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Application.IsOk());
        // Empty files will do: the command line looks at names, types and readability, and no job
        // runs to read a project.
        for (const char* name : {"a.orp", "b.orp", "全景 一.orp", "listed.orp", "notes.TXT"})
            WriteBytes(m_Folder.Native(name), "");
        // Has a project's extension but is a directory, so a check for mere existence would
        // wrongly accept it.
        std::filesystem::create_directory(m_Folder.Native("folder.orp"));
        TorxBatchQueue listed;
        TorxBatchQueue::Item job(new TorxBatchListItem);
        job->fileName = m_Folder.Path("listed.orp");
        listed.Insert(0, job);
        SaveBatchList(listed, m_Folder.Path("list.ORXBATCH"));
        SaveBatchList(listed, m_Folder.Path("other.orxbatch"));
        // The working directory belongs to the whole process: it is remembered here for TearDown
        // to restore, and changed so that relative arguments such as "./a.orp" resolve to the test
        // folder.
        m_OldFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder.Native());
        m_DataUnit = MakeDataUnit();
    }
    void TearDown() override { std::filesystem::current_path(m_OldFolder); }

    wxInitializer m_Application;
    std::filesystem::path m_OldFolder;
    std::unique_ptr<TorxDataUnit> m_DataUnit;
    QuietBatchHost m_Host;
};

TEST_F(BatchStitcherCommandLine, SwitchesFilesAndTheirChecks)
{
    const std::string folder = m_Folder.Native();
    for (const Case& c : Cases())
    {
        // A new controller for each case starts with an empty queue, so no case sees the jobs of
        // the one before.
        TorxBatchStitcherController controller(m_Host, *m_DataUnit);
        controller.SetActive(false, false);
        // A refused line keeps the earlier decision.
        controller.SetCloseWhenDone(true);
        // Stays empty when nothing is thrown, which is what the accepted cases expect.
        std::string error;
        try
        {
            if (c.handedOver)
                controller.HandleCommandLineText(wxString::FromUTF8(Expand(c.input.front(), folder)));
            else
            {
                std::vector<wxString> arguments;
                for (const std::string& argument : c.input)
                    arguments.push_back(wxString::FromUTF8(Expand(argument, folder)));
                controller.ProcessCommandLine(arguments);
            }
        }
        catch (const TvkException& failure)
        {
            error = failure.GetMessage().utf8_string();
        }
        // The expected text is expanded like the input, because messages about the start's own
        // arguments name the full path even where a relative one was given.
        EXPECT_EQ(error, Expand(c.error, folder)) << c.name;
        std::vector<Queued> queued;
        for (int i = 0; i < controller.GetJobs().NumElements(); ++i)
        {
            const TorxBatchQueue::Item job = controller.GetJobs().Get(i);
            // Cuts off the folder and the slash after it: with folder "/tmp/t", "/tmp/t/a.orp" is
            // cut at 7 and leaves "a.orp". A path still holding "./" would fail the comparison.
            queued.push_back({job->fileName.utf8_string().substr(folder.size() + 1), job->deleteWhenDone});
        }
        EXPECT_EQ(queued, c.queued) << c.name;
        EXPECT_EQ(controller.GetCloseWhenDone(), c.closeWhenDone) << c.name;
    }
}

// Its job would fail to read a project its user cannot read: refused with the others, and the
// same by a start that checks what it hands over.
TEST_F(BatchStitcherCommandLine, AFileThatCannotBeReadIsRefusedBeforeAnyIsQueued)
{
    WriteBytes(m_Folder.Native("locked.orp"), "");
    ASSERT_EQ(chmod(m_Folder.Native("locked.orp").c_str(), 0), 0);
    // The other user must be able to enter the folder, so that the locked file's own mode is what
    // refuses it.
    ASSERT_EQ(chmod(m_Folder.Native().c_str(), 0755), 0);
    TorxBatchStitcherController controller(m_Host, *m_DataUnit);
    controller.SetActive(false, false);
    std::string queued;
    std::string sent;
    // Root may read a file whatever its mode, so both checks run with ordinary rights.
    EXPECT_EQ(ResultAsUnprivilegedUser([&] {
                  // The readable file comes first: if files were queued as they were checked, it
                  // would be left in the queue when the second is refused.
                  queued = MessageOf([&] { controller.ProcessCommandLine({m_Folder.Path("a.orp"), m_Folder.Path("locked.orp")}); });
                  sent = MessageOf([&] { CheckBatchCommandLine("-batch \"" + m_Folder.Path("locked.orp") + "\""); });
                  return 0;
              }),
              0);
    const std::string expected = "未能打开文件 " + m_Folder.Native("locked.orp") + " 对于读取";
    EXPECT_EQ(queued, expected);
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(controller.GetJobs().NumElements(), 0);
}
}
