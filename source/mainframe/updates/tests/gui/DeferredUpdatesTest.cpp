// The main window's deferred refreshes: requests of a kind merge until their event runs, a
// routine may ask again for its own or another kind, unknown kinds run nothing, and requests
// made without an application object are dropped.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "TorxDeferredUpdates.h"

#include <wx/app.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
class DeferredUpdatesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Target.Bind(orxEVT_MAINFRAME_UPDATE, [this](wxCommandEvent& event) {
            m_Posted.push_back(event.GetInt());
            EXPECT_EQ(event.GetId(), 0);
            EXPECT_EQ(event.GetEventObject(), &m_Target);
            m_Updates.Dispatch(event);
        });
        for (int kind = 0; kind < UpdateKindCount; ++kind)
            m_Updates.SetRoutine(kind, [this, kind] { ++m_Runs[static_cast<size_t>(kind)]; });
    }

    void TearDown() override { PumpPending(); }

    int TotalRuns() const
    {
        int total = 0;
        for (int runs : m_Runs)
            total += runs;
        return total;
    }

    wxEvtHandler m_Target;
    TorxDeferredUpdates m_Updates{m_Target};
    std::vector<int> m_Posted;
    std::array<int, UpdateKindCount> m_Runs{};
};

TEST_F(DeferredUpdatesTest, TenRequestsBeforeTheLoopRunTheRefreshOnce)
{
    for (int i = 0; i < 10; ++i)
        m_Updates.Request(UpdateKindAll);
    m_Updates.Request(UpdateKindTitle);
    EXPECT_EQ(TotalRuns(), 0);
    PumpPending();
    EXPECT_EQ(m_Posted, (std::vector<int>{UpdateKindAll, UpdateKindTitle}));
    EXPECT_EQ(m_Runs[UpdateKindAll], 1);
    EXPECT_EQ(m_Runs[UpdateKindTitle], 1);
    EXPECT_EQ(TotalRuns(), 2);

    // Dispatched kinds are no longer pending: the next request posts again.
    m_Updates.Request(UpdateKindAll);
    PumpPending();
    EXPECT_EQ(m_Runs[UpdateKindAll], 2);
}

TEST_F(DeferredUpdatesTest, RoutineMayRequestItsOwnAndOtherKinds)
{
    int fullRuns = 0;
    m_Updates.SetRoutine(UpdateKindAll, [&] {
        ++fullRuns;
        m_Updates.Request(UpdateKindLayoutCurrentPage);
        if (fullRuns == 1)
            m_Updates.Request(UpdateKindAll);
    });
    m_Updates.Request(UpdateKindAll);
    PumpPending();
    EXPECT_EQ(fullRuns, 2);
    // Requested by both runs, the second time after the first layout had run.
    EXPECT_EQ(m_Runs[UpdateKindLayoutCurrentPage], 2);
    EXPECT_EQ(m_Posted, (std::vector<int>{UpdateKindAll, UpdateKindLayoutCurrentPage, UpdateKindAll,
                                          UpdateKindLayoutCurrentPage}));
}

// The project's listeners ask from the threads of the jobs that change the project, while the
// window's thread dispatches.
TEST_F(DeferredUpdatesTest, RequestsFromOtherThreadsEachRunTheirKind)
{
    std::atomic<int> finished = 0;
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t)
    {
        askers.emplace_back([this, t, &finished] {
            for (int i = 0; i < 20000; ++i)
                m_Updates.Request((t + i) % UpdateKindCount);
            ++finished;
        });
    }
    PumpUntil([&finished] { return finished == 4; }, "the asking threads");
    for (std::thread& asker : askers)
        asker.join();
    PumpPending();
    for (int kind = 0; kind < UpdateKindCount; ++kind)
    {
        EXPECT_GE(m_Runs[static_cast<size_t>(kind)], 1) << kind;
    }
    // Nothing is left pending: a new request posts and runs.
    m_Posted.clear();
    m_Updates.Request(UpdateKindTitle);
    PumpPending();
    EXPECT_EQ(m_Posted, std::vector<int>{UpdateKindTitle});
}

TEST_F(DeferredUpdatesTest, KindsOutsideTheTableRunNothing)
{
    m_Updates.SetRoutine(UpdateKindCount, [this] { ++m_Runs[UpdateKindAll]; });
    for (int kind : {-1, int(UpdateKindCount), 1000})
    {
        SCOPED_TRACE(kind);
        m_Posted.clear();
        m_Updates.Request(kind);
        m_Updates.Request(kind);
        PumpPending();
        EXPECT_EQ(m_Posted, std::vector<int>{kind});
        EXPECT_EQ(TotalRuns(), 0);
        // The kind left the pending set with its event.
        m_Updates.Request(kind);
        PumpPending();
        EXPECT_EQ(m_Posted.size(), 2u);
    }
}

TEST_F(DeferredUpdatesTest, NoRequestIsKeptWithoutApplicationObject)
{
    wxAppConsole* app = wxApp::GetInstance();
    wxApp::SetInstance(nullptr);
    m_Updates.Request(UpdateKindTitle);
    wxApp::SetInstance(app);
    PumpPending();
    EXPECT_TRUE(m_Posted.empty());
    // Dropped, not left pending: the application's next request is posted.
    m_Updates.Request(UpdateKindTitle);
    PumpPending();
    EXPECT_EQ(m_Runs[UpdateKindTitle], 1);
}
}
