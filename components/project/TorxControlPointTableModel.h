// A sort order by column over the rows of a control-point list model, for the list control.
#pragma once

#include "TorxControlPointListModel.h"

#include <vector>

// Events to its listeners: (0, -1, -1) rebuilt; (1, table row, -1) about to change;
// (2, table row, -1) changed. Table rows outside the table throw the assertion failure.
class TorxControlPointTableModel
{
public:
    // Sorted by the ordinal within the image pair, ascending.
    explicit TorxControlPointTableModel(TorxControlPointListModel* listModel);
    ~TorxControlPointTableModel();
    TorxControlPointTableModel(const TorxControlPointTableModel&) = delete;
    TorxControlPointTableModel& operator=(const TorxControlPointTableModel&) = delete;

    // column: 0 distance, 1 first image, 2 second image, 3 ordinal within the image pair,
    // 4 type. Then Rebuild.
    void SetSortOrder(int column, bool descending);
    void GetSortOrder(int& column, bool& descending) const;
    int GetRowCount() const;
    int GetListRow(int tableRow) const;
    int GetTableRow(int listRow) const;

    // A stable sort by the column, then by first image, second image, ordinal, type and
    // distance; descending exchanges the operands of every comparison. Distances that are
    // not numbers sort after every number in both directions.
    void Rebuild();
    void OnListModelChanged(int event, int a, int b);

    void AddListener(void* object, TorxModelCallback callback);
    void RemoveListener(void* object, TorxModelCallback callback);

private:
    static void OnListModelEvent(void* object, int event, int a, int b);
    bool GoesBefore(int listRowA, int listRowB) const;

    int m_SortColumn = 3;
    bool m_SortDescending = false;
    TorxControlPointListModel* m_ListModel;
    std::vector<int> m_TableRows;
    std::vector<int> m_TableRowOfListRow;
    TorxModelListeners m_Listeners;
    bool m_ResortPending = false;
};
