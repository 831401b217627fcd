// The base of the project grid tables: one row per image of a project, one column per image
// field, kept current through the project's structure events and the bitmap collection.
#pragma once

#include "TvkwxImprovedGridTable.h"

#include <wx/string.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

class TbqUndoHandler;
class TorxImage;
class TorxProject;
class TorxProjectBitmapCollection;

// How a column shows and stores its field of an image.
enum class TorxGridCellKind
{
    Thumbnail,
    Number,
    Bool,
    LensType,
    Text
};

// One column. Number and Bool columns name a field through number or flag; a column without
// one (and every Thumbnail and Text column) is read-only and shows text. Number columns are of
// the grid's "double" type: a value too wide for its column is shown rounded. LensType columns
// edit the image's lens type through its display name.
struct TorxGridColumn
{
    // Untranslated.
    wxString caption;
    int width;
    TorxGridCellKind kind;
    std::function<double*(TorxImage&)> number;
    std::function<bool*(TorxImage&)> flag;
    std::function<wxString(const TorxImage&)> text;
};

// GUI thread only. Cells read under the project's and the image's read locks; a store goes
// through the image's change-notifying setter under the project's write lock and becomes one
// unnamed mergeable undo step of the cell; writes to read-only cells and texts that are no
// finite number are ignored, the latter recorded as the cell's refusal.
class TorxProjectGrid : public TvkwxImprovedGridTable
{
public:
    TorxProjectGrid(TorxProject* project, TorxProjectBitmapCollection* bitmaps, std::vector<TorxGridColumn> columns);
    ~TorxProjectGrid() override;
    TorxProjectGrid(const TorxProjectGrid&) = delete;
    TorxProjectGrid& operator=(const TorxProjectGrid&) = delete;

    // Where each edit records its step; null records none.
    void SetUndoHandler(TbqUndoHandler* handler) { m_UndoHandler = handler; }
    // The grid showing this table gets the column widths, the row height of the thumbnails
    // and flat labels; call them after wxGrid::SetTable.
    void SetupImageParamsColumns();
    void SetupSourceImagesColumns();
    void SetStandardColumnWidths();
    // Brings the grid's row count to the project's and redraws every cell.
    void RefreshAll();
    // Redraws the rows of images [firstImage, endImage).
    void RefreshCells(int firstImage, int endImage);
    // Re-targets the table; null and null stop observing, before the project is destroyed.
    void SetSources(TorxProject* project, TorxProjectBitmapCollection* bitmaps);

    TorxProject* GetProject() const { return m_Project; }
    TorxProjectBitmapCollection* GetBitmaps() const { return m_Bitmaps; }
    bool IsReadOnlyColumn(int col) const;

    int GetNumberRows() override;
    int GetNumberCols() override;
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    bool IsEmptyCell(int row, int col) override;
    wxString GetTypeName(int row, int col) override;
    wxString GetRowLabelValue(int row) override;
    wxString GetColLabelValue(int col) override;
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;
    void BeginEdit() override;
    void EndEdit() override;
    // For a command that runs while a cell is being edited: stores what its editor holds, as
    // leaving the cell would. A text the cell refuses gets its message and false: the cell
    // shows its stored value again and keeps the focus, for the user to mend.
    bool CommitCellEditor();

protected:
    // The bitmap type the thumbnail column draws: 0 none, 1 the collection's thumbnail.
    void SetThumbnailLevel(int level) { m_ThumbnailLevel = level; }

private:
    void Observe(bool observe);
    static void OnProjectStructure(void* table, int event, int a, int b);
    static void OnBitmaps(void* table, int bitmapType, int firstImage, int endImage, int collectionIndex);
    void ApplyWidths(int rowHeight);
    // Stores the text into the cell's field; whether the field changed.
    bool Store(TorxImage& image, const TorxGridColumn& column, const wxString& value);
    void AddUndoStep(int row, int col);

    TorxProject* m_Project = nullptr;
    TorxProjectBitmapCollection* m_Bitmaps = nullptr;
    std::vector<TorxGridColumn> m_Columns;
    TbqUndoHandler* m_UndoHandler = nullptr;
    int m_ThumbnailLevel = 0;
    int m_ShownRows = 0;
    // Inside BeginEdit/EndEdit: the project's write lock is held and the step waits.
    bool m_InEdit = false;
    // The cells the batch changed.
    std::set<std::pair<int, int>> m_EditCells;
    int m_UndoKind = 0;
    // Why the last store of a number was refused; empty when it was not.
    wxString m_Refusal;
    int m_LastRow = -1;
    int m_LastCol = -1;
};
