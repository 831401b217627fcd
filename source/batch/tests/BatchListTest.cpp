// The batch list file: its exact bytes, what reading makes of every attribute value, refused
// files that leave the queue alone, and names that survive a round trip.
#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "TorxBatchList.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Job is a plain value that stands for one queue entry, so that whole queues can be compared and
// printed. Fill turns such values into queue items and Jobs turns a queue back into values; the
// tests put formatting, saving, loading or appending between the two. Notices watches a queue
// during a load, which shows whether it changed and in how many steps. The files lie in temporary
// folders, and errors are checked by their full message.
struct Job
{
    std::string fileName;
    int state;
    bool deleteWhenDone;
    bool operator==(const Job&) const = default;
};

// GoogleTest finds this operator through the type of its argument and uses it to print the jobs
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Job& job)
{
    return out << "{" << job.fileName << ", " << job.state << ", " << job.deleteWhenDone << "}";
}

// Adds after whatever the queue already holds. Each job gets an item of its own, so changing one
// entry cannot alter another.
void Fill(TorxBatchQueue& queue, const std::vector<Job>& jobs)
{
    for (const Job& job : jobs)
    {
        TorxBatchQueue::Item item(new TorxBatchListItem);
        item->fileName = wxString::FromUTF8(job.fileName);
        item->state = job.state;
        item->deleteWhenDone = job.deleteWhenDone;
        queue.Insert(queue.NumElements(), item);
    }
}

std::vector<Job> Jobs(const TorxBatchQueue& queue)
{
    std::vector<Job> jobs;
    for (int i = 0; i < queue.NumElements(); ++i)
        jobs.push_back({queue.Get(i)->fileName.utf8_string(), queue.Get(i)->state, queue.Get(i)->deleteWhenDone});
    return jobs;
}

// The notifications of a queue as "kind first last".
struct Notices
{
    // Static because the queue is given a plain function and a pointer; that pointer is the
    // Notices object, which must outlive the notifications sent to it.
    static void Record(void* self, TvkObservableArrayBase*, int kind, int first, int last)
    {
        static_cast<Notices*>(self)->seen.push_back(std::to_string(kind) + " " + std::to_string(first) + " " +
                                                     std::to_string(last));
    }
    std::vector<std::string> seen;
};

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
} // namespace

TEST(BatchList, WritesTheLayoutOfTheXmlWriter)
{
    struct Case
    {
        const char* name;
        std::vector<Job> jobs;
        std::string body;
    };
    // Only state 2 is written as 启用="false". States 0 and 1 both give "true", so a failed job
    // comes back from the file as a queued one.
    const Case cases[] = {
        {"empty queue", {}, "<OrvexBatchList/>\n"},
        {"done, then queued for deletion",
         {{"/p/a.orp", 2, false}, {"/p/b.orp", 0, true}},
         "<OrvexBatchList>\n"
         "    <方案 FileName=\"/p/a.orp\" 启用=\"false\" DeleteWhenDone=\"false\"/>\n"
         "    <方案 FileName=\"/p/b.orp\" 启用=\"true\" DeleteWhenDone=\"true\"/>\n"
         "</OrvexBatchList>\n"},
        {"failed is stored as queued", {{"/p/c.orp", 1, false}},
         "<OrvexBatchList>\n    <方案 FileName=\"/p/c.orp\" 启用=\"true\" DeleteWhenDone=\"false\"/>\n</OrvexBatchList>\n"},
    };
    for (const Case& c : cases)
    {
        TorxBatchQueue queue;
        Fill(queue, c.jobs);
        // The whole text is compared, so indentation, attribute order and the final line break are
        // part of the format.
        EXPECT_EQ(FormatBatchList(queue, "x.orxbatch"), kDeclaration + c.body) << c.name;
    }
}

TEST(BatchList, ReadsEveryAttributeValueAsTheFileFormatSays)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::vector<Job> jobs;
    };
    // Both attributes know just the exact lower-case "true". For 启用 another value such as "True"
    // or "1" gives state 2, while a missing attribute gives 0; for DeleteWhenDone "TRUE" and a
    // missing attribute both mean false. A relative name is not joined to the folder of the list.
    const Case cases[] = {
        {"empty root", "<OrvexBatchList/>", {}},
        {"enabled values",
         "<OrvexBatchList><方案 FileName=\"/a\" 启用=\"true\"/><方案 FileName=\"/b\" 启用=\"True\"/>"
         "<方案 FileName=\"/c\" 启用=\"1\"/><方案 FileName=\"/d\"/></OrvexBatchList>",
         {{"/a", 0, false}, {"/b", 2, false}, {"/c", 2, false}, {"/d", 0, false}}},
        {"delete values",
         "<OrvexBatchList><方案 FileName=\"/a\" DeleteWhenDone=\"true\"/><方案 FileName=\"/b\" "
         "DeleteWhenDone=\"TRUE\"/></OrvexBatchList>",
         {{"/a", 0, true}, {"/b", 0, false}}},
        {"other elements skipped",
         "<OrvexBatchList><Job FileName=\"/x\"/><方案 FileName=\"/a\"><inner/></方案>text<!-- c --></OrvexBatchList>",
         {{"/a", 0, false}}},
        {"relative stays relative", "<OrvexBatchList><方案 FileName=\"rel/a.orp\"/></OrvexBatchList>",
         {{"rel/a.orp", 0, false}}},
    };
    TemporaryFolder folder;
    for (const Case& c : cases)
    {
        WriteBytes(folder.Native("l.orxbatch"), kDeclaration + c.body);
        TorxBatchQueue queue;
        // The old job must be gone after the load, also when the list is empty.
        Fill(queue, {{"/old", 0, false}});
        LoadBatchList(queue, folder.Path("l.orxbatch"));
        EXPECT_EQ(Jobs(queue), c.jobs) << c.name;
    }
}

TEST(BatchList, RefusesBadFilesAndKeepsTheQueue)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The entity would expand to a usable name, so that case tests the refusal of the document
    // type itself, not of an empty name. In the large file the 16 << 20 = 16777216 spaces alone
    // reach 16 MiB and the tags push it over. The unclosed file holds one complete job, which must
    // not slip into the queue.
    const Case cases[] = {
        {"not XML", "FileName=/a"},
        {"other root", std::string(kDeclaration) + "<BatchList><方案 FileName=\"/a\"/></BatchList>"},
        {"job without file", std::string(kDeclaration) + "<OrvexBatchList><方案 启用=\"true\"/></OrvexBatchList>"},
        {"job with empty file", std::string(kDeclaration) + "<OrvexBatchList><方案 FileName=\"\"/></OrvexBatchList>"},
        {"document type", std::string(kDeclaration) +
                              "<!DOCTYPE OrvexBatchList [<!ENTITY e \"/a\">]><OrvexBatchList><方案 FileName=\"&e;\"/>"
                              "</OrvexBatchList>"},
        {"over 16 MiB", std::string(kDeclaration) + "<OrvexBatchList>" + std::string(16 << 20, ' ') +
                            "</OrvexBatchList>"},
        {"unclosed", std::string(kDeclaration) + "<OrvexBatchList><方案 FileName=\"/a\"/>"},
    };
    TemporaryFolder folder;
    const wxString path = folder.Path("列表.orxbatch");
    for (const Case& c : cases)
    {
        WriteBytes(folder.Native("列表.orxbatch"), c.bytes);
        TorxBatchQueue queue;
        // State 1 and the delete flag differ from what a fresh queued job has, so a queue that was
        // rebuilt rather than left alone would show.
        Fill(queue, {{"/old", 1, true}});
        Notices notices;
        // Added after Fill, so that only the load could leave a notice.
        queue.AddObserver(&Notices::Record, &notices);
        EXPECT_EQ(MessageOf([&] { LoadBatchList(queue, path); }), "文件被破坏:\n" + path.utf8_string()) << c.name;
        EXPECT_EQ(Jobs(queue), (std::vector<Job>{{"/old", 1, true}})) << c.name;
        // Stricter than comparing the jobs: clearing the queue and filling it again with the same
        // job would be heard here.
        EXPECT_TRUE(notices.seen.empty()) << c.name;
    }
    TorxBatchQueue queue;
    // A file that does not exist gives the same message as a damaged one.
    EXPECT_EQ(MessageOf([&] { LoadBatchList(queue, folder.Path("none")); }),
              "文件被破坏:\n" + folder.Native("none"));
}

TEST(BatchList, LoadingReplacesTheQueueWithOneRemovalAndOneInsertion)
{
    TemporaryFolder folder;
    TorxBatchQueue written;
    // State 1 is left out on purpose of the comparison below: it would be read back as 0 and the
    // two queues would differ.
    Fill(written, {{"/a", 2, false}, {"/b", 0, true}, {"/c", 0, false}});
    SaveBatchList(written, folder.Path("l.orxbatch"));
    TorxBatchQueue queue;
    Fill(queue, {{"/x", 0, false}, {"/y", 0, false}});
    Notices notices;
    queue.AddObserver(&Notices::Record, &notices);
    LoadBatchList(queue, folder.Path("l.orxbatch"));
    EXPECT_EQ(Jobs(queue), Jobs(written));
    // The last number is one past the end. Kinds 1 and 2 each cover the two old jobs as 0 to 2,
    // and kind 0 covers the three loaded ones as 0 to 3, so a range is announced as a whole and
    // not job by job.
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"1 0 2", "2 0 2", "0 0 3"}));
}

TEST(BatchList, NamesOfEveryKindSurviveTheRoundTripAndXmllint)
{
    // Markup characters must be escaped inside an attribute. Tabs and line breaks must be written
    // as character references, because an XML reader turns literal ones in an attribute into
    // spaces.
    const std::vector<Job> jobs = {{"/p/a&b<c>d\"e'f.orp", 0, false},
                                   {"/p/tab\there.orp", 2, true},
                                   {"/p/line\nbreak\rreturn.orp", 0, true},
                                   {"/全景/方案 一.orp", 2, false}};
    TemporaryFolder folder;
    TorxBatchQueue queue;
    Fill(queue, jobs);
    SaveBatchList(queue, folder.Path("l.orxbatch"));
    TorxBatchQueue read;
    LoadBatchList(read, folder.Path("l.orxbatch"));
    EXPECT_EQ(Jobs(read), jobs);
    const std::string xmllint = oracle::FindOnPath("xmllint");
    // The round trip has been checked by now; only the second opinion of an independent parser is
    // skipped.
    if (xmllint.empty())
        GTEST_SKIP() << "xmllint missing (scripts/install-deps.sh installs libxml2-utils)";
    const oracle::Outcome outcome = oracle::Execute({xmllint, "--noout", folder.Native("l.orxbatch")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errorOutput;
}

TEST(BatchList, AFailedWriteLeavesTheOldFile)
{
    TemporaryFolder folder;
    const wxString path = folder.Path("l.orxbatch");
    TorxBatchQueue queue;
    Fill(queue, {{"/a", 0, false}});
    SaveBatchList(queue, path);
    const std::string before = ReadBytes(folder.Native("l.orxbatch"));
    TorxBatchQueue bad;
    // XML 1.0 does not allow the character U+0001 even as a reference, so this name cannot be
    // stored and the save has to fail.
    Fill(bad, {{std::string("/control\x01.orp"), 0, false}});
    EXPECT_EQ(MessageOf([&] { SaveBatchList(bad, path); }), "不能打开文件 " + path.utf8_string() + " 写入");
    // The failed save must not have emptied or shortened the good list, so its bytes are compared
    // with those read before.
    EXPECT_EQ(ReadBytes(folder.Native("l.orxbatch")), before);
    const wxString nowhere = folder.Path("missing/l.orxbatch");
    EXPECT_EQ(MessageOf([&] { SaveBatchList(queue, nowhere); }), "不能打开文件 " + nowhere.utf8_string() + " 写入");
    // Neither a partly written file nor the folder "missing" may be left behind by the failed
    // saves.
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"l.orxbatch"}));
}

TEST(BatchList, AppendsProjectFilesAsQueuedJobs)
{
    TorxBatchQueue queue;
    Fill(queue, {{"/a", 2, true}});
    AppendProjectFiles(queue, {"/b", "/c"});
    // The finished job keeps its state and delete flag. New jobs follow it in the given order,
    // queued and not marked for deletion.
    EXPECT_EQ(Jobs(queue), (std::vector<Job>{{"/a", 2, true}, {"/b", 0, false}, {"/c", 0, false}}));
}
