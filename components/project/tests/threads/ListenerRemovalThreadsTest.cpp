// Listeners that a worker calls while the window's thread removes them: once the removal
// returns, no call of the removed listener runs or starts, for field and structure listeners.
#include "TorxProject.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// How often a wait looks before it gives up: seconds, far beyond what the exchanges need.
constexpr long kLooks = 10000000;

// Whether the thread sleeps in the kernel (state 'S' in /proc), as one waiting for a lock does.
bool IsSleeping(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

// What the worker's calls and the removal tell each other. The gate is the first listener:
// once armed, it holds the worker inside a notification whose calls include the probe (the
// second listener) until the removal of the probe returned or the removing thread sleeps in it.
struct Race
{
    pid_t remover = 0;
    std::atomic<bool> armed{false};
    std::atomic<bool> held{false};
    std::atomic<bool> left{false};
    std::atomic<bool> removing{false};
    std::atomic<bool> removed{false};
    std::atomic<bool> stop{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> unreleased{0};

    void Gate()
    {
        if (!armed.exchange(false))
            return;
        held = true;
        long i = 0;
        // Each look reads /proc: fewer of them.
        while (!removed && !(removing && IsSleeping(remover)) && ++i < kLooks / 10)
            std::this_thread::yield();
        if (i == kLooks / 10)
            ++unreleased;
        left = true;
    }

    void Probe()
    {
        if (removed)
            ++lateCalls;
    }
};

void GateField(void* race, const void*)
{
    static_cast<Race*>(race)->Gate();
}
void ProbeField(void* race, const void*)
{
    static_cast<Race*>(race)->Probe();
}
void GateStructure(void* race, int, int, int)
{
    static_cast<Race*>(race)->Gate();
}
void ProbeStructure(void* race, int, int, int)
{
    static_cast<Race*>(race)->Probe();
}

// One kind of listener: how the gate and the probe are registered and removed, a change of a
// working copy that calls them, and a notification that calls them without taking the lock.
struct ListenerKind
{
    const char* name;
    void (*add)(TorxProject& project, Race& race, bool probe);
    void (*remove)(TorxProject& project, Race& race, bool probe);
    void (*change)(TorxProject& project, int round);
    void (*notify)(TorxProject& project);
};

const ListenerKind kKinds[] = {
    {"Field",
     [](TorxProject& p, Race& race, bool probe) { p.AddListener(nullptr, probe ? ProbeField : GateField, &race); },
     [](TorxProject& p, Race& race, bool probe) { p.RemoveListener(nullptr, probe ? ProbeField : GateField, &race); },
     [](TorxProject& p, int round) { p.SetDouble(&p.lens.hfov, 40.0 + round % 7); },
     [](TorxProject& p) { p.NotifyChanged(&p.lens.hfov); }},
    {"Structure",
     [](TorxProject& p, Race& race, bool probe) {
         p.AddStructureListener(&race, probe ? ProbeStructure : GateStructure);
     },
     [](TorxProject& p, Race& race, bool probe) {
         p.RemoveStructureListener(&race, probe ? ProbeStructure : GateStructure);
     },
     [](TorxProject& p, int) { p.NotifyStructureChanged(4, -1, -1); },
     [](TorxProject& p) { p.NotifyStructureChanged(4, -1, -1); }},
};

void PrintTo(const ListenerKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class ListenerRemoval : public testing::TestWithParam<ListenerKind>
{
};

TEST_P(ListenerRemoval, NoCallRunsOrStartsOnceTheRemovalReturned)
{
    const ListenerKind& kind = GetParam();
    constexpr int kRounds = 40;
    TorxProject project(false);
    Race race;
    race.remover = static_cast<pid_t>(syscall(SYS_gettid));
    std::jthread worker([&] {
        for (long round = 0; round < 100 * kLooks && !race.stop; ++round)
            kind.change(project, static_cast<int>(round % 1000));
    });
    // Also when an assertion below ends the test early, before the worker is joined.
    struct StopAtExit
    {
        std::atomic<bool>& stop;
        ~StopAtExit() { stop = true; }
    } stopAtExit{race.stop};
    for (int round = 0; round < kRounds; ++round)
    {
        race.held = false;
        race.left = false;
        race.removing = false;
        race.removed = false;
        kind.add(project, race, false);
        kind.add(project, race, true);
        race.armed = true;
        for (long i = 0; i < kLooks && !race.held; ++i)
            std::this_thread::yield();
        ASSERT_TRUE(race.held) << "the worker never reached the gate";
        race.removing = true;
        kind.remove(project, race, true);
        race.removed = true;
        for (long i = 0; i < kLooks && !race.left; ++i)
            std::this_thread::yield();
        ASSERT_TRUE(race.left) << "the worker never left the gate";
        kind.remove(project, race, false);
    }
    race.stop = true;
    worker.join();
    EXPECT_EQ(race.lateCalls, 0) << "calls of a removed listener after its removal returned";
    EXPECT_EQ(race.unreleased, 0);
}

// A worker is inside a call of the listener while the window's thread, holding the project's
// lock, removes it: waiting for that call could last for ever, since the call may need the
// lock. The removal is refused with an assertion failure and the listener stays; with the lock
// let go, the removal waits for the call as usual.
TEST_P(ListenerRemoval, ARemovalThatWouldWaitUnderTheProjectsLockIsRefused)
{
    const ListenerKind& kind = GetParam();
    TorxProject project(false);
    Race race;
    race.remover = static_cast<pid_t>(syscall(SYS_gettid));
    kind.add(project, race, false);
    race.armed = true;
    std::jthread worker([&] { kind.notify(project); });
    for (long i = 0; i < kLooks && !race.held; ++i)
        std::this_thread::yield();
    ASSERT_TRUE(race.held) << "the worker never reached the gate";
    {
        TbqUpdateLocker lock(&project);
        try
        {
            kind.remove(project, race, false);
            ADD_FAILURE() << "removed while the lock was held";
        }
        catch (const TvkException& failure)
        {
            EXPECT_NE(failure.GetMessage().Find("!lockHeld"), wxNOT_FOUND) << failure.GetMessage();
        }
    }
    // A removal under the lock with no call under way elsewhere goes through at once.
    kind.add(project, race, true);
    {
        TbqUpdateLocker lock(&project);
        kind.remove(project, race, true);
    }
    race.removing = true;
    kind.remove(project, race, false);
    race.removed = true;
    worker.join();
    EXPECT_TRUE(race.left);
    EXPECT_EQ(race.unreleased, 0) << "the call ended before the removal that waited for it";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListenerRemoval, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
