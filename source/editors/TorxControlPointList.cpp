/*
 * Presents control points in a virtual list that stores no text and asks for each cell when it is
 * drawn. A list row passes through the sorting table to a model row, and from there to the point's
 * record. Changes in the table come back as a new row count and highlight, while the user's row
 * selection is copied out to the shared selection. A flag separates highlighting done by the code
 * from selecting done by the user, so that the two directions do not feed each other.
 */
#include "TorxControlPointList.h"

#include "TbqFittedNumber.h"
#include "TbqNumberText.h"
#include "TorxControlPointTableModel.h"
#include "TorxDataUnit.h"
#include "TvkTranslation.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <iterator>

wxDEFINE_EVENT(orxEVT_CPLIST_SELECTION_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(orxEVT_CPLIST_REFRESH, wxCommandEvent);

namespace
{
// The caption is UTF-8 and is translated when the column is added; the width is in pixels.
struct ColumnHead
{
    const char* caption;
    int width;
};
// In the order of the table model's sort columns.
constexpr ColumnHead kColumns[] = {{"距离", 70}, {"图像", 50}, {"图像", 50}, {"编号", 50}, {"类型", 50}};
// Follows the table above, but the cases in GetCellText do not: a column added there needs a case
// of its own, or its cells stay empty.
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
}

// The virtual list: asks its owner for every cell.
class TorxControlPointList::ListCtrl : public wxListCtrl
{
public:
    ListCtrl(TorxControlPointList* owner, long style)
        : wxListCtrl(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxLC_REPORT | wxLC_VIRTUAL,
                     wxDefaultValidator, "listCtrl"),
          m_Owner(owner)
    {
    }

protected:
    // Called by the toolkit for the cells it needs, so it must stay cheap and cope with rows that
    // are already gone; GetCellText returns an empty text for those.
    wxString OnGetItemText(long item, long column) const override
    {
        return m_Owner->GetCellText(static_cast<int>(item), static_cast<int>(column));
    }

private:
    TorxControlPointList* m_Owner;
};

TorxControlPointList::TorxControlPointList(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                           const wxSize& size, long style)
    : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER)
{
    m_List = new ListCtrl(this, style);
    // A list scrolls: the size given is its smallest, whatever its best size (all its columns and rows).
    m_List->SetMinSize(size);
    for (int column = 0; column < kColumnCount; ++column)
        m_List->AppendColumn(TranslateText(wxString::FromUTF8(kColumns[column].caption)), wxLIST_FORMAT_LEFT,
                             kColumns[column].width);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_List, 1, wxEXPAND);
    SetSizer(sizer);
    // Both events are needed: removing a row from a multiple selection brings only the second.
    // Each one copies the whole selection again.
    m_List->Bind(wxEVT_LIST_ITEM_SELECTED, &TorxControlPointList::OnSelectionEvent, this);
    m_List->Bind(wxEVT_LIST_ITEM_DESELECTED, &TorxControlPointList::OnSelectionEvent, this);
    Bind(orxEVT_CPLIST_REFRESH, &TorxControlPointList::OnRefresh, this);
}

TorxControlPointList::~TorxControlPointList()
{
    // Takes the listener off the table while the list control still exists, since letting go also
    // sets the row count to 0.
    SetProject(nullptr, nullptr);
}

wxListCtrl* TorxControlPointList::GetListCtrl() const
{
    return m_List;
}

// Replaces model and selection together; either may be null. The old table is released first, with
// its listener, because it was built on the old model. A new table gets the sort order and filter
// remembered here, so both survive a change of project.
void TorxControlPointList::SetProject(TorxControlPointListModel* model, TorxControlPointSelection* selection)
{
    if (m_Table)
    {
        m_Table->RemoveListener(this, &TorxControlPointList::OnTableChanged);
        m_Table.reset();
    }
    m_Model = model;
    m_Selection = selection;
    if (m_Model)
    {
        m_Table = std::make_unique<TorxControlPointTableModel>(m_Model);
        m_Table->SetSortOrder(m_SortColumn, m_SortDescending);
        m_Table->AddListener(this, &TorxControlPointList::OnTableChanged);
        SetFilter(m_Filter);
    }
    ShowRowCount();
}

void TorxControlPointList::SetFilter(int mode)
{
    m_Filter = mode;
    // The model filters by two images as well; they are passed back unchanged so that only the
    // type filter moves.
    if (m_Model)
        m_Model->SetFilter(m_Model->GetFilterImage1(), m_Model->GetFilterImage2(), mode);
}

void TorxControlPointList::Sort(int column, int order)
{
    m_SortColumn = column;
    m_SortDescending = order != 0;
    if (m_Table)
        m_Table->SetSortOrder(m_SortColumn, m_SortDescending);
    // The number of rows stays the same, but the highlight has to move with the points.
    ShowRowCount();
}

void TorxControlPointList::OnTableChanged(void* list, int event, int a, int /*b*/)
{
    auto* self = static_cast<TorxControlPointList*>(list);
    // Event 0 means the rows as a whole changed: they are shown at once and again through the
    // queue. Event 2 concerns the single row a, which is checked against the list's count because
    // the two may differ for a moment.
    if (event == 0)
    {
        self->ShowRowCount();
        self->PostRefresh();
    }
    else if (event == 2 && a >= 0 && a < self->m_List->GetItemCount())
        self->m_List->RefreshItem(a);
}

void TorxControlPointList::ShowRowCount()
{
    const int rows = m_Table ? m_Table->GetRowCount() : 0;
    // The count is set only when it differs, but the redraw is unconditional: the same number of
    // rows can hold other points.
    if (m_List->GetItemCount() != rows)
        m_List->SetItemCount(rows);
    ShowSelection();
    m_List->Refresh();
}

void TorxControlPointList::ShowSelection()
{
    // Rows built or sorted again name other points: the list keeps row numbers selected, so
    // the rows of the selected points are highlighted anew, without passing that on.
    m_ShowingSelection = true;
    // Item -1 addresses every row, so the old highlight is cleared before the new one is set.
    m_List->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    if (m_Table && m_Selection)
    {
        for (int point : m_Selection->selectedControlPoints)
        {
            // A selected point may have no row in the model, for example under a filter; it is
            // skipped but stays selected. GetTableRow then leads from the model row to the list
            // row, the reverse of GetModelRow.
            const int row = point >= 0 ? m_Model->GetRowOfControlPoint(point) : -1;
            if (row >= 0)
                m_List->SetItemState(m_Table->GetTableRow(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
    }
    m_ShowingSelection = false;
}

void TorxControlPointList::PostRefresh()
{
    // Any number of requests before the event arrives share one queued event.
    if (m_RefreshPending)
        return;
    m_RefreshPending = true;
    wxQueueEvent(this, new wxCommandEvent(orxEVT_CPLIST_REFRESH, GetId()));
}

void TorxControlPointList::OnRefresh(wxCommandEvent& /*event*/)
{
    // Cleared before the rows are shown, so that a request made meanwhile queues a new event.
    m_RefreshPending = false;
    ShowRowCount();
}

wxString TorxControlPointList::FitToColumn(const wxString& number, int column) const
{
    // The list keeps 8 pixels of a column from its text.
    return FitNumberText(number, m_List->GetColumnWidth(column) - 8,
                         [this](const wxString& text) { return m_List->GetTextExtent(text).x; });
}

int TorxControlPointList::GetModelRow(int listRow) const
{
    // Returns -1 without a table or for a row outside it; callers test for that before they touch
    // the model.
    if (!m_Table || listRow < 0 || listRow >= m_Table->GetRowCount())
        return -1;
    return m_Table->GetListRow(listRow);
}

wxString TorxControlPointList::GetCellText(int listRow, int column) const
{
    const int row = GetModelRow(listRow);
    if (row < 0)
        return wxString();
    const TorxControlPoint& point = m_Model->GetRowRecord(row);
    switch (column)
    {
    case 0:
        // A negative distance means no value and leaves the cell blank. Otherwise the text must
        // fit the current width: a 70 pixel column leaves 62 for the digits.
        return point.distance < 0.0 ? wxString() : FitToColumn(FormatGeneral(point.distance, 4), column);
    case 1:
        return IntToString(point.image1);
    case 2:
        return IntToString(point.image2);
    case 3:
        return IntToString(m_Model->GetPairOrdinal(row));
    case 4:
        return IntToString(point.type);
    default:
        return wxString();
    }
}

void TorxControlPointList::OnSelectionEvent(wxListEvent& event)
{
    event.Skip();
    if (!m_ShowingSelection)
        SyncSelection();
}

void TorxControlPointList::SyncSelection()
{
    // Points are collected by their index, not their row, so the selection stays valid when the
    // list is sorted. The set replaces the old one completely: points without a visible row drop
    // out of it.
    std::set<int> points;
    for (long item = m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
         item = m_List->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    {
        const int row = GetModelRow(static_cast<int>(item));
        if (row >= 0)
            points.insert(m_Model->GetControlPointIndex(row));
    }
    if (m_Selection)
    {
        // The new set is complete before the first notice, so listeners see the old selection at 0
        // and the new one at 1.
        m_Selection->selectionCallbacks.Notify(0);
        m_Selection->selectedControlPoints = points;
        m_Selection->selectionCallbacks.Notify(1);
    }
    wxCommandEvent changed(orxEVT_CPLIST_SELECTION_CHANGED, GetId());
    changed.SetEventObject(this);
    // Handled before this returns, and sent even when no selection is set.
    if (GetParent())
        GetParent()->GetEventHandler()->ProcessEvent(changed);
}
