// A sort order by column over the rows of a control-point list model.
#include "TorxControlPointTableModel.h"

#include "TvkException.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
// Sorts the rows of a list model by one column and keeps the result as two index arrays, from
// table row to list row and back. Records and ordinals stay in the list model, so its rebuild
// event must arrive here before the indices are used again. A move comes as two events: the first,
// while the old distance is still readable, decides whether the second has to sort again.
constexpr int kDistanceColumn = 0;

// -1, 0 or 1 as a goes before, with, or after b; descending exchanges the operands.
int CompareInts(int a, int b, bool descending)
{
    if (descending)
        std::swap(a, b);
    return a < b ? -1 : a > b ? 1 : 0;
}

// As CompareInts, but a distance that is not a number goes after every number, in either
// direction, and ties with another such distance.
int CompareDistances(double a, double b, bool descending)
{
    const bool aNumber = !std::isnan(a);
    const bool bNumber = !std::isnan(b);
    // Settled before the operands are exchanged, so descending order does not bring NaN to the
    // front. Compared with < and > alone, NaN would tie with every number, which breaks the
    // consistent ordering std::stable_sort requires.
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    if (!aNumber)
        return 0;
    if (descending)
        std::swap(a, b);
    return a < b ? -1 : a > b ? 1 : 0;
}
}

TorxControlPointTableModel::TorxControlPointTableModel(TorxControlPointListModel* listModel)
    : m_ListModel(listModel)
{
    // The list may already hold rows, so the first sort happens here; later changes arrive through
    // the listener. The list model must outlive this table, whose destructor calls it.
    Rebuild();
    m_ListModel->AddListener(this, &TorxControlPointTableModel::OnListModelEvent);
}

TorxControlPointTableModel::~TorxControlPointTableModel()
{
    m_ListModel->RemoveListener(this, &TorxControlPointTableModel::OnListModelEvent);
}

void TorxControlPointTableModel::OnListModelEvent(void* object, int event, int a, int b)
{
    static_cast<TorxControlPointTableModel*>(object)->OnListModelChanged(event, a, b);
}

void TorxControlPointTableModel::SetSortOrder(int column, bool descending)
{
    m_SortColumn = column;
    m_SortDescending = descending;
    Rebuild();
}

void TorxControlPointTableModel::GetSortOrder(int& column, bool& descending) const
{
    column = m_SortColumn;
    descending = m_SortDescending;
}

int TorxControlPointTableModel::GetRowCount() const
{
    return static_cast<int>(m_TableRows.size());
}

int TorxControlPointTableModel::GetListRow(int tableRow) const
{
    TVK_ASSERT(tableRow >= 0 && tableRow < GetRowCount());
    return m_TableRows[tableRow];
}

int TorxControlPointTableModel::GetTableRow(int listRow) const
{
    TVK_ASSERT(listRow >= 0 && listRow < GetRowCount());
    return m_TableRowOfListRow[listRow];
}

bool TorxControlPointTableModel::GoesBefore(int listRowA, int listRowB) const
{
    const TorxControlPoint& a = m_ListModel->GetRowRecord(listRowA);
    const TorxControlPoint& b = m_ListModel->GetRowRecord(listRowB);
    const int ordinalA = m_ListModel->GetPairOrdinal(listRowA);
    const int ordinalB = m_ListModel->GetPairOrdinal(listRowB);
    const bool d = m_SortDescending;
    // Stays 0 for a column outside 0 to 4, so the tie-breaks alone then give the order.
    int order = 0;
    switch (m_SortColumn)
    {
    case kDistanceColumn:
        order = CompareDistances(a.distance, b.distance, d);
        break;
    case 1:
        order = CompareInts(a.image1, b.image1, d);
        break;
    case 2:
        order = CompareInts(a.image2, b.image2, d);
        break;
    case 3:
        order = CompareInts(ordinalA, ordinalB, d);
        break;
    case 4:
        order = CompareInts(a.type, b.type, d);
        break;
    }
    // The first nonzero result in this sequence decides. Sorting by type, two points of equal type
    // and first image with second images 5 and 3 give 1 in ascending order, so the second point
    // goes first.
    for (const int tieBreak : {CompareInts(a.image1, b.image1, d), CompareInts(a.image2, b.image2, d),
                               CompareInts(ordinalA, ordinalB, d), CompareInts(a.type, b.type, d),
                               CompareDistances(a.distance, b.distance, d)})
        if (order == 0)
            order = tieBreak;
    return order < 0;
}

void TorxControlPointTableModel::Rebuild()
{
    m_TableRows.resize(m_ListModel->GetRowCount());
    std::iota(m_TableRows.begin(), m_TableRows.end(), 0);
    // Starting from list order, a stable sort leaves complete ties in that order, in descending
    // tables too.
    std::stable_sort(m_TableRows.begin(), m_TableRows.end(),
                     [this](int a, int b) { return GoesBefore(a, b); });
    m_TableRowOfListRow.assign(m_TableRows.size(), 0);
    // Inverts the permutation: table rows {2, 0, 1} give {1, 2, 0}, so list row 0 is found at
    // table row 1.
    for (size_t tableRow = 0; tableRow < m_TableRows.size(); ++tableRow)
        m_TableRowOfListRow[m_TableRows[tableRow]] = static_cast<int>(tableRow);
    m_ResortPending = false;
    m_Listeners.Notify(0, -1, -1);
}

void TorxControlPointTableModel::OnListModelChanged(int event, int a, int)
{
    switch (event)
    {
    case 0:
        Rebuild();
        return;
    case 1:
        // A moved point loses its distance, so a table sorted by distance must move its row.
        m_ResortPending = m_ListModel->GetRowRecord(a).distance >= 0 && m_SortColumn == kDistanceColumn;
        // Names the row's place before any new sort, matching what listeners currently show.
        m_Listeners.Notify(1, GetTableRow(a), -1);
        return;
    case 2:
        if (m_ResortPending)
            Rebuild();
        // Looked up after the rebuild, so it gives the new place. In an ascending distance table a
        // moved point's -1.0 goes before the known distances, and listeners hear event 0 before
        // this event 2.
        m_Listeners.Notify(2, GetTableRow(a), -1);
        return;
    default:
        return;
    }
}

void TorxControlPointTableModel::AddListener(void* object, TorxModelCallback callback)
{
    m_Listeners.Add(object, callback);
}

void TorxControlPointTableModel::RemoveListener(void* object, TorxModelCallback callback)
{
    m_Listeners.Remove(object, callback);
}
