// The control-point list over a model of the rowA project's points: its list control, its
// rows in the table model's order after a filter and a sort, and a selection passed to the
// data unit and then to the parent.
#include "EditorsTestSupport.h"
#include "Screenshot.h"
#include "TorxControlPointList.h"
#include "TorxControlPointListModel.h"
#include "TorxControlPointTableModel.h"

#include <wx/listctrl.h>

#include <set>
#include <string>
#include <vector>

namespace
{
class ControlPointListTest : public RowAWindowFixture
{
protected:
    void SetUp() override
    {
        RowAWindowFixture::SetUp();
        if (IsSkipped())
            return;
        AddPoint(0, 1, 0, 2.5);
        AddPoint(1, 0, 0, 0.5);
        AddPoint(1, 2, 1, -1.0);
        AddPoint(2, 3, 0, 7.25);
        AddPoint(3, 2, 4, 1.0);
        AddPoint(0, 1, 2, 3.0);
        m_Model = std::make_unique<TorxControlPointListModel>(&Project());
        m_List = new TorxControlPointList(m_Top->Get(), kListId, wxDefaultPosition, wxSize(400, 200), wxLC_HRULES);
    }

    void TearDown() override
    {
        if (m_List)
            m_List->Destroy();
        PumpPending();
        m_Model.reset();
        RowAWindowFixture::TearDown();
    }

    // The control points of the list's rows, top down.
    std::vector<int> ShownPoints()
    {
        std::vector<int> points;
        for (int row = 0; row < m_List->GetListCtrl()->GetItemCount(); ++row)
            points.push_back(m_Model->GetControlPointIndex(m_List->GetModelRow(row)));
        return points;
    }

    static constexpr int kListId = 10112;
    std::unique_ptr<TorxControlPointListModel> m_Model;
    TorxControlPointList* m_List = nullptr;
};

TEST_F(ControlPointListTest, TheListControlIsAVirtualReportNamedListCtrl)
{
    wxListCtrl* list = m_List->GetListCtrl();
    EXPECT_EQ(list->GetName(), "listCtrl");
    EXPECT_TRUE(list->HasFlag(wxLC_REPORT));
    EXPECT_TRUE(list->HasFlag(wxLC_VIRTUAL));
    EXPECT_TRUE(list->HasFlag(wxLC_HRULES));
    EXPECT_EQ(m_List->GetId(), kListId);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(ControlPointListTest, RowsAndOrderAfterFilterAndSortAreThoseOfTheModels)
{
    struct Case
    {
        int filter;
        int column;
        int order;
    };
    const Case cases[] = {{-1, 3, 0}, {0, 3, 0}, {-1, 0, 0}, {-1, 0, 1}, {4, 1, 1}, {-1, 4, 0}, {-2, 3, 0}};
    m_List->SetProject(m_Model.get(), &m_Unit->GetControlPointSelection());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.filter << " " << c.column << " " << c.order);
        m_List->SetFilter(c.filter);
        m_List->Sort(c.column, c.order);
        TorxControlPointListModel reference(&Project());
        reference.SetFilter(-1, -1, c.filter);
        TorxControlPointTableModel table(&reference);
        table.SetSortOrder(c.column, c.order != 0);
        std::vector<int> expected;
        for (int row = 0; row < table.GetRowCount(); ++row)
            expected.push_back(reference.GetControlPointIndex(table.GetListRow(row)));
        EXPECT_EQ(ShownPoints(), expected);
    }
    m_List->SetFilter(-1);
    m_List->Sort(3, 0);
    // Point 1 joins 1 and 0: shown from the lower image's side, its first in its pair.
    const std::vector<std::string> row = {"0.5", "0", "1", "1", "0"};
    const int shown = m_List->GetListCtrl()->GetItemCount();
    ASSERT_EQ(shown, 6);
    int pointOne = -1;
    for (int r = 0; r < shown; ++r)
        if (ShownPoints()[r] == 1)
            pointOne = r;
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(m_List->GetListCtrl()->GetItemText(pointOne, column).utf8_string(), row[column]) << column;
    // A point without a known distance shows none.
    for (int r = 0; r < shown; ++r)
    {
        if (ShownPoints()[r] == 2)
        {
            EXPECT_EQ(m_List->GetCellText(r, 0).utf8_string(), "");
        }
    }
    TAKE_SCREENSHOT(m_List, "controlpointlist");
}

// A distance too wide for its column is rounded to the digits that fit, never cut.
TEST_F(ControlPointListTest, ADistanceWiderThanItsColumnIsRoundedToTheDigitsThatFit)
{
    AddPoint(2, 3, 0, 2.557e-05);
    m_List->SetProject(m_Model.get(), &m_Unit->GetControlPointSelection());
    m_List->SetFilter(-1);
    wxListCtrl* list = m_List->GetListCtrl();
    int row = -1;
    for (int r = 0; r < list->GetItemCount(); ++r)
        if (ShownPoints()[r] == 6)
            row = r;
    ASSERT_GE(row, 0);
    // The column has room for the text shown alone: the list keeps 8 pixels from its text.
    for (const char* shown : {"2.557e-05", "0.00003", "0.0"})
    {
        list->SetColumnWidth(0, list->GetTextExtent(shown).x + 8);
        EXPECT_EQ(list->GetItemText(row, 0).utf8_string(), shown);
    }
}

TEST_F(ControlPointListTest, ASelectionReachesTheDataUnitThenTheParent)
{
    m_List->SetFilter(-1);
    m_List->SetProject(m_Model.get(), &m_Unit->GetControlPointSelection());
    m_List->Sort(0, 1);
    std::vector<std::string> heard;
    struct Recorder
    {
        std::vector<std::string>* heard;
        TorxDataUnit* unit;
        static void Notified(void* self, int what)
        {
            auto* recorder = static_cast<Recorder*>(self);
            recorder->heard->push_back("notified " + std::to_string(what) + " with " +
                                       std::to_string(recorder->unit->GetControlPointSelection().selectedControlPoints.size()));
        }
    } recorder{&heard, m_Unit.get()};
    m_Unit->GetControlPointSelection().selectionCallbacks.Add(&Recorder::Notified, &recorder);
    m_Top->Get()->Bind(orxEVT_CPLIST_SELECTION_CHANGED, [&heard](wxCommandEvent& event) {
        heard.push_back("event " + std::to_string(event.GetId()));
    });

    wxListCtrl* list = m_List->GetListCtrl();
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpPending();
    EXPECT_EQ(heard, (std::vector<std::string>{"notified 0 with 0", "notified 1 with 1", "event 10112"}));
    list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpPending();
    m_Unit->GetControlPointSelection().selectionCallbacks.Remove(&Recorder::Notified, &recorder);

    const std::vector<int> shown = ShownPoints();
    EXPECT_EQ(m_Unit->GetControlPointSelection().selectedControlPoints, (std::set<int>{shown[0], shown[2]}));
}

// After the rows are built again the highlighted rows are those of the selected points: a
// highlighted row naming another point would pass that point on with the next click.
TEST_F(ControlPointListTest, HighlightedRowsFollowTheSelectedPointsWhenTheRowsChange)
{
    m_List->SetFilter(-1);
    m_List->SetProject(m_Model.get(), &m_Unit->GetControlPointSelection());
    m_List->Sort(0, 1);
    wxListCtrl* list = m_List->GetListCtrl();
    const auto highlighted = [&] {
        std::set<int> points;
        for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
             row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            points.insert(m_Model->GetControlPointIndex(m_List->GetModelRow(static_cast<int>(row))));
        return points;
    };
    const std::set<int>& selected = m_Unit->GetControlPointSelection().selectedControlPoints;
    // The farthest point heads the list.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpPending();
    ASSERT_EQ(selected, std::set<int>{3});

    // A farther point takes the first row.
    AddPoint(0, 2, 0, 9.0);
    PumpPending();
    EXPECT_EQ(highlighted(), selected);
    EXPECT_EQ(selected, std::set<int>{3});

    m_Unit->DeleteSelectedControlPoints();
    PumpPending();
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(highlighted(), selected);
}

TEST_F(ControlPointListTest, DetachedItShowsNothingAndTheModelMayGo)
{
    m_List->SetProject(m_Model.get(), &m_Unit->GetControlPointSelection());
    m_List->SetFilter(-1);
    EXPECT_EQ(m_List->GetListCtrl()->GetItemCount(), 6);
    m_List->SetProject(nullptr, nullptr);
    m_Model.reset();
    EXPECT_EQ(m_List->GetListCtrl()->GetItemCount(), 0);
    AddPoint(0, 3, 0, 1.0);
    m_List->PostRefresh();
    PumpPending();
    EXPECT_EQ(m_List->GetListCtrl()->GetItemCount(), 0);
}
}
