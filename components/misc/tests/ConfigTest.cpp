// The options store: values and defaults, saving, merging with other processes, damaged
// files, crashes during a save and planted links.
#include "FileTestSupport.h"
#include "LocaleFixture.h"
#include "ThrownMessage.h"
#include "Random15.h"
#include "TbqConfig.h"
#include "TbqRandom.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <regex>
#include <sys/stat.h>

namespace
{
// Runs the options store against a real file in a temporary folder, which the fixture makes the
// configuration folder through XDG_CONFIG_HOME. Hooks record the messages shown and the steps of
// each save in globals that SetUp clears. A store writes on Flush, on a posted event or in its
// destructor, so many tests close a scope to save and then open a second store to see what reached
// the disk. Other processes and crashes are played by forked children, which start with a copy of
// the globals and hooks but cannot change those of the parent.
struct Message
{
    std::string text;
    std::string caption;
};

std::vector<Message> g_Messages;
void RecordMessage(const wxString& text, const wxString& caption)
{
    g_Messages.push_back({text.utf8_string(), caption.utf8_string()});
}

std::vector<TbqConfig::SaveStep> g_Steps;
void RecordStep(TbqConfig::SaveStep step)
{
    g_Steps.push_back(step);
}

TbqConfig::SaveStep g_KillAt = TbqConfig::SaveStep::TemporaryCreated;
void KillAtStep(TbqConfig::SaveStep step)
{
    // SIGKILL cannot be caught, so no destructor or cleanup runs and the folder stays exactly as
    // it was at this step.
    if (step == g_KillAt)
        raise(SIGKILL);
}

std::int64_t g_FakeNow = 0;
// Every reading is 100 ms after the one before, so every access looks at the file.
std::int64_t SteppingClock()
{
    return g_FakeNow += 100;
}

// Never moves: every look at the file after the first falls within the check interval.
std::int64_t FrozenClock()
{
    return 1;
}

// Runs body in a child process and returns its wait status.
int RunInChild(const std::function<void()>& body)
{
    // The child gets a copy of everything, including any store the test has open.
    const pid_t child = fork();
    if (child == 0)
    {
        try
        {
            body();
        }
        catch (...)
        {
            // An exception must not travel up into the child's copy of the test runner. Exit code
            // 3 lets the parent tell this from success.
            _exit(3);
        }
        // _exit skips destructors and exit handlers, so a store copied from the parent does not
        // save from the child. Stores created inside body are already destroyed by now.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

class ConfigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must be set before a test creates its first store, or the store would use the user's own
        // folder.
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native("cfg").c_str());
        g_Messages.clear();
        g_Steps.clear();
        SetConfigMessageHook(RecordMessage);
        TbqConfig::SetSaveStepHook(RecordStep);
    }
    void TearDown() override
    {
        // Runs after the locals of the test body are gone, so saves made by their destructors
        // still reach the recording hooks.
        SetConfigMessageHook(nullptr);
        TbqConfig::SetSaveStepHook(nullptr);
    }

    std::string FilePath() const { return m_Folder.Native("cfg/Orvex/配置.xml"); }
    std::set<std::string> Saved() const { return m_Folder.Names("cfg/Orvex"); }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};

TEST_F(ConfigTest, FileLivesInTheRoamingFolder)
{
    TbqConfig config("Orvex", false, true);
    EXPECT_EQ(config.GetFilePath().utf8_string(), FilePath());
}

TEST_F(ConfigTest, ValueEqualToTheDefaultIsNotStored)
{
    {
        TbqConfig config("Orvex", false, true);
        config.SetDefault("Width", TbqVariant(640));
        config.SetValue("Width", TbqVariant(640));
        config.SetValue("Zero", TbqVariant(0));  // equals the empty String read as an integer
        EXPECT_FALSE(config.HasValue("Width"));
        EXPECT_FALSE(config.HasValue("Zero"));
        EXPECT_EQ(config.GetValue("Width").AsInt(), 640);
        config.Flush();
    }
    // Neither Flush nor the destructor writes when no value was stored.
    EXPECT_TRUE(g_Steps.empty()) << "nothing was written";
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

TEST_F(ConfigTest, ValueSetBackToTheDefaultStaysStored)
{
    TbqConfig config("Orvex", false, true);
    config.SetDefault("Width", TbqVariant(640));
    config.SetValue("Width", TbqVariant(800));
    // The default only keeps a value out while the key is not yet stored. 800 made it a stored
    // key, so 640 replaces it and is written, although it equals the default.
    config.SetValue("Width", TbqVariant(640));
    EXPECT_TRUE(config.HasValue("Width"));
    config.Flush();
    TbqConfig other("Orvex", false, true);
    // This store was given no default for Width, so 640 can only come from the file.
    EXPECT_EQ(other.GetValue("Width").ToString(), "640");
    EXPECT_TRUE(other.HasValue("Width"));
}

TEST_F(ConfigTest, RemovedValueFallsBackToItsDefault)
{
    {
        TbqConfig config("Orvex", false, true);
        config.SetValue("Name", TbqVariant("x"));
    }
    TbqConfig config("Orvex", false, true);
    // A default set after loading does not push out the stored "x"; it shows only once the value
    // is removed.
    config.SetDefault("Name", TbqVariant("default"));
    EXPECT_EQ(config.GetValue("Name").ToString(), "x");
    config.RemoveValue("Name");
    EXPECT_FALSE(config.HasValue("Name"));
    EXPECT_EQ(config.GetValue("Name").ToString(), "default");
    config.Flush();
    TbqConfig other("Orvex", false, true);
    TbqConfigValues all;
    // An empty file proves that the removal was saved and not just applied in memory.
    other.GetAllValues(all);
    EXPECT_TRUE(all.empty());
}

TEST_F(ConfigTest, LineFeedTravelsEscaped)
{
    {
        TbqConfig config("Orvex", false, true);
        config.SetValue("Text", TbqVariant("a\nb"));
    }  // the destructor saves
    // The literal is split before "b" because b is a hex digit: \x8Bb would be read as one escape.
    EXPECT_NE(ReadBytes(FilePath()).find("Value=\"a\xEA\x80\x80\xEA\x80\x8B" "b\""), std::string::npos);
    TbqConfig config("Orvex", false, true);
    EXPECT_EQ(config.GetValue("Text").ToString(), "a\nb");
}

TEST_F(ConfigTest, SaveLeavesOnlyTheFileAndUsesAPrivateTemporaryName)
{
    TbqConfig config("Orvex", false, true);
    config.SetValue("k", TbqVariant(1));
    config.Flush();
    // The lock file stays after a save; the temporary must not, as it becomes the options file in
    // the last step.
    EXPECT_EQ(Saved(), (std::set<std::string>{"配置.xml", "配置.xml.lock"}));
    EXPECT_EQ(g_Steps, (std::vector<TbqConfig::SaveStep>{TbqConfig::SaveStep::TemporaryCreated,
                                                         TbqConfig::SaveStep::TemporaryWritten,
                                                         TbqConfig::SaveStep::TemporaryTimeRead,
                                                         TbqConfig::SaveStep::Replaced}));
    struct stat info{};
    ASSERT_EQ(stat(FilePath().c_str(), &info), 0);
    // Only the owner may read and write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

class ConfigLocaleTest : public LocaleTest
{
protected:
    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};

TEST_P(ConfigLocaleTest, DoubleReadsBackUnderEveryLocale)
{
    // This fixture builds on LocaleTest and not on ConfigTest, so it sets up its own folder.
    m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native().c_str());
    {
        TbqConfig config("Orvex", false, true);
        config.SetValue("Half", TbqVariant(0.5));
    }
    TbqConfig config("Orvex", false, true);
    EXPECT_EQ(config.GetValue("Half").GetKind(), TbqVariant::Double);
    // Fails if the number is written or parsed with the decimal sign of the locale, as "0,5" where
    // that is a comma.
    EXPECT_EQ(config.GetValue("Half").AsDouble(), 0.5);
}

INSTANTIATE_LOCALE_TEST(ConfigLocaleTest);

TEST_F(ConfigTest, DamagedFileIsReportedOnceAndOverwrittenByTheNextSave)
{
    std::filesystem::create_directories(m_Folder.Native("cfg/Orvex"));
    // The second option has neither kind nor value, which makes the file damaged after "kept" was
    // read.
    WriteBytes(FilePath(), "<Config><Option Name=\"kept\" 类型=\"Int\" Value=\"4\"/><Option Name=\"bad\"/></Config>");
    TbqConfig config("Orvex", false, true);
    EXPECT_EQ(config.GetValue("kept").AsInt(), 4);
    // Asked twice on purpose: the second access must not report the same damage again.
    EXPECT_EQ(config.GetValue("kept").AsInt(), 4);
    ASSERT_EQ(g_Messages.size(), 1u);
    EXPECT_EQ(g_Messages[0].text, "配置文件被破坏:\n" + FilePath() + "\n无效的配置文件: " + FilePath());
    EXPECT_EQ(g_Messages[0].caption, "消息");
    config.SetValue("new", TbqVariant(1));
    config.Flush();
    TbqConfigValues values;
    ReadConfigFile(wxString::FromUTF8(FilePath()), values);
    // "kept" and "new": the save holds what was rescued from the damaged file, and the file parses
    // without an exception again.
    EXPECT_EQ(values.size(), 2u);
}

TEST_F(ConfigTest, FailedSaveKeepsTheStoreDirtyAndRemovesItsTemporary)
{
    TbqConfig config("Orvex", false, true);
    config.SetValue("k", TbqVariant(1));
    // A file cannot replace a folder, so the save fails at its last step, when the temporary
    // already exists. 0x15 in the message is error number 21, EISDIR.
    std::filesystem::create_directories(FilePath());  // a folder where the file belongs
    EXPECT_EQ(MessageOf([&] { config.Flush(); }), "未能写入到文件:\n" + FilePath() + ": Is a directory 0x15");
    EXPECT_EQ(Saved(), (std::set<std::string>{"配置.xml", "配置.xml.lock"}));
    std::filesystem::remove(FilePath());
    // No value was set since the failure, so this writes only if the store still counts as
    // changed.
    config.Flush();
    TbqConfig other("Orvex", false, true);
    EXPECT_EQ(other.GetValue("k").AsInt(), 1);
}

TEST_F(ConfigTest, PlantedLinkAtTheTemporaryNameIsNeverFollowed)
{
    TbqConfig config("Orvex", false, true);
    config.GetValue("k");
    std::filesystem::create_directories(m_Folder.Native("cfg/Orvex"));
    WriteBytes(m_Folder.Native("victim"), "keep me");
    platform::SetRandomStart(1);
    const int predicted = RandomInt(10000);
    // Starting the generator again with the same number makes the save draw the value that was
    // just predicted.
    platform::SetRandomStart(1);
    // Has to match the name a save tries first, built from the process id, the thread id and the
    // random number. If the two drift apart, the save never meets the link and the test proves
    // nothing.
    const std::string planted = m_Folder.Native("cfg/Orvex/") + wxString::Format("Config%d_%d_%d.tmp",
        static_cast<int>(getpid() % 1000), static_cast<int>(gettid() % 1000), predicted).utf8_string();
    ASSERT_EQ(symlink(m_Folder.Native("victim").c_str(), planted.c_str()), 0);
    config.SetValue("k", TbqVariant(2));
    config.Flush();
    EXPECT_EQ(ReadBytes(m_Folder.Native("victim")), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(planted)) << "nothing is deleted";
    TbqConfig other("Orvex", false, true);
    EXPECT_EQ(other.GetValue("k").AsInt(), 2);
}

// Two processes: B read the file, A saves x, B sets y and saves later; B's save holds both.
class ConfigTwoProcessTest : public ConfigTest, public testing::WithParamInterface<bool>
{
};

TEST_P(ConfigTwoProcessTest, LaterSaveMergesTheOtherProcessesKeys)
{
    const bool sameTick = GetParam();
    TbqConfig b("Orvex", false, true);
    b.SetClock(SteppingClock);
    b.SetValue("z", TbqVariant(5));
    b.Flush();
    // Taken before the other process saves, to compare with the file it leaves behind.
    const platform::FileIdentity first = platform::GetFileIdentity(FilePath());

    const int status = RunInChild([] {
        TbqConfig a("Orvex", false, true);
        a.SetValue("x", TbqVariant(1));
        a.Flush();
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (sameTick)
    {
        // Both saves within one tick of the file clock: only the inode tells them apart.
        const timespec times[2] = {{0, UTIME_OMIT}, {first.modifiedNanoseconds / 1000000000,
                                                     first.modifiedNanoseconds % 1000000000}};
        // Puts the old modification time back on the new file and leaves the access time alone.
        // The division splits nanoseconds into the two fields: 1500000000 becomes 1 s and
        // 500000000 ns.
        ASSERT_EQ(utimensat(AT_FDCWD, FilePath().c_str(), times, 0), 0);
        const platform::FileIdentity second = platform::GetFileIdentity(FilePath());
        ASSERT_EQ(second.modifiedNanoseconds, first.modifiedNanoseconds);
        // A save replaces the file with a new one made while the old still existed, so the inode
        // numbers must differ.
        ASSERT_NE(second.inode, first.inode);
    }

    b.SetValue("y", TbqVariant(2));
    // Writing only what b held in memory would lose x; b has to notice the changed file and merge
    // it first.
    b.Flush();
    TbqConfig check("Orvex", false, true);
    EXPECT_EQ(check.GetValue("x").AsInt(), 1);
    EXPECT_EQ(check.GetValue("y").AsInt(), 2);
    EXPECT_EQ(check.GetValue("z").AsInt(), 5);
}

INSTANTIATE_TEST_SUITE_P(Config, ConfigTwoProcessTest, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "same_tick" : "later_tick"); });

TEST_F(ConfigTest, SaveKeepsWhatAnotherProcessSavedSinceTheLastLook)
{
    TbqConfig a("Orvex", false, true);
    // With a clock that stands still, the ordinary access does not look at the file again, so the
    // merge has to happen in the save itself.
    a.SetClock(FrozenClock);
    a.SetValue("z", TbqVariant(5));
    a.Flush();
    ASSERT_EQ(WEXITSTATUS(RunInChild([] {
                  TbqConfig b("Orvex", false, true);
                  // Saved by the destructor, before the child exits.
                  b.SetValue("y", TbqVariant(2));
              })),
              0);
    a.SetValue("x", TbqVariant(1));
    a.Flush();
    TbqConfigValues values;
    ReadConfigFile(wxString::FromUTF8(FilePath()), values);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(values["y"].AsInt(), 2) << "the other process's key survives";
    TbqConfigValues held;
    a.GetAllValues(held);
    // The merged key must also be in the memory of the running store, not just in the file.
    EXPECT_EQ(held.count("y"), 1u);
}

TEST_F(ConfigTest, FolderNameThatIsNotUtf8IsKeptByteForByte)
{
    // The byte 0xFF never occurs in UTF-8, so a path taken through a text conversion could not
    // come back the same.
    const std::string folder = m_Folder.Native("cfg-\xff");
    m_Environment.Set("XDG_CONFIG_HOME", folder.c_str());
    {
        TbqConfig config("Orvex", false, true);
        config.SetValue("k", TbqVariant(7));
        config.Flush();
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/Orvex/配置.xml"));
    // Exactly one entry, so no second folder was created under a converted name.
    EXPECT_EQ(m_Folder.Names(), std::set<std::string>{"cfg-\xff"});
    TbqConfig other("Orvex", false, true);
    EXPECT_EQ(other.GetValue("k").AsInt(), 7);
}

TEST_F(ConfigTest, LocalChangesAndRemovalsWinOverTheFile)
{
    TbqConfig b("Orvex", false, true);
    b.SetClock(SteppingClock);
    b.SetValue("shared", TbqVariant(1));
    b.SetValue("gone", TbqVariant(1));
    b.Flush();
    ASSERT_EQ(WEXITSTATUS(RunInChild([] {
                  TbqConfig a("Orvex", false, true);
                  a.SetValue("shared", TbqVariant(2));
                  a.SetValue("gone", TbqVariant(2));
                  a.SetValue("theirs", TbqVariant(2));
              })),
              0);
    b.SetValue("shared", TbqVariant(3));
    b.RemoveValue("gone");
    TbqConfigValues all;
    // b has not flushed its changes, so this checks the merge in memory: its own 3 beats the 2 in
    // the file, its removal of "gone" holds, and "theirs" is taken over.
    b.GetAllValues(all);
    EXPECT_EQ(all["shared"].AsInt(), 3);
    EXPECT_EQ(all.count("gone"), 0u);
    EXPECT_EQ(all["theirs"].AsInt(), 2);
}

// A crash at any step of a save leaves the old or the new file, whole.
class ConfigCrashTest : public ConfigTest, public testing::WithParamInterface<TbqConfig::SaveStep>
{
protected:
    // Saves "old", then kills a process that saves "new" at the step of the parameter.
    void KillASave()
    {
        {
            TbqConfig config("Orvex", false, true);
            config.SetValue("v", TbqVariant("old"));
        }
        // Set before the fork, because the child works on its own copy of the globals.
        g_KillAt = GetParam();
        const int status = RunInChild([] {
            // Replaces the recording hook in the child alone; the parent keeps its own.
            TbqConfig::SetSaveStepHook(KillAtStep);
            TbqConfig config("Orvex", false, true);
            // Makes the new file far larger than the old one, so that a partly written file would
            // show. i = 8 gives group1/key8.
            for (int i = 0; i < 500; ++i)
                config.SetValue(wxString::Format("group%d/key%d", i % 7, i), TbqVariant(i));
            config.SetValue("v", TbqVariant("new"));
            config.Flush();
        });
        // Any other end means that the step was never reached and the crash was not tested.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
};

TEST_P(ConfigCrashTest, KilledSaveLeavesAParsableFile)
{
    // The ASSERT in KillASave returns from that helper only; this wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE(KillASave());
    TbqConfigValues values;
    ReadConfigFile(wxString::FromUTF8(FilePath()), values);
    // Replaced is reported once the new file is in place, so only a kill at that step shows "new".
    EXPECT_EQ(values["v"].ToString(), GetParam() == TbqConfig::SaveStep::Replaced ? "new" : "old");
}

TEST_P(ConfigCrashTest, KilledSaveLeavesWellFormedXml)
{
    // Kept apart from the test above, which thus runs without the tool.
    ORVEX_REQUIRE_TOOLS("xmllint");
    ASSERT_NO_FATAL_FAILURE(KillASave());
    EXPECT_EQ(RunTool({"xmllint", "--noout", FilePath()}), 0);
}

INSTANTIATE_TEST_SUITE_P(Config, ConfigCrashTest,
                         testing::Values(TbqConfig::SaveStep::TemporaryCreated, TbqConfig::SaveStep::TemporaryWritten,
                                         TbqConfig::SaveStep::TemporaryTimeRead, TbqConfig::SaveStep::Replaced),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

TEST_F(ConfigTest, BurstOfChangesIsOneEventAndOneSave)
{
    // Creates the application object behind wxTheApp, whose queue takes the event that a change
    // posts.
    wxInitializer application;
    ASSERT_TRUE(application.IsOk());
    TbqConfig config("Orvex", false, true);
    config.SetValue("a", TbqVariant(1));
    config.SetValue("b", TbqVariant(2));
    config.SetValue("c", TbqVariant(3));
    EXPECT_TRUE(g_Steps.empty()) << "saving waits for the event";
    wxTheApp->ProcessPendingEvents();
    // Three changes, one save: while an event is pending, further changes do not post another.
    EXPECT_EQ(std::count(g_Steps.begin(), g_Steps.end(), TbqConfig::SaveStep::Replaced), 1);
    TbqConfig other("Orvex", false, true);
    EXPECT_EQ(other.GetValue("c").AsInt(), 3);
    config.SetValue("d", TbqVariant(4));
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(std::count(g_Steps.begin(), g_Steps.end(), TbqConfig::SaveStep::Replaced), 2)
        << "a handled event lets the next change post again";
}

TEST_F(ConfigTest, DestructorReportsAFailedSaveInsteadOfThrowing)
{
    {
        TbqConfig config("Orvex", false, true);
        config.SetValue("k", TbqVariant(1));
        // Blocks the target before the scope ends, so the save in the destructor fails. An
        // exception leaving a destructor would end the program, so the error has to arrive through
        // the message hook.
        std::filesystem::create_directories(FilePath());
    }
    ASSERT_EQ(g_Messages.size(), 1u);
    EXPECT_EQ(g_Messages[0].text, "未能写入到文件:\n" + FilePath() + ": Is a directory 0x15");
}
}
