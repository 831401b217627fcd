// Structure events of a project: who hears them, suspension, and the alignment they invalidate.
#include "RecordTestSupport.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

namespace
{
// One delivered notification as the log keeps it. The listener's name comes first and the three
// ints follow in callback order, because OnEvent and the expected lists fill it by position.
// Comparing two logs therefore checks the number and the order of the calls as well as their
// arguments.
struct Event
{
    std::string listener;
    int event, a, b;
    bool operator==(const Event&) const = default;
};

// gtest picks this up when a comparison fails, so an event prints as first(4,2,17).
std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << e.listener << "(" << e.event << "," << e.a << "," << e.b << ")";
}

// A named listener writing into a shared log.
struct Listener
{
    std::string name;
    // Borrowed: the vector belongs to the fixture and has to outlive the listener.
    std::vector<Event>* log;
    // Static, so that it fits a plain function pointer. The cast is unchecked: self must be the
    // address of a Listener, as it is wherever this function is registered.
    static void OnEvent(void* self, int event, int a, int b)
    {
        auto* listener = static_cast<Listener*>(self);
        listener->log->push_back({listener->name, event, a, b});
    }
};

class StructureEvents : public testing::Test
{
protected:
    // Both listeners write here, which makes their order relative to each other visible. gtest
    // builds a new fixture for each test, so the log starts empty.
    std::vector<Event> log;
    Listener first{"first", &log};
    Listener second{"second", &log};
};

TEST_F(StructureEvents, ReachListenersInRegistrationOrder)
{
    TorxProject p(false);
    p.AddStructureListener(&first, &Listener::OnEvent);
    p.AddStructureListener(&second, &Listener::OnEvent);
    p.NotifyStructureChanged(4, 2, 17);
    EXPECT_EQ(log, (std::vector<Event>{{"first", 4, 2, 17}, {"second", 4, 2, 17}}));
}

// Registrations are not merged: the calls come as first, second, first. Removal goes by the pair
// of object and function and takes every match, leaving second alone.
TEST_F(StructureEvents, APairRegisteredTwiceHearsTwiceAndOneRemoveTakesBoth)
{
    TorxProject p(false);
    p.AddStructureListener(&first, &Listener::OnEvent);
    p.AddStructureListener(&second, &Listener::OnEvent);
    p.AddStructureListener(&first, &Listener::OnEvent);
    p.NotifyStructureChanged(1, 0, 0);
    EXPECT_EQ(log, (std::vector<Event>{{"first", 1, 0, 0}, {"second", 1, 0, 0}, {"first", 1, 0, 0}}));
    log.clear();
    p.RemoveStructureListener(&first, &Listener::OnEvent);
    p.NotifyStructureChanged(1, 0, 0);
    EXPECT_EQ(log, (std::vector<Event>{{"second", 1, 0, 0}}));
}

// The inner resume only undoes the inner suspend, so nothing is heard yet. The outer one replaces
// the three held events, arguments included, with a single (0,0,0).
TEST_F(StructureEvents, NestedSuspensionGivesOneEventZeroAtTheOutermostResume)
{
    TorxProject p(false);
    p.AddStructureListener(&first, &Listener::OnEvent);
    p.SuspendStructureNotifications();
    p.SuspendStructureNotifications();
    p.NotifyStructureChanged(1, 0, 0);
    p.NotifyStructureChanged(6, 3, 0);
    p.NotifyStructureChanged(3, 1, 0);
    p.ResumeStructureNotifications();
    EXPECT_TRUE(log.empty());
    p.ResumeStructureNotifications();
    EXPECT_EQ(log, (std::vector<Event>{{"first", 0, 0, 0}}));
}

// The count must still be 0 after the throw. The event sent afterwards shows that the failed
// resume has not upset delivery.
TEST_F(StructureEvents, AResumeWithoutASuspendThrowsAndLosesNoLaterEvent)
{
    TorxProject p(false);
    p.AddStructureListener(&first, &Listener::OnEvent);
    EXPECT_EQ(ThrownMessage([&] { p.ResumeStructureNotifications(); }), U("内部错误!"));
    EXPECT_EQ(p.structureSuspendCount, 0);
    EXPECT_TRUE(log.empty());
    p.NotifyStructureChanged(5, -1, 0);
    EXPECT_EQ(log, (std::vector<Event>{{"first", 5, -1, 0}}));
}

struct AlignmentCase
{
    int event;
    bool clears;
};

class StructureEventAlignment : public testing::TestWithParam<AlignmentCase>
{
};

// Sent directly, also while suspended: only the live project loses its alignment, and only
// for the events that change control points or remove images.
TEST_P(StructureEventAlignment, OfTheLiveProjectOnly)
{
    for (bool suspended : {false, true})
    {
        TorxProject live(true);
        TorxProject copy(false);
        for (TorxProject* p : {&live, &copy})
        {
            if (suspended)
                p->SuspendStructureNotifications();
            // A new spy for each project, created after the suspension, so it holds only the keys
            // sent by the notification below.
            KeySpy spy(*p);
            p->NotifyStructureChanged(GetParam().event, 0, 0);
            // Event 3 clears the live project and gives one key, while the copy keeps its flag and
            // gives none. Nothing here sets hasBeenOptimized, so the test relies on a new project
            // starting with it true.
            const bool cleared = p == &live && GetParam().clears;
            EXPECT_EQ(p->hasBeenOptimized, !cleared) << suspended;
            EXPECT_EQ(spy.keys.size(), cleared ? 1u : 0u);
        }
    }
}

// Event 0, the one sent when a suspension ends, clears nothing. Events 3 and 5 to 8 must therefore
// act when they are sent, even while suspended. The event number is the test name, so each may
// appear once.
INSTANTIATE_TEST_SUITE_P(Events, StructureEventAlignment,
                         testing::Values(AlignmentCase{0, false}, AlignmentCase{1, false}, AlignmentCase{2, false},
                                         AlignmentCase{3, true}, AlignmentCase{4, false}, AlignmentCase{5, true},
                                         AlignmentCase{6, true}, AlignmentCase{7, true}, AlignmentCase{8, true}),
                         [](const auto& info) { return std::to_string(info.param.event); });

// Removes itself and registers another listener while it is called; the listeners present
// when the event started are the ones that hear it.
struct SelfRemover
{
    TorxProject* project;
    Listener* added;
    int calls = 0;
    static void OnEvent(void* self, int, int, int)
    {
        auto* remover = static_cast<SelfRemover*>(self);
        ++remover->calls;
        remover->project->RemoveStructureListener(remover, &SelfRemover::OnEvent);
        remover->project->AddStructureListener(remover->added, &Listener::OnEvent);
    }
};

// The first event starts with remover and first; remover swaps itself for second, yet first is
// still called and second has to wait. The next event finds first and second, and remover's count
// stays at 1.
TEST_F(StructureEvents, ListenersChangingTheListDuringAnEvent)
{
    TorxProject p(false);
    SelfRemover remover{&p, &second};
    p.AddStructureListener(&remover, &SelfRemover::OnEvent);
    p.AddStructureListener(&first, &Listener::OnEvent);
    p.NotifyStructureChanged(7, 2, 0);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(log, (std::vector<Event>{{"first", 7, 2, 0}}));
    log.clear();
    p.NotifyStructureChanged(7, -1, 0);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(log, (std::vector<Event>{{"first", 7, -1, 0}, {"second", 7, -1, 0}}));
}

TEST_F(StructureEvents, AThrowingListenerPassesItsExceptionToTheSender)
{
    TorxProject p(false);
    // The null object is harmless because the lambda ignores it. Having no captures, the lambda
    // converts to the function pointer that is wanted.
    p.AddStructureListener(nullptr, [](void*, int, int, int) { throw TvkException("stop"); });
    p.AddStructureListener(&first, &Listener::OnEvent);
    EXPECT_EQ(ThrownMessage([&] { p.NotifyStructureChanged(1, 0, 0); }), "stop");
    // The exception ends the round, so first, registered after the thrower, is not reached.
    EXPECT_TRUE(log.empty());
}
}
