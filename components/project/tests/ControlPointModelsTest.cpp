// The control-point list model (filters, orientation, ordinals, moves) and the table model
// (sort orders, re-sorting after a move).
#include "ProjectTestSupport.h"
#include "TorxControlPointTableModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Checks the control-point list model and the table model sorted on top of it against small
// projects whose points are written out by hand. Changes go in through the project or the list,
// and the tests then compare the rows, the stored points and the logged events. A model's events
// are logged as a code and two numbers: 0 after a rebuild, 1 and 2 around a move. The expected
// rows depend on the order in which the fixtures add their points, so a new point belongs at the
// end.
struct ModelEvent
{
    int event, a, b;
    bool operator==(const ModelEvent&) const = default;
};

// Lets the test framework print a failed comparison of event logs readably; it is found by
// argument lookup, so it must stay in ModelEvent's namespace.
std::ostream& operator<<(std::ostream& out, const ModelEvent& e)
{
    return out << "(" << e.event << "," << e.a << "," << e.b << ")";
}

using ModelEvents = std::vector<ModelEvent>;

// The listener's context pointer is the log itself, so it must be registered with a ModelEvents
// that outlives the registration. The same pointer and function together identify the listener
// when it is removed.
void RecordModelEvent(void* log, int event, int a, int b)
{
    static_cast<ModelEvents*>(log)->push_back({event, a, b});
}

// Gives the project's point indices in row order, so a comparison checks both which points are
// listed and their order.
std::vector<int> ListedPoints(const TorxControlPointListModel& model)
{
    std::vector<int> points;
    for (int row = 0; row < model.GetRowCount(); ++row)
        points.push_back(model.GetControlPointIndex(row));
    return points;
}

// Images 0 to 5 and points of every kind.
class ListModelTest : public testing::Test
{
protected:
    ListModelTest()
    {
        AddImages(project, 6);
        // The trailing numbers are the point indices the tests expect. Points 0, 3 and 5 share the
        // pair of images 0 and 1, with 3 stored the other way round, which the ordinal test relies
        // on.
        AddPoint(project, MakePoint(0, 1, 1, 1, 2, 2, 0));  // 0
        AddPoint(project, MakePoint(5, 3, 50, 51, 30, 31)); // 1
        AddPoint(project, MakePoint(3, 4, 0, 0, 0, 0, 1));  // 2 vertical line
        AddPoint(project, MakePoint(1, 0, 0, 0, 0, 0, 2));  // 3 horizontal line
        AddPoint(project, MakePoint(3, 2, 0, 0, 0, 0, 3));  // 4 line group 3
        AddPoint(project, MakePoint(0, 1, 0, 0, 0, 0, 7));  // 5 line group 7
    }

    TorxProject project{false};
};

TEST_F(ListModelTest, ListsNothingUntilAskedAndEveryPointOrientedLowFirst)
{
    TorxControlPointListModel model(&project);
    EXPECT_EQ(model.GetRowCount(), 0);
    // Type -2 lists nothing while -1 lists every type, so the two must not be confused.
    model.SetFilter(-1, -1, -2);
    EXPECT_EQ(model.GetRowCount(), 0);
    model.SetFilter(-1, -1, -1);
    EXPECT_EQ(ListedPoints(model), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (int row = 0; row < model.GetRowCount(); ++row)
    {
        // Row and point index coincide here only because the filter lets every point through.
        const TorxControlPoint& point = *project.controlPoints[row];
        EXPECT_EQ(model.IsRowSwapped(row), point.image2 < point.image1) << row;
        EXPECT_LE(model.GetRowRecord(row).image1, model.GetRowRecord(row).image2) << row;
        EXPECT_EQ(model.GetRowOfControlPoint(row), row);
    }
    EXPECT_EQ(model.GetImagesWithPoints(), (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ListModelTest, ShowsThePointsOfOneImageFromItsSide)
{
    TorxControlPointListModel model(&project);
    model.SetFilter(3, -1, -1);
    EXPECT_EQ(ListedPoints(model), (std::vector<int>{1, 2, 4}));
    // Point 1 is stored from image 5 to image 3, so its ends, coordinates included, must appear
    // exchanged.
    const TorxControlPoint& shown = model.GetRowRecord(0);
    EXPECT_EQ(std::tie(shown.image1, shown.x1, shown.y1, shown.image2, shown.x2, shown.y2),
              std::make_tuple(3, 30, 31, 5, 50, 51));
    EXPECT_EQ(model.GetPartnerImages(), (std::set<int>{2, 4, 5}));
    model.SetFilter(3, 5, -1);
    EXPECT_EQ(ListedPoints(model), (std::vector<int>{1}));
    EXPECT_EQ(model.GetRowOfControlPoint(2), -1);
    // The partners are those of image 3 over all its points, so narrowing the second image to 5
    // does not shrink the set.
    EXPECT_EQ(model.GetPartnerImages(), (std::set<int>{2, 4, 5}));
}

struct TypeFilterCase
{
    const char* name;
    int type;
    std::vector<int> listed;
};

class ListModelTypes : public ListModelTest, public testing::WithParamInterface<TypeFilterCase>
{
};

TEST_P(ListModelTypes, ListTheKindsAsked)
{
    TorxControlPointListModel model(&project);
    model.SetFilter(-1, -1, GetParam().type);
    EXPECT_EQ(ListedPoints(model), GetParam().listed);
}

// Type 3 takes in every line group, so it lists points of types 3 and 7, and type 4 takes in all
// lines, types 1 and up. Values beyond the known ones fall to the nearest extreme: -3 lists
// nothing and 9 lists everything.
INSTANTIATE_TEST_SUITE_P(Filters, ListModelTypes,
                         testing::Values(TypeFilterCase{"nothing", -2, {}},
                                         TypeFilterCase{"below_nothing", -3, {}},
                                         TypeFilterCase{"every", -1, {0, 1, 2, 3, 4, 5}},
                                         TypeFilterCase{"normal", 0, {0, 1}}, TypeFilterCase{"vertical", 1, {2}},
                                         TypeFilterCase{"horizontal", 2, {3}}, TypeFilterCase{"groups", 3, {4, 5}},
                                         TypeFilterCase{"lines", 4, {2, 3, 4, 5}},
                                         TypeFilterCase{"above", 9, {0, 1, 2, 3, 4, 5}}),
                         CaseName());

TEST_F(ListModelTest, OrdinalsCountEveryPointOfThePairWhetherListedOrNot)
{
    TorxControlPointListModel model(&project);
    model.SetFilter(-1, -1, 2);
    ASSERT_EQ(ListedPoints(model), (std::vector<int>{3}));
    // Point 3 is the only row, yet its ordinal is 1 because the hidden point 0 precedes it in the
    // pair of images 0 and 1. Point 5 below gets 2 for the same reason.
    EXPECT_EQ(model.GetPairOrdinal(0), 1);
    model.SetFilter(-1, -1, 3);
    ASSERT_EQ(ListedPoints(model), (std::vector<int>{4, 5}));
    EXPECT_EQ(model.GetPairOrdinal(0), 0);
    EXPECT_EQ(model.GetPairOrdinal(1), 2);
}

TEST_F(ListModelTest, FollowsTheProjectsStructureEvents)
{
    TorxControlPointListModel model(&project);
    model.SetFilter(-1, -1, 0);
    ModelEvents events;
    model.AddListener(&events, &RecordModelEvent);
    AddPoint(project, MakePoint(2, 4));
    EXPECT_EQ(ListedPoints(model), (std::vector<int>{0, 1, 6}));
    project.RemoveControlPoint(0);
    // Removing point 0 moves all later indices down by one: the listed points 1 and 6 become 0 and
    // 5.
    EXPECT_EQ(ListedPoints(model), (std::vector<int>{0, 5}));
    project.AppendImage();
    // Adding and removing a point each cause one rebuild event; appending an image causes none, as
    // no listed point changes.
    EXPECT_EQ(events, (ModelEvents{{0, -1, -1}, {0, -1, -1}}));
    model.RemoveListener(&events, &RecordModelEvent);
    project.RemoveControlPoint(0);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ListModelTest, MovingAnEndOfASwappedRowMovesTheOtherStoredEnd)
{
    TorxControlPointListModel model(&project);
    model.SetFilter(3, -1, 0);
    project.controlPoints[1]->distance = 4.5;
    // The distance was written straight into the project, which tells no one, so the list must be
    // rebuilt by hand. The listeners are added afterwards to keep this rebuild out of the logs.
    model.Rebuild();
    ModelEvents events;
    model.AddListener(&events, &RecordModelEvent);
    EventRecorder recorder(project);
    // End 1 as shown is image 5, which is stored as the first end, so x1 and y1 must change. The
    // move also resets the distance, as the old one no longer fits the position.
    model.SetControlPointPosition(0, 1, 500, 600);
    const TorxControlPoint& stored = *project.controlPoints[1];
    EXPECT_EQ(std::tie(stored.x1, stored.y1, stored.x2, stored.y2), std::make_tuple(500, 600, 30, 31));
    EXPECT_EQ(stored.distance, -1.0);
    // The project reports point 1 and its stored end 0, while the list reports row 0 and its shown
    // end 1.
    EXPECT_EQ(recorder.events, (StructureEvents{{8, 1, 0}}));
    EXPECT_EQ(events, (ModelEvents{{1, 0, 1}, {2, 0, 1}}));
    const TorxControlPoint& shown = model.GetRowRecord(0);
    EXPECT_EQ(std::tie(shown.x2, shown.y2, shown.distance), std::make_tuple(500, 600, -1.0));
}

TEST_F(ListModelTest, RefusesRowsAndPointsOutsideItsLists)
{
    TorxControlPointListModel model(&project);
    model.SetFilter(-1, -1, 0);
    // The filter leaves two rows, so 2 is the first row past the end.
    for (int row : {-1, 2})
    {
        EXPECT_THROW(model.GetControlPointIndex(row), TvkException) << row;
        EXPECT_THROW(model.GetRowRecord(row), TvkException) << row;
        EXPECT_THROW(model.SetControlPointPosition(row, 0, 1, 1), TvkException) << row;
    }
    EXPECT_THROW(model.SetControlPointPosition(0, 2, 1, 1), TvkException);
    EXPECT_THROW(model.GetRowOfControlPoint(-1), TvkException);
    // An index past the last point counts as not listed and gives -1, whereas a negative one
    // throws.
    EXPECT_EQ(model.GetRowOfControlPoint(99), -1);
}

TEST_F(ListModelTest, RebuildRefusesPointsOnImagesThatDoNotExist)
{
    TorxControlPointListModel model(&project);
    // The images are 0 to 5, so 6 is the first index that does not exist.
    project.controlPoints[2]->image2 = 6;
    EXPECT_THROW(model.SetFilter(-1, -1, -1), TvkException);
    EXPECT_EQ(model.GetRowCount(), 0);
    // The read lock was released: a writer gets in.
    project.RemoveControlPoint(2);
    // The refused SetFilter still kept its filter: the removal rebuilds the list with it and shows
    // all five remaining points.
    EXPECT_EQ(model.GetRowCount(), 6 - 1);
}

// Rows as the table shows them: (first image, second image, distance) of each.
std::vector<std::tuple<int, int, double>> TableRows(const TorxControlPointTableModel& table,
                                                    const TorxControlPointListModel& list)
{
    std::vector<std::tuple<int, int, double>> rows;
    for (int row = 0; row < table.GetRowCount(); ++row)
    {
        // The table holds only an order of list rows, so the record is fetched through GetListRow.
        const TorxControlPoint& point = list.GetRowRecord(table.GetListRow(row));
        rows.emplace_back(point.image1, point.image2, point.distance);
    }
    return rows;
}

class TableModelTest : public testing::Test
{
protected:
    TableModelTest()
    {
        AddImages(project, 4);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::tuple<int, int, double> points[] = {{0, 1, 3.0}, {2, 3, 1.0}, {1, 0, nan},
                                                       {0, 1, 2.0}, {2, 1, -1.0}, {3, 0, 5.0}};
        for (const auto& [a, b, distance] : points)
            AddPoint(project, MakePoint(a, b))->distance = distance;
        // The filter is set last because a new list is empty until then, and by now the distances
        // are in place.
        list.SetFilter(-1, -1, -1);
    }

    // The list points to the project, so the project must be declared first to be built before it
    // and destroyed after it.
    TorxProject project{false};
    TorxControlPointListModel list{&project};
};

using Rows = std::vector<std::tuple<int, int, double>>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares rows exactly but lets two NaN distances match, which plain equality of the tuples would
// refuse. The sizes are compared first so that the loop never indexes past the expected rows.
MATCHER_P(SameRows, expected, "")
{
    if (arg.size() != expected.size())
        return false;
    for (size_t i = 0; i < arg.size(); ++i)
    {
        const auto& [a1, b1, d1] = arg[i];
        const auto& [a2, b2, d2] = expected[i];
        if (a1 != a2 || b1 != b2 || !(d1 == d2 || (std::isnan(d1) && std::isnan(d2))))
            return false;
    }
    return true;
}

TEST_F(TableModelTest, SortsByOrdinalFirstAndByEveryColumnBothWays)
{
    TorxControlPointTableModel table(&list);
    int column;
    bool descending;
    table.GetSortOrder(column, descending);
    EXPECT_EQ(std::tie(column, descending), std::make_tuple(3, false));
    // Ties on the ordinal are ordered by first and then second image. The last two rows have
    // ordinals 1 and 2 within the pair of images 0 and 1.
    EXPECT_THAT(TableRows(table, list),
                SameRows(Rows{{0, 1, 3.0}, {0, 3, 5.0}, {1, 2, -1.0}, {2, 3, 1.0}, {0, 1, kNaN}, {0, 1, 2.0}}));

    table.SetSortOrder(0, false);
    EXPECT_THAT(TableRows(table, list),
                SameRows(Rows{{1, 2, -1.0}, {2, 3, 1.0}, {0, 1, 2.0}, {0, 1, 3.0}, {0, 3, 5.0}, {0, 1, kNaN}}));
    // NaN stays last in both directions; only the real distances are reversed.
    table.SetSortOrder(0, true);
    EXPECT_THAT(TableRows(table, list),
                SameRows(Rows{{0, 3, 5.0}, {0, 1, 3.0}, {0, 1, 2.0}, {2, 3, 1.0}, {1, 2, -1.0}, {0, 1, kNaN}}));

    // Highest first image first; the ties follow the tie-break with its operands exchanged.
    table.SetSortOrder(1, true);
    EXPECT_THAT(TableRows(table, list),
                SameRows(Rows{{2, 3, 1.0}, {1, 2, -1.0}, {0, 3, 5.0}, {0, 1, 2.0}, {0, 1, kNaN}, {0, 1, 3.0}}));
    for (int row = 0; row < table.GetRowCount(); ++row)
        EXPECT_EQ(table.GetTableRow(table.GetListRow(row)), row);
}

struct ResortCase
{
    const char* name;
    int column;
    bool resorts;
};

class TableResort : public TableModelTest, public testing::WithParamInterface<ResortCase>
{
};

TEST_P(TableResort, AfterAMoveOnlyWhenSortedByDistance)
{
    TorxControlPointTableModel table(&list);
    // The order is set before the listener is added, so the log holds only the events of the move.
    table.SetSortOrder(GetParam().column, false);
    ModelEvents events;
    table.AddListener(&events, &RecordModelEvent);
    const int listRow = list.GetRowOfControlPoint(5); // (3, 0) shown as (0, 3), distance 5
    const int before = table.GetTableRow(listRow);
    list.SetControlPointPosition(listRow, 0, 1, 1);
    const int after = table.GetTableRow(listRow);
    if (GetParam().resorts)
    {
        // The move resets the distance from 5 to -1, which ties with the point between images 1
        // and 2; the lower first image wins, so the row goes from 4 to 0.
        EXPECT_EQ(after, 0);
        // The first event names the row before sorting and the last one the row after it, with the
        // rebuild event between them.
        EXPECT_EQ(events, (ModelEvents{{1, before, -1}, {0, -1, -1}, {2, after, -1}}));
    }
    else
    {
        EXPECT_EQ(after, before);
        EXPECT_EQ(events, (ModelEvents{{1, before, -1}, {2, before, -1}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, TableResort,
                         testing::Values(ResortCase{"distance", 0, true}, ResortCase{"type", 4, false},
                                         ResortCase{"ordinal", 3, false}),
                         CaseName());

TEST_F(TableModelTest, RefusesRowsOutsideTheTable)
{
    TorxControlPointTableModel table(&list);
    // Six points give rows 0 to 5, so 6 is the first one outside.
    EXPECT_THROW(table.GetListRow(6), TvkException);
    EXPECT_THROW(table.GetTableRow(-1), TvkException);
}
}
