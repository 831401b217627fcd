// Removing the worst control points of a project and editing the selected control points:
// the questions, the undo steps, the structure event and Cancel deleting nothing.
#include "DataUnitCommandSupport.h"
#include "DataUnitRecorders.h"
#include "ProjectTestSupport.h"
#include "RowATestSupport.h"
#include "TvkException.h"
#include "TvkPositionOptimizer.h"

namespace
{
// Exercises the two commands that act on a project's control points: deleting the worst ones and
// changing the selected ones. The fixture builds one data unit whose optimiser is replaced by a
// counter, and its helpers fill the project and reset the undo history. Tests then run a command,
// with a presenter answering the questions where there are some, and check the points, selection,
// events and undo steps. Undo counts start from the single entry that the helpers leave.
class WorstControlPointsTest : public DataUnitFixture
{
protected:
    WorstControlPointsTest()
    {
        TorxDataUnitServices services = Services();
        // The optimise command that follows the deletion finishes at once.
        services.runPositionOptimizer = [this](TvkPositionOptimizer& optimizer, bool) {
            ++optimizerRuns;
            optimizer.m_Error = 0.5;
        };
        unit = std::make_unique<TorxDataUnit>(false, services);
    }

    TorxProject& Project() { return unit->GetProject(); }

    // The rowA shots where they truly are, with their true control points, some of them
    // moved; the indices of the moved points.
    std::set<std::int32_t> MakeRowAWithMovedPoints()
    {
        using namespace rowa;
        const std::vector<Shot> shots = ReadTruth();
        TorxProject& project = Project();
        AddShots(project, shots, kRowA);
        // Image i must belong to shot i, so this relies on the project being empty before the
        // shots were added.
        for (std::size_t i = 0; i < shots.size(); ++i)
            project.images[i]->yaw = shots[i].yaw;
        AddTruePoints(project, shots);
        unit->GetUndoHandler().Clear(true);
        // The points are moved after the history is cleared, and the tests still count one
        // starting entry, so this preparation must not add an undo step.
        return MoveSomePoints(project);
    }

    // n control points between two images, the history of one entry.
    void MakePoints(int n)
    {
        TorxProject& project = Project();
        AddImages(project, 2);
        for (int k = 0; k < n; ++k)
        {
            TorxControlPoint point;
            point.image2 = 1;
            // A different x1 tells the points apart.
            point.x1 = k;
            // A known distance, which lets a test see that a change of type resets it.
            point.distance = 3.5;
            project.AddControlPoint(&point);
        }
        unit->GetUndoHandler().Clear(true);
    }

    std::unique_ptr<TorxDataUnit> unit;
    int optimizerRuns = 0;
};

TEST_F(WorstControlPointsTest, TheWorstPointsGoAfterTheQuestionAndTheProjectIsOptimised)
{
    struct Case
    {
        const char* name;
        int answer;
        bool acceptResults;
        // Steps expected on top of the starting entry, oldest first.
        std::vector<std::string> undoLabels;
    };
    const Case cases[] = {
        {"OK, result accepted", wxID_OK, true, {"移除最差的控制点", "优化器"}},
        {"OK, result rejected: the deletion stays", wxID_OK, false, {"移除最差的控制点"}},
        {"Cancel deletes nothing", wxID_CANCEL, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The unit is shared by the cases, so the points and images of the previous one have to
        // go.
        unit->GetProject().ClearImagesAndControlPoints();
        const std::set<std::int32_t> moved = MakeRowAWithMovedPoints();
        const std::size_t count = Project().controlPoints.size();
        // Deleting points shifts the indices after them, so a selection made before must be
        // emptied; after Cancel it must survive.
        unit->GetControlPointSelection().selectedControlPoints = {0};
        CommandPresenter presenter(std::deque<CommandPresenter::Answer>{{c.answer}});
        presenter.acceptResults = c.acceptResults;
        optimizerRuns = 0;

        // Cancel leaves the command as a TvkAbort exception, not as a normal return.
        if (c.answer == wxID_OK)
            unit->RemoveWorstControlPoints(nullptr);
        else
            EXPECT_THROW(unit->RemoveWorstControlPoints(nullptr), TvkAbort);

        ASSERT_FALSE(presenter.asked.empty());
        int removed = 0, total = 0;
        // The number to be removed is not fixed by the test, so it is read from the question.
        // sscanf reports 2 once both numbers are converted, even if the text after them differs,
        // hence the full comparison that follows.
        ASSERT_EQ(std::sscanf(presenter.asked[0].c_str(), "最差的 %d 个控制点(总共 %d 个控制点)将被删除。", &removed, &total), 2)
            << presenter.asked[0];
        EXPECT_EQ(presenter.asked[0],
                  wxString::Format(U("最差的 %d 个控制点(总共 %d 个控制点)将被删除。你是否继续并优化方案?"), removed,
                                   int(count))
                      .utf8_string());
        // The command may take more points than the moved ones, but not fewer.
        EXPECT_GE(removed, static_cast<int>(moved.size()));
        EXPECT_EQ(total, static_cast<int>(count));
        const bool deleted = c.answer == wxID_OK;
        EXPECT_EQ(Project().controlPoints.size(), deleted ? count - removed : count);
        EXPECT_EQ(unit->GetControlPointSelection().selectedControlPoints.empty(), deleted);
        // A rejected result still means one optimiser run; it merely leaves no undo step.
        EXPECT_EQ(optimizerRuns, deleted ? 1 : 0);
        TbqUndoHandler& undo = unit->GetUndoHandler();
        EXPECT_EQ(undo.GetEntryCount(), 1 + static_cast<int>(c.undoLabels.size()));
        EXPECT_EQ(LastUndoLabel(undo), c.undoLabels.empty() ? "" : c.undoLabels.back());
        if (c.undoLabels.size() == 2)
        {
            // Undoing once takes back the optimisation alone, which shows that the deletion is a
            // step of its own.
            undo.Undo();
            EXPECT_EQ(LastUndoLabel(undo), c.undoLabels.front());
        }
    }
}

TEST_F(WorstControlPointsTest, NothingToRemoveIsToldOrRefused)
{
    CommandPresenter presenter;
    // With no control points the command throws before it asks anything.
    EXPECT_EQ(ThrownMessage([&] { unit->RemoveWorstControlPoints(nullptr); }), U("该方案不包含任何控制点"));
    EXPECT_TRUE(presenter.asked.empty());

    // 20 points of equal error: fewer than the pruner keeps, none stands out.
    MakePoints(20);
    // One answer suffices, for the message that nothing was deleted.
    presenter.answers = {{wxID_OK}};
    unit->RemoveWorstControlPoints(nullptr);
    ASSERT_EQ(presenter.asked.size(), 1u);
    EXPECT_EQ(presenter.asked[0], "没有控制点被删除。因为方案的控制点已经太少了，又或者没有发现控制点统计错误。");
    EXPECT_EQ(Project().controlPoints.size(), 20u);
    EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 1);
    EXPECT_EQ(optimizerRuns, 0);
}

// The structure events of the project, as "event a".
struct EventRecorder
{
    // Static with a void pointer, so it can be registered as a plain callback together with its
    // recorder. The last argument is not recorded.
    static void Record(void* recorder, int event, int a, int)
    {
        static_cast<EventRecorder*>(recorder)->events.push_back(std::to_string(event) + " " + std::to_string(a));
    }
    std::vector<std::string> events;
};

TEST_F(WorstControlPointsTest, SelectedPointsChangeTypeAndFlagsWithOneUndoStep)
{
    struct Case
    {
        const char* name;
        std::set<int> selected;
        // -1 leaves the type as it is.
        int type;
        // A value counts only when the set flag before it is true.
        bool setActive, active, setMorph, morph;
        std::vector<std::string> events;
        const char* label;
        // Type, distance, active and morph of points 0 to 2 afterwards.
        std::vector<std::tuple<int, double, bool, bool>> points;
    };
    const std::tuple<int, double, bool, bool> untouched{0, 3.5, true, false};
    // One call changes one kind of property: the type goes first, then active, then morph. The
    // optimise row also asks for morph, yet morph stays false. A new type sets the distance from
    // 3.5 to -1. The event carries the point's index when one point changes, as in "7 1", and -1
    // for two.
    const Case cases[] = {
        {"type of one point", {1}, 2, false, false, false, false, {"7 1"}, "改变控制点类型",
         {untouched, {2, -1.0, true, false}, untouched}},
        {"type of two points", {0, 2}, 1, true, false, true, true, {"7 -1"}, "改变控制点类型",
         {{1, -1.0, true, false}, untouched, {1, -1.0, true, false}}},
        {"optimise flag", {0, 1}, -1, true, false, true, true, {"7 -1"}, "设置控制点优化",
         {{0, 3.5, false, false}, {0, 3.5, false, false}, untouched}},
        {"morph flag", {2}, -1, false, false, true, true, {"7 2"}, "设置控制点变体",
         {untouched, untouched, {0, 3.5, true, true}}},
        {"a flag already set changes nothing", {2}, -1, true, true, false, false, {}, "",
         {untouched, untouched, untouched}},
        {"nothing asked changes nothing", {0}, -1, false, false, false, false, {}, "",
         {untouched, untouched, untouched}},
        {"an empty selection changes nothing", {}, 3, false, false, false, false, {}, "",
         {untouched, untouched, untouched}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unit->GetProject().ClearImagesAndControlPoints();
        MakePoints(3);
        // Set beforehand so that a real change can be seen clearing it, and a call without effect
        // leaving it.
        Project().hasBeenOptimized = true;
        unit->GetControlPointSelection().selectedControlPoints = c.selected;
        EventRecorder recorder;
        // Added after the points are made, so that their own events are not recorded.
        Project().AddStructureListener(&recorder, &EventRecorder::Record);

        unit->SetSelectedControlPointsProperty(c.type, c.setActive, c.active, c.setMorph, c.morph);

        // The project outlives this recorder, so the listener must be removed before the recorder
        // goes out of scope.
        Project().RemoveStructureListener(&recorder, &EventRecorder::Record);
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(Project().hasBeenOptimized, c.events.empty());
        EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), c.label);
        // An empty label stands for no undo step, so the history keeps its one entry.
        EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), *c.label ? 2 : 1);
        for (std::size_t k = 0; k < c.points.size(); ++k)
        {
            const TorxControlPoint& point = *Project().controlPoints[k];
            EXPECT_EQ(std::make_tuple(point.type, point.distance, point.active, point.morph), c.points[k]) << k;
        }
    }
}

TEST_F(WorstControlPointsTest, OnlyASingleSelectedPointIsReported)
{
    MakePoints(3);
    for (const auto& [selected, expected] :
         std::vector<std::pair<std::set<int>, int>>{{{}, -1}, {{2}, 2}, {{0, 1}, -1}})
    {
        unit->GetControlPointSelection().selectedControlPoints = selected;
        // -1 stands for none as well as for several.
        EXPECT_EQ(unit->GetSingleSelectedControlPoint(), expected);
    }
}

TEST_F(WorstControlPointsTest, AStaleSelectionChangesNothing)
{
    MakePoints(3);
    // Of three points, index 1 exists and 5 does not. The valid point must stay unchanged too, so
    // the whole selection has to be checked before the first change.
    unit->GetControlPointSelection().selectedControlPoints = {1, 5};
    const std::string before = ProjectText(Project());
    EXPECT_THROW(unit->SetSelectedControlPointsProperty(2, false, false, false, false), TvkException);
    EXPECT_EQ(ProjectText(Project()), before);
    EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 1);
}
}
