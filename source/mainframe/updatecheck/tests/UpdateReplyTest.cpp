// The update server's reply read into a state, and the spacing of automatic checks.
#include "TorxUpdateReply.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// Each row goes through EvaluateUpdateReply and has all three result fields compared, so a
// rejected reply must also leave the number at 0 and the text empty. The failing rows each break
// one condition and keep the rest acceptable where that matters, which ties the failure to that
// condition.
TEST(UpdateReply, OnlyAWellFormedAnswerOfStatus200CountsAsOne)
{
    struct Case
    {
        const char* name;
        int status;
        const char* body;
        TorxUpdateState state;
        // Expected to be 0 unless the state is UpdateStateAvailable. The row "time missing"
        // depends on this: versionnum=90000 has already been read into the reply when time fails,
        // and the function has to set it back to 0.
        int versionNumber;
        const char* versionText;
    };
    // The number must fit an int: 2147483648 is one more than the largest 32-bit value and fails
    // the whole reply. Time must be a whole number too, but its value is not used, so both 0 and 1
    // pass.
    const Case cases[] = {
        {"up to date", 200, "action=checkversionresponse&hasupdate=0", UpdateStateCurrent, 0, ""},
        {"update, text decoded", 200,
         "action=checkversionresponse&hasupdate=1&versionnum=90000&time=1&versiontxt=9.0+%28beta%29",
         UpdateStateAvailable, 90000, "9.0 (beta)"},
        {"any other hasupdate is an update", 200, "hasupdate=-3&action=checkversionresponse&versionnum=5&time=0",
         UpdateStateAvailable, 5, ""},
        {"keys decoded too", 200, "%61ction=checkversionresponse&hasupdate=0", UpdateStateCurrent, 0, ""},
        {"the last of a repeated key wins", 200, "action=x&action=checkversionresponse&hasupdate=0",
         UpdateStateCurrent, 0, ""},
        {"hasupdate 0 needs no version", 200, "action=checkversionresponse&hasupdate=0&versionnum=abc",
         UpdateStateCurrent, 0, ""},
        {"status 500 with a good body", 500, "action=checkversionresponse&hasupdate=0", UpdateStateFailed, 0, ""},
        {"no connection", 0, "", UpdateStateFailed, 0, ""},
        {"wrong action", 200, "action=checkversion&hasupdate=0", UpdateStateFailed, 0, ""},
        {"action differs in case", 200, "action=CheckVersionResponse&hasupdate=0", UpdateStateFailed, 0, ""},
        {"no action", 200, "hasupdate=0", UpdateStateFailed, 0, ""},
        {"hasupdate missing", 200, "action=checkversionresponse", UpdateStateFailed, 0, ""},
        {"hasupdate empty", 200, "action=checkversionresponse&hasupdate=", UpdateStateFailed, 0, ""},
        {"hasupdate not a number", 200, "action=checkversionresponse&hasupdate=yes", UpdateStateFailed, 0, ""},
        {"hasupdate with a tail", 200, "action=checkversionresponse&hasupdate=1x", UpdateStateFailed, 0, ""},
        {"versionnum not a number", 200, "action=checkversionresponse&hasupdate=1&versionnum=9.0&time=1",
         UpdateStateFailed, 0, ""},
        {"versionnum past int32", 200, "action=checkversionresponse&hasupdate=1&versionnum=2147483648&time=1",
         UpdateStateFailed, 0, ""},
        {"time missing", 200, "action=checkversionresponse&hasupdate=1&versionnum=90000", UpdateStateFailed, 0, ""},
        {"time not a number", 200, "action=checkversionresponse&hasupdate=1&versionnum=90000&time=now",
         UpdateStateFailed, 0, ""},
    };
    for (const Case& c : cases)
    {
        // The body is passed still URL-encoded; decoding is part of what is tested, as
        // "9.0+%28beta%29" has to come out as "9.0 (beta)".
        const TorxUpdateReply reply = EvaluateUpdateReply(c.status, wxString::FromUTF8(c.body));
        EXPECT_EQ(reply.state, c.state) << c.name;
        EXPECT_EQ(reply.versionNumber, c.versionNumber) << c.name;
        EXPECT_EQ(reply.versionText.utf8_string(), c.versionText) << c.name;
    }
}

// Both result flags are checked separately because a rewound clock stores today without starting a
// check.
TEST(AutomaticUpdateCheck, OnceInSevenDaysAndARewoundClockRestartsTheCount)
{
    struct Case
    {
        bool allowed;
        int today;
        int previous;
        bool check;
        bool storeToday;
    };
    // With today at 20000, day 19994 is 6 days back and not due, while 19993 is 7 days back and
    // due. Day 20001 gives -1, so only the day is stored. INT_MIN gives 2147503648, which exceeds
    // an int and would turn negative in 32 bits.
    const Case cases[] = {
        {true, 20000, 19994, false, false}, {true, 20000, 19993, true, true}, {true, 20000, 0, true, true},
        {true, 20000, 20000, false, false}, {true, 20000, 20001, false, true}, {false, 20000, 19993, false, false},
        {false, 20000, 20001, false, false}, {true, 20000, INT_MIN, true, true}, {true, 20000, INT_MAX, false, true},
    };
    for (const Case& c : cases)
    {
        const TorxAutomaticCheck decision = DecideAutomaticCheck(c.allowed, c.today, c.previous);
        // The message leaves out today, which is 20000 in every row; allowed and previous identify
        // the row.
        EXPECT_EQ(decision.check, c.check) << c.allowed << " " << c.previous;
        EXPECT_EQ(decision.storeToday, c.storeToday) << c.allowed << " " << c.previous;
    }
}
} // namespace
