// The crash report against a local stub server: the form as the server parses it, the
// replies that count as delivered, and every failure's message.
#include "TorxCrashReport.h"

#include "FileTestSupport.h"
#include "HttpStub.h"
#include "RealCrashDump.h"
#include "SanitizerBuild.h"

#include <wx/init.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <random>

namespace
{
// Comparing UTF-8 bytes lets the expected texts be plain literals, and a failure prints them
// readably.
std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// Each test gets its own initialised wxWidgets and its own folder. A skip or a failed assertion in
// SetUp keeps the test's body from running.
class CrashReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (access(oracle::PythonPath(), X_OK) != 0)
            GTEST_SKIP() << "/usr/bin/python3 is missing (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(m_Application.IsOk());
    }

    // Sends the dump file with the texts to a stub answering status and reply.
    bool Send(const httpstub::Stub& stub, const std::string& dumpFile, const wxString& sender,
              const wxString& comment, wxString& error)
    {
        return ReadDumpAndSend(wxString::FromUTF8(dumpFile), "127.0.0.1", stub.Port(), kCrashReportPath, sender,
                               comment, CrashReportVersionInfo(), error);
    }

    // Declared before the folder, so it is destroyed after it: wxWidgets is still initialised
    // while the folder is cleaned up.
    wxInitializer m_Application;
    TemporaryFolder m_Folder;
};

// 300 KB of every byte value.
std::string RandomDump(const std::string& folder)
{
    // The standard fixes this generator's sequence, so the bytes do not depend on the library
    // either.
    std::mt19937 generator(20261213); // a fixed start value: the same bytes every run
    std::string bytes(300000, '\0');
    // Keeps the low eight bits of each draw. With 300000 draws each of the 256 values comes up
    // about 1170 times, so the characters that a form must escape are all in there.
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    const std::string path = folder + "/random.dmp";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST_F(CrashReportTest, ServerParsesEveryFieldBackExactly)
{
    // The texts hold the characters that separate or escape form fields (&, =, %, +), blanks, a
    // line end and Chinese, so a missed escape would split a field or change it.
    const wxString sender = wxString::FromUTF8("张 三&x=1%@例子.com");
    const wxString comment = wxString::FromUTF8("它崩溃了 when I pressed a+b & c=d, 100% sure\n第二行");
    // Both dumps are made before the first pass, in the fixture's folder: one as the handler
    // writes it, one with byte values a real dump may lack.
    for (const std::string& dump : {RealCrashDump(m_Folder.Native()), RandomDump(m_Folder.Native())})
    {
        SCOPED_TRACE(dump);
        // RealCrashDump returns the first line of the helper's error output, which is empty when
        // the helper printed nothing.
        ASSERT_FALSE(dump.empty());
        const std::string dumpBytes = ReadBytes(dump);
        // Without a lower limit an unreadable or cut-off dump could match its equally short copy
        // in the form and pass.
        ASSERT_GT(dumpBytes.size(), 1000u);
        // A new stub for each dump, in a folder of its own, so the count of one request below
        // belongs to this dump alone.
        TemporaryFolder stubFolder;
        httpstub::Stub stub(stubFolder.Native(), {200, "确定\n"});
        ASSERT_GT(stub.Port(), 0);
        wxString error;
        EXPECT_TRUE(Send(stub, dump, sender, comment, error)) << Utf8(error);
        const auto requests = stub.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, "/dbgdump.html");
        EXPECT_NE(std::find(requests[0].headers.begin(), requests[0].headers.end(),
                            "Content-Type: application/x-www-form-urlencoded; charset=UTF-8"),
                  requests[0].headers.end());
        // A list of pairs and not a map: the order of the fields counts, and a repeated or an
        // extra field makes the comparison fail.
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"senderaddr", Utf8(sender)},
            {"comment", Utf8(comment)},
            {"dump", dumpBytes},
            {"versioninfo", "ORVEX PRO 8.3.3"},
            {"osversion", Utf8(wxGetOsDescription())},
            {"arch", "x86_64"}};
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print up to 300 KB of binary data on
        // a failure.
        EXPECT_TRUE(requests[0].form == expected);
    }
}

TEST_F(CrashReportTest, EmptyTextsStillSendTheirFields)
{
    httpstub::Stub stub(m_Folder.Native(), {200, "确定"});
    const std::string dump = m_Folder.Native("small.dmp");
    std::ofstream(dump, std::ios::binary) << "a b";
    wxString error;
    EXPECT_TRUE(Send(stub, dump, "", "", error)) << Utf8(error);
    const auto requests = stub.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a prefix test. It stops
    // at "osversion=" because the text after it differs between machines. The dump "a b" arrives
    // as "a+b".
    EXPECT_EQ(requests[0].body.rfind("senderaddr=&comment=&dump=a+b&versioninfo=ORVEX+PRO+8.3.3&osversion=", 0), 0u)
        << requests[0].body;
}

// One reply of the server and what the sender must make of it; error is the complete message,
// empty for a delivered report.
struct ReplyCase
{
    const char* name;
    int status;
    std::string reply;
    bool delivered;
    std::string error;
};

class CrashReportReplyTest : public CrashReportTest, public testing::WithParamInterface<ReplyCase>
{
};

// 1365 characters fill 4095 bytes, so the 1366th starts at byte 4096 and ends in the next block.
// Decoding block by block would break it. The 1500 characters also stay below the 2000 that a
// message keeps.
std::string ChineseReply()
{
    std::string reply;
    for (int i = 0; i < 1500; ++i)
        reply += "错"; // three bytes each: one of them spans byte 4096
    return reply;
}

TEST_P(CrashReportReplyTest, OnlyTheFixedAnswerCountsAsDelivered)
{
    const ReplyCase& c = GetParam();
    httpstub::Stub stub(m_Folder.Native(), {c.status, c.reply});
    const std::string dump = m_Folder.Native("small.dmp");
    std::ofstream(dump, std::ios::binary) << "dump";
    // The old text shows that error is replaced in both outcomes: a delivered report must leave it
    // empty.
    wxString error = "old";
    EXPECT_EQ(Send(stub, dump, "", "", error), c.delivered);
    EXPECT_EQ(Utf8(error), c.error);
}

// A line end after the answer is accepted, a blank before it is not, and the message then shows
// the reply untrimmed. Of 3000 characters 2000 are kept. A status of 500 fails even with the right
// answer, so the status counts before the text.
INSTANTIATE_TEST_SUITE_P(
    CrashReport, CrashReportReplyTest,
    testing::Values(ReplyCase{"LineEndAfterTheAnswer", 200, "确定\r\n", true, ""},
                    ReplyCase{"LeadingBlank", 200, " 确定", false, "服务器返回一个未被识别的响应:\n 确定"},
                    ReplyCase{"LongReplyIsCut", 200, std::string(3000, 'x'), false,
                              "服务器返回一个未被识别的响应:\n" + std::string(2000, 'x')},
                    ReplyCase{"ChineseAcrossBlocks", 200, ChineseReply(), false,
                              "服务器返回一个未被识别的响应:\n" + ChineseReply()},
                    ReplyCase{"ServerError", 500, "确定", false, "不能链接到服务器(HTTP 状态 #500)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrashReportTest, NoServerOrNoDumpPostsNothing)
{
    // This server would accept a report. It stays up through all the failures so that its empty
    // request list at the end means something.
    httpstub::Stub stub(m_Folder.Native(), {200, "确定"});
    const std::string dump = m_Folder.Native("small.dmp");
    std::ofstream(dump, std::ios::binary) << "dump";
    // A bound port without a listener refuses at once.
    const int refusing = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one; getsockname below reads back
    // which one it was.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length), 0);
    wxString error;
    EXPECT_FALSE(ReadDumpAndSend(wxString::FromUTF8(dump), "127.0.0.1", ntohs(address.sin_port), kCrashReportPath,
                                 "", "", CrashReportVersionInfo(), error));
    EXPECT_EQ(Utf8(error), "不能链接到服务器(HTTP 状态 #0)");
    // Closed only after the attempt: while the socket is bound, no other program can take the port
    // and start to listen on it.
    close(refusing);
    // The port is the working stub's, so the empty host name is the only cause of this failure. It
    // gives the same message as a refused connection, with status 0 because no reply came.
    EXPECT_FALSE(ReadDumpAndSend(wxString::FromUTF8(dump), "", stub.Port(), kCrashReportPath, "", "",
                                 CrashReportVersionInfo(), error));
    EXPECT_EQ(Utf8(error), "不能链接到服务器(HTTP 状态 #0)");
    // The Chinese name checks that the path survives its way into the message; the server is
    // reachable here, so only the file is at fault.
    const std::string missing = m_Folder.Native("缺少.dmp");
    EXPECT_FALSE(Send(stub, missing, "", "", error));
    EXPECT_EQ(Utf8(error), "未能读取文件: " + missing);
    EXPECT_TRUE(stub.Requests().empty());
}

TEST_F(CrashReportTest, FilesOverSixteenMebibytesAreUnreadable)
{
    const std::string path = m_Folder.Native("large.dmp");
    // The small file is read first, which proves that the path is readable. After it grows to
    // 16777217 bytes, one over the limit, only the size has changed.
    std::ofstream(path, std::ios::binary) << "x y";
    wxString text;
    ASSERT_TRUE(ReadFileUrlEncoded(wxString::FromUTF8(path), text));
    EXPECT_EQ(text, "x+y");
    // Sparse: nothing is written, and the size alone refuses it before any byte is read.
    ASSERT_EQ(truncate(path.c_str(), (16 << 20) + 1), 0);
    EXPECT_FALSE(ReadFileUrlEncoded(wxString::FromUTF8(path), text));
}

// The dump path comes from the command line: a pipe or a folder named there is refused at once,
// where opening a pipe would wait for a writer with the wizard disabled.
TEST_F(CrashReportTest, OnlyARegularFileIsReadAsTheDump)
{
    const std::string pipe = m_Folder.Native("dump_pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = m_Folder.Native("dump_folder");
    std::filesystem::create_directory(folder);
    for (const std::string& path : {pipe, folder})
    {
        SCOPED_TRACE(path);
        // Runs on a second thread so that a blocking open shows up as a timeout instead of hanging
        // the test.
        auto read = std::async(std::launch::async, [&] {
            wxString text;
            return ReadFileUrlEncoded(wxString::FromUTF8(path), text);
        });
        const bool finished = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(finished);
        if (!finished)
        {
            // A writer releases the waiting open, so that the test itself ends.
            close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
        }
        // get waits for the thread, so it has to come after the release above; for a pipe still
        // waiting for its writer it would never return.
        EXPECT_FALSE(read.get());
    }
}
}
