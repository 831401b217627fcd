// Showing files and folders in the desktop's file manager: the FileManager1 calls a stand-in
// on a private session bus receives, and xdg-open on the folder when no bus is there.
#include "FakeFileManager.h"
#include "ThrownMessage.h"
#include "TorxShowInExplorer.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

namespace
{
// Blanks, double quotes and Chinese in both the folder and the file name.
const char kOddFolder[] = "a \"b\" 中/";
const char kOddFolderUri[] = "a%20%22b%22%20%E4%B8%AD/";
const char kOddFile[] = "p \"q\" 图.jpg";
const char kOddFileUri[] = "p%20%22q%22%20%E5%9B%BE.jpg";

// Joined in a reserved string: g++ 12 warns wrongly about short strings joined by '+'.
std::string Joined(const std::string& head, const char* tail)
{
    std::string joined;
    joined.reserve(head.size() + std::char_traits<char>::length(tail));
    joined += head;
    joined += tail;
    return joined;
}

class ShowInExplorerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Folder.Native(kOddFolder));
        WriteBytes(m_Folder.Native(Joined(kOddFolder, kOddFile)), "jpeg");
    }

    std::string Uri(const std::string& relative) const { return "file://" + m_Folder.Native(relative); }

    // A recording xdg-open first in PATH; it writes its argument count and arguments to the
    // returned file.
    std::string RecordingXdgOpen(ScopedEnvironment& environment)
    {
        const std::string bin = m_Folder.Native("bin");
        std::filesystem::create_directory(bin);
        WriteBytes(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$ORVEX_XDG_OPEN_RECORD\"\n");
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        const std::string record = m_Folder.Native("record");
        environment.Set("ORVEX_XDG_OPEN_RECORD", record.c_str());
        const char* path = std::getenv("PATH");
        environment.Set("PATH", (bin + ":" + (path ? path : "")).c_str());
        return record;
    }

    TemporaryFolder m_Folder;
};

TEST_F(ShowInExplorerTest, TheFileManagerShowsAFileSelectedAndOpensAFolder)
{
    if (const std::string reason = FakeFileManager::MissingReason(); !reason.empty())
        GTEST_SKIP() << reason;
    struct Case
    {
        std::string path;
        FakeFileManager::Call call;
    };
    const std::string folder = m_Folder.Native(kOddFolder);
    const std::string file = folder + kOddFile;
    const Case cases[] = {
        {file, {"ShowItems", Joined(Uri(kOddFolderUri), kOddFileUri), file}},
        {folder, {"ShowFolders", Uri(kOddFolderUri), folder}},
        // A file that is not there opens the folder it would be in.
        {folder + "gone.jpg", {"ShowFolders", Uri(kOddFolderUri), folder}},
        // A plain name, for the exact form of the address.
        {m_Folder.Native("plain/"), {"ShowFolders", Uri("plain/"), m_Folder.Native("plain/")}},
    };
    std::filesystem::create_directory(m_Folder.Native("plain"));
    FakeFileManager manager(m_Folder.Native("calls"));
    ASSERT_TRUE(manager.Running());
    std::vector<FakeFileManager::Call> expected;
    for (const Case& c : cases)
    {
        ShowInExplorer(wxString::FromUTF8(c.path));
        expected.push_back(c.call);
        // The bus call has returned: the file manager took it.
        EXPECT_EQ(manager.Calls(), expected) << c.path;
    }
    // The file manager's answer wins: nothing else is started.
    EXPECT_EQ(expected.size(), manager.Calls().size());
}

TEST_F(ShowInExplorerTest, AMissingFolderIsRefusedAndNothingIsAsked)
{
    if (const std::string reason = FakeFileManager::MissingReason(); !reason.empty())
        GTEST_SKIP() << reason;
    FakeFileManager manager(m_Folder.Native("calls"));
    ASSERT_TRUE(manager.Running());
    const std::string missing = m_Folder.Native("missing/");
    for (const std::string& path : {missing, missing + "a.jpg"})
        EXPECT_EQ(MessageOf([&] { ShowInExplorer(wxString::FromUTF8(path)); }), "Folder does not exist:\n" + missing)
            << path;
    EXPECT_EQ(MessageOf([] { ShowInExplorer(""); }), "Folder does not exist:\n");
    EXPECT_TRUE(manager.Calls().empty());
}

// No session bus: xdg-open gets the folder as its one argument, never through a shell.
TEST_F(ShowInExplorerTest, WithoutABusXdgOpenOpensTheFolder)
{
    ScopedEnvironment environment;
    const std::string record = RecordingXdgOpen(environment);
    ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
    std::filesystem::create_directory(m_Folder.Native("runtime"));
    environment.Set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    environment.Set("XDG_RUNTIME_DIR", m_Folder.Native("runtime").c_str());
    const std::string folder = m_Folder.Native(kOddFolder);
    for (const std::string& shown : {folder + kOddFile, folder})
    {
        ShowInExplorer(wxString::FromUTF8(shown));
        // Opening the pipe waits for the started program.
        EXPECT_EQ(ReadBytes(record), "1\n" + folder + "\n") << shown;
    }
}

// A bus socket that takes the connection and never answers: the window's thread must not wait
// on it for ever; xdg-open opens the folder instead.
TEST_F(ShowInExplorerTest, ASilentBusGivesWayToXdgOpen)
{
    ScopedEnvironment environment;
    const std::string record = RecordingXdgOpen(environment);
    ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
    std::filesystem::create_directory(m_Folder.Native("runtime"));
    const std::string socketPath = m_Folder.Native("runtime/bus");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    environment.Set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    environment.Set("XDG_RUNTIME_DIR", m_Folder.Native("runtime").c_str());
    const std::string folder = m_Folder.Native(kOddFolder);
    auto shown = std::async(std::launch::async, [&] { ShowInExplorer(wxString::FromUTF8(folder)); });
    // A bound against a hang only: closing the socket afterwards frees a call still waiting.
    const bool returned = shown.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    close(listener);
    shown.get();
    ASSERT_TRUE(returned) << "the call waited on the silent bus";
    // Opening the pipe waits for the started program.
    EXPECT_EQ(ReadBytes(record), "1\n" + folder + "\n");
}

// A relative name is the working folder's: xdg-open gets it whole, so a folder named like an
// option is never taken for one.
TEST_F(ShowInExplorerTest, ARelativeFolderOpensFromTheWorkingFolder)
{
    ScopedEnvironment environment;
    const std::string record = RecordingXdgOpen(environment);
    ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
    std::filesystem::create_directory(m_Folder.Native("runtime"));
    environment.Set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    environment.Set("XDG_RUNTIME_DIR", m_Folder.Native("runtime").c_str());
    std::filesystem::create_directory(m_Folder.Native("--help"));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_Folder.Native(""));
    const std::string expected = "1\n" + std::filesystem::current_path().string() + "/--help/\n";
    for (const char* shown : {"--help/", "--help/a.jpg"})
    {
        ShowInExplorer(shown);
        EXPECT_EQ(ReadBytes(record), expected) << shown;
    }
    std::filesystem::current_path(before);
}
}
