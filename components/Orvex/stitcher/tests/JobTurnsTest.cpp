// The order of merges level by level: a job may merge into a level once every job before it
// passed that level or ended, whatever those jobs did on other levels.
#include "TbqJobTurns.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
struct TurnCase
{
    const char* name;
    std::function<void(TbqJobTurns&)> before;
    int job;
    int level;
    bool expected;
};

class JobTurnsCase : public testing::TestWithParam<TurnCase>
{
};

TEST_P(JobTurnsCase, GivesTheTurnOnlyAfterEveryEarlierJob)
{
    const TurnCase& c = GetParam();
    TbqJobTurns turns;
    c.before(turns);
    EXPECT_EQ(turns.HasTurn(c.job, c.level), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, JobTurnsCase,
    testing::Values(TurnCase{"FirstJobAlwaysHasIt", [](TbqJobTurns&) {}, 0, 3, true},
                    TurnCase{"SecondWaitsForTheFirst", [](TbqJobTurns&) {}, 1, 0, false},
                    TurnCase{"PassedLevelOpensIt", [](TbqJobTurns& t) { t.Pass(0, 0); }, 1, 0, true},
                    TurnCase{"OtherLevelStaysClosed", [](TbqJobTurns& t) { t.Pass(0, 0); }, 1, 1, false},
                    TurnCase{"PassOutOfTurnIsIgnored", [](TbqJobTurns& t) { t.Pass(1, 0); }, 2, 0, false},
                    TurnCase{"ThirdWaitsForTheSecond", [](TbqJobTurns& t) { t.Pass(0, 0); }, 2, 0, false},
                    TurnCase{"PassesInOrderReachTheThird",
                             [](TbqJobTurns& t) {
                                 t.Pass(0, 2);
                                 t.Pass(1, 2);
                             },
                             2, 2, true},
                    TurnCase{"EndedJobOpensEveryLevel", [](TbqJobTurns& t) { t.End(0); }, 1, 5, true},
                    TurnCase{"EndedJobAfterAPassedOne",
                             [](TbqJobTurns& t) {
                                 t.Pass(0, 1);
                                 t.End(1);
                             },
                             2, 1, true},
                    TurnCase{"LaterEndDoesNotSkipAnEarlierJob", [](TbqJobTurns& t) { t.End(1); }, 2, 0, false},
                    TurnCase{"AbandonedOrderWaitsForNobody", [](TbqJobTurns& t) { t.Abandon(); }, 4, 0, true}),
    [](const testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

// A job's turn object frees the order when it ends, and gives it up for all when it is
// destroyed without ending, as a failing job's is.
TEST(JobTurns, TurnObjectEndsOrAbandons)
{
    TbqJobTurns ended;
    {
        TbqJobTurn turn(ended, 0, nullptr);
        turn.Take(0);
        turn.Pass(0);
        EXPECT_TRUE(ended.HasTurn(1, 0));
        EXPECT_FALSE(ended.HasTurn(1, 1));
        turn.End();
    }
    EXPECT_TRUE(ended.HasTurn(1, 1));
    EXPECT_FALSE(ended.HasTurn(2, 1));

    TbqJobTurns failed;
    {
        TbqJobTurn turn(failed, 0, nullptr);
    }
    EXPECT_TRUE(failed.HasTurn(3, 2));
}
}
