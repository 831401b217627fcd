// The list of a control-point model's rows in its table order: distance, images, number
// within the image pair and type, one row per point.
#pragma once

#include <wx/event.h>
#include <wx/panel.h>

#include <memory>

class TorxControlPointListModel;
class TorxControlPointTableModel;
struct TorxControlPointSelection;
class wxListCtrl;
class wxListEvent;

// Sent at once to the list's parent, with the list's id, after the selected rows changed the
// control-point selection.
wxDECLARE_EVENT(orxEVT_CPLIST_SELECTION_CHANGED, wxCommandEvent);
// Queued to the list itself: its rows are shown again.
wxDECLARE_EVENT(orxEVT_CPLIST_REFRESH, wxCommandEvent);

// GUI thread only. Neither the model nor the selection is owned; SetProject with none lets go
// of them before they go.
class TorxControlPointList : public wxPanel
{
public:
    // The list control inside gets style plus wxLC_REPORT and wxLC_VIRTUAL, and the name
    // "listCtrl".
    TorxControlPointList(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    ~TorxControlPointList() override;

    void SetProject(TorxControlPointListModel* model, TorxControlPointSelection* selection);
    // The model's type filter: -2 nothing, -1 every point, 0 to 2 that type, 3 the line groups,
    // 4 every line point, 5 and above every point; kept for a model set later.
    void SetFilter(int mode);
    // column: 0 distance, 1 first image, 2 second image, 3 number within the pair, 4 type;
    // order 0 ascending, else descending.
    void Sort(int column, int order);
    // Shows the rows again once the queued event arrives.
    void PostRefresh();
    // Copies the control points of the selected rows into the selection (notified 0 before,
    // 1 after) and sends the selection event.
    void SyncSelection();

    wxListCtrl* GetListCtrl() const;
    // The model row of a list row.
    int GetModelRow(int listRow) const;
    // The text of a cell as the list shows it: a distance too wide for its column rounded to
    // the digits that fit.
    wxString GetCellText(int listRow, int column) const;

private:
    class ListCtrl;

    static void OnTableChanged(void* list, int event, int a, int b);
    void OnRefresh(wxCommandEvent& event);
    void OnSelectionEvent(wxListEvent& event);
    void ShowRowCount();
    void ShowSelection();
    wxString FitToColumn(const wxString& number, int column) const;

    ListCtrl* m_List = nullptr;
    TorxControlPointListModel* m_Model = nullptr;
    std::unique_ptr<TorxControlPointTableModel> m_Table;
    TorxControlPointSelection* m_Selection = nullptr;
    int m_Filter = -1;
    int m_SortColumn = 3;
    bool m_SortDescending = false;
    bool m_RefreshPending = false;
    // Set while the list highlights the selection itself.
    bool m_ShowingSelection = false;
};
