// The log target that throws library errors and passes every other level on.
#include "TvkLogException.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Checks a log target that sits in front of another one. A recording target stands behind it, so a
// record either turns into an exception and leaves the recorder empty, or arrives there with level
// and text unchanged. Further tests run it without a following target and as the active target
// behind the wxLog functions.
class RecordingLog : public wxLog
{
public:
    std::vector<std::pair<wxLogLevel, wxString>> records;

protected:
    // LogRecord leads here. Overriding this step instead of the text output keeps the level and
    // the bare message, before wxLog would add a time stamp or prefix.
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        records.emplace_back(level, message);
    }
};

struct LevelCase
{
    wxLogLevel level;
    bool throws;

    friend void PrintTo(const LevelCase& c, std::ostream* out) { *out << "level " << c.level; }
};

const LevelCase kLevels[] = {
    {wxLOG_FatalError, true}, {wxLOG_Error, true},  {wxLOG_Warning, false},
    {wxLOG_Message, false},   {wxLOG_Status, false}, {wxLOG_Info, false},
    {wxLOG_Debug, false},     {wxLOG_Trace, false},  {wxLOG_Progress, false},
};

class LogLevelTest : public testing::TestWithParam<LevelCase>
{
};

TEST_P(LogLevelTest, ErrorsThrowOthersPassOn)
{
    RecordingLog next;
    TvkLogException target(&next);
    const wxString text = U("未能打开文件");
    if (GetParam().throws)
    {
        EXPECT_EQ(ThrownMessage([&] { target.LogRecord(GetParam().level, text, wxLogRecordInfo()); }), text);
        EXPECT_TRUE(next.records.empty());
    }
    else
    {
        target.LogRecord(GetParam().level, text, wxLogRecordInfo());
        ASSERT_EQ(next.records.size(), 1u);
        EXPECT_EQ(next.records[0].first, GetParam().level);
        EXPECT_EQ(next.records[0].second, text);
    }
}

INSTANTIATE_TEST_SUITE_P(LogException, LogLevelTest, testing::ValuesIn(kLevels));

TEST(LogException, WithoutNextTargetOtherLevelsVanish)
{
    // With no next target a warning has nowhere to go, and passing it on must not fail.
    TvkLogException target(nullptr);
    EXPECT_NO_THROW(target.LogRecord(wxLOG_Warning, "w", wxLogRecordInfo()));
}

TEST(LogException, ActiveTargetMakesLoggedErrorsExceptionsUnlessLoggingIsOff)
{
    ScopedLogExceptionTarget target;
    EXPECT_EQ(ThrownMessage([] { wxLogError("cannot open %s", "x.txt"); }), "cannot open x.txt");
    EXPECT_NO_THROW(wxLogWarning("only a warning"));
    // Turns logging off until the end of the scope, so the error below never reaches the target
    // and nothing is thrown.
    wxLogNull noLog;
    EXPECT_NO_THROW(wxLogError("silenced"));
}
}
