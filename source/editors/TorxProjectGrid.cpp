#include "TorxProjectGrid.h"

#include "TbqNumberText.h"
#include "TbqUndoHandler.h"
#include "TbqValueLimits.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxProjectionTable.h"
#include "TorxThumbnailCellRenderer.h"
#include "TvkException.h"
#include "TvkTranslation.h"
#include "TvkwxImprovedGrid.h"

#include <wx/dcclient.h>
#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace
{
// The thumbnail rows' height with the thumbnail level set.
constexpr int kThumbnailRowHeight = 64;
// Room beside a column label's text: the label draws it inset and a separator line.
constexpr int kLabelMargins = 8;
constexpr int kLensTypeCount = 5;

// The grid's undo kinds count downwards, so they never meet the control links' upward ones.
int NextUndoKind()
{
    static std::atomic<int> counter{0};
    return --counter;
}

// The lens type names of the grid, by code: the model's own display names keep "圆形" for
// code 2, the grid says "环状".
wxString LensTypeName(int code)
{
    static const char* const names[kLensTypeCount] = {"直线", "柱面", "环状", "全画幅", "等距圆柱"};
    if (code < 0 || code >= kLensTypeCount)
        return wxString();
    return TranslateText(wxString::FromUTF8(names[code]));
}

int LensTypeCode(const wxString& name)
{
    for (int code = 0; code < kLensTypeCount; ++code)
        if (LensTypeName(code) == name)
            return code;
    return -1;
}

// The cell's text as a number an image field may hold; false for a text that is no number,
// "nan" and "inf" included.
bool ParseCellNumber(const wxString& text, double& number)
{
    try
    {
        number = StringToDouble(text);
    }
    catch (const TvkException&)
    {
        return false;
    }
    return true;
}

wxString LensTypeChoices()
{
    wxString list = wxGRID_VALUE_CHOICE ":";
    for (int code = 0; code < kLensTypeCount; ++code)
        list += (code ? "," : "") + LensTypeName(code);
    return list;
}
}

TorxProjectGrid::TorxProjectGrid(TorxProject* project, TorxProjectBitmapCollection* bitmaps,
                                 std::vector<TorxGridColumn> columns)
    : m_Columns(std::move(columns))
{
    SetSources(project, bitmaps);
}

TorxProjectGrid::~TorxProjectGrid()
{
    Observe(false);
}

void TorxProjectGrid::SetSources(TorxProject* project, TorxProjectBitmapCollection* bitmaps)
{
    Observe(false);
    m_Project = project;
    m_Bitmaps = bitmaps;
    Observe(true);
    RefreshAll();
}

void TorxProjectGrid::Observe(bool observe)
{
    if (m_Project)
    {
        if (observe)
            m_Project->AddStructureListener(this, &TorxProjectGrid::OnProjectStructure);
        else
            m_Project->RemoveStructureListener(this, &TorxProjectGrid::OnProjectStructure);
    }
    if (m_Bitmaps)
    {
        if (observe)
            m_Bitmaps->AddObserver(this, &TorxProjectGrid::OnBitmaps, true);
        else
            m_Bitmaps->RemoveObserver(this, &TorxProjectGrid::OnBitmaps);
    }
}

void TorxProjectGrid::OnProjectStructure(void* table, int event, int a, int /*b*/)
{
    auto* self = static_cast<TorxProjectGrid*>(table);
    if (!wxIsMainThread())
    {
        // Values written by a worker (the statistics' exposure values): the grid redraws on
        // the GUI thread; a grid destroyed before drops the queued call with its events.
        if (wxGrid* grid = self->GetView())
            grid->CallAfter(&wxGrid::ForceRefresh);
        return;
    }
    if (event == 4 && a >= 0)
        self->RefreshCells(a, a + 1);
    else if (event <= 4)
        self->RefreshAll();
}

void TorxProjectGrid::OnBitmaps(void* table, int bitmapType, int firstImage, int endImage, int /*collectionIndex*/)
{
    if (bitmapType == TorxProjectBitmapCollection::Thumbnail)
        static_cast<TorxProjectGrid*>(table)->RefreshCells(firstImage, endImage);
}

void TorxProjectGrid::RefreshAll()
{
    wxGrid* grid = GetView();
    const int rows = GetNumberRows();
    if (grid && rows != m_ShownRows)
    {
        if (rows > m_ShownRows)
        {
            wxGridTableMessage appended(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - m_ShownRows);
            grid->ProcessTableMessage(appended);
        }
        else
        {
            wxGridTableMessage deleted(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, m_ShownRows - rows);
            grid->ProcessTableMessage(deleted);
        }
    }
    m_ShownRows = rows;
    if (grid)
        grid->ForceRefresh();
}

void TorxProjectGrid::RefreshCells(int firstImage, int endImage)
{
    wxGrid* grid = GetView();
    if (!grid)
        return;
    const int end = std::min(endImage, grid->GetNumberRows());
    if (firstImage < end && grid->GetNumberCols() > 0)
        grid->RefreshBlock(std::max(firstImage, 0), 0, end - 1, grid->GetNumberCols() - 1);
}

void TorxProjectGrid::SetupImageParamsColumns()
{
    ApplyWidths(m_ThumbnailLevel > 0 ? kThumbnailRowHeight : -1);
}

void TorxProjectGrid::SetupSourceImagesColumns()
{
    ApplyWidths(kThumbnailRowHeight);
}

void TorxProjectGrid::SetStandardColumnWidths()
{
    ApplyWidths(-1);
}

void TorxProjectGrid::ApplyWidths(int rowHeight)
{
    wxGrid* grid = GetView();
    if (!grid)
        return;
    if (auto* improved = dynamic_cast<TvkwxImprovedGrid*>(grid))
        improved->SetFlatLabels(true);
    // A column is at least as wide as its label, whose text keeps a few pixels from each edge:
    // narrower ones would run their captions into one another.
    wxClientDC dc(grid);
    dc.SetFont(grid->GetLabelFont());
    grid->BeginBatch();
    for (int col = 0; col < GetNumberCols(); ++col)
        grid->SetColSize(col, std::max(m_Columns[col].width, dc.GetTextExtent(GetColLabelValue(col)).x + kLabelMargins));
    if (rowHeight > 0)
        grid->SetDefaultRowSize(rowHeight, true);
    grid->EndBatch();
}

bool TorxProjectGrid::IsReadOnlyColumn(int col) const
{
    if (col < 0 || col >= static_cast<int>(m_Columns.size()))
        return true;
    const TorxGridColumn& column = m_Columns[col];
    switch (column.kind)
    {
    case TorxGridCellKind::Number:
        return !column.number;
    case TorxGridCellKind::Bool:
        return !column.flag;
    case TorxGridCellKind::LensType:
        return false;
    default:
        return true;
    }
}

int TorxProjectGrid::GetNumberRows()
{
    return m_Project ? m_Project->GetImageCount() : 0;
}

int TorxProjectGrid::GetNumberCols()
{
    return static_cast<int>(m_Columns.size());
}

wxString TorxProjectGrid::GetValue(int row, int col)
{
    if (!m_Project || col < 0 || col >= GetNumberCols())
        return wxString();
    TbqReadLocker projectRead(m_Project);
    if (!m_Project->IsImageIndex(row))
        return wxString();
    TorxImage& image = *m_Project->images[row];
    TbqReadLocker imageRead(&image);
    const TorxGridColumn& column = m_Columns[col];
    switch (column.kind)
    {
    case TorxGridCellKind::Number:
        if (column.number)
            return FormatGeneral(*column.number(image), 6);
        break;
    case TorxGridCellKind::Bool:
        if (column.flag)
            return *column.flag(image) ? "1" : "";
        break;
    case TorxGridCellKind::LensType:
        return LensTypeName(image.lens.lensType);
    default:
        break;
    }
    return column.text ? column.text(image) : wxString();
}

void TorxProjectGrid::SetValue(int row, int col, const wxString& value)
{
    if (!m_Project || IsReadOnlyColumn(col))
        return;
    bool changed = false;
    {
        TbqUpdateLocker projectWrite(m_Project);
        if (!m_Project->IsImageIndex(row))
            return;
        changed = Store(*m_Project->images[row], m_Columns[col], value);
    }
    if (!changed)
        return;
    if (m_InEdit)
        m_EditCells.insert({row, col});
    else
        AddUndoStep(row, col);
}

bool TorxProjectGrid::Store(TorxImage& image, const TorxGridColumn& column, const wxString& value)
{
    switch (column.kind)
    {
    case TorxGridCellKind::Number:
    {
        const wxString typed = value.Strip(wxString::both);
        double number = 0.0;
        if (!ParseCellNumber(typed, number))
        {
            // The cell shows its old value again; a command that closed its editor tells why.
            m_Refusal = InvalidNumberMessage(typed);
            return false;
        }
        return image.SetDouble(column.number(image), number);
    }
    case TorxGridCellKind::Bool:
        return image.SetBool(column.flag(image), !value.empty() && value != "0");
    case TorxGridCellKind::LensType:
    {
        const int code = LensTypeCode(value);
        return code >= 0 && image.SetInt(&image.lens.lensType, code);
    }
    default:
        return false;
    }
}

void TorxProjectGrid::AddUndoStep(int row, int col)
{
    if (!m_UndoHandler)
        return;
    // Quick repeated edits of one cell merge into one step; another cell starts its own.
    if (row != m_LastRow || col != m_LastCol || m_UndoKind == 0)
        m_UndoKind = NextUndoKind();
    m_LastRow = row;
    m_LastCol = col;
    m_UndoHandler->Add(wxString(), m_UndoKind, true);
}

void TorxProjectGrid::BeginEdit()
{
    if (!m_Project || m_InEdit)
        return;
    m_Project->BeginWrite();
    m_InEdit = true;
    m_EditCells.clear();
}

void TorxProjectGrid::EndEdit()
{
    if (!m_InEdit)
        return;
    m_InEdit = false;
    m_Project->EndWrite();
    if (m_EditCells.size() == 1)
        AddUndoStep(m_EditCells.begin()->first, m_EditCells.begin()->second);
    else if (!m_EditCells.empty())
    {
        // A batch of several cells is a step of its own: it never merges with the batch before.
        m_UndoKind = 0;
        AddUndoStep(-1, -1);
    }
}

bool TorxProjectGrid::CommitCellEditor()
{
    wxGrid* grid = GetView();
    if (!grid || !grid->IsCellEditControlEnabled())
        return true;
    m_Refusal.clear();
    grid->DisableCellEditControl();
    if (m_Refusal.empty())
        return true;
    // As a text box does: the stored value is back before the message, which takes the focus.
    ShowLinkError(m_Refusal);
    grid->MakeCellVisible(grid->GetGridCursorRow(), grid->GetGridCursorCol());
    grid->SetFocus();
    return false;
}

bool TorxProjectGrid::IsEmptyCell(int /*row*/, int /*col*/)
{
    return false;
}

wxString TorxProjectGrid::GetTypeName(int /*row*/, int col)
{
    if (col < 0 || col >= GetNumberCols())
        return wxGRID_VALUE_STRING;
    switch (m_Columns[col].kind)
    {
    case TorxGridCellKind::Bool:
        return wxGRID_VALUE_BOOL;
    case TorxGridCellKind::LensType:
        return LensTypeChoices();
    case TorxGridCellKind::Number:
        return wxGRID_VALUE_FLOAT;
    default:
        return wxGRID_VALUE_STRING;
    }
}

wxString TorxProjectGrid::GetRowLabelValue(int row)
{
    return wxString::Format(TranslateText(wxString::FromUTF8("图像 %d")), row);
}

wxString TorxProjectGrid::GetColLabelValue(int col)
{
    if (col < 0 || col >= GetNumberCols())
        return wxString();
    return TranslateText(m_Columns[col].caption);
}

wxGridCellAttr* TorxProjectGrid::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind)
{
    wxGridCellAttr* attr = TvkwxImprovedGridTable::GetAttr(row, col, kind);
    const bool thumbnail =
        col >= 0 && col < GetNumberCols() && m_Columns[col].kind == TorxGridCellKind::Thumbnail && m_ThumbnailLevel > 0;
    if (!IsReadOnlyColumn(col) && !thumbnail)
        return attr;
    wxGridCellAttr* own = attr ? attr->Clone() : new wxGridCellAttr;
    if (attr)
        attr->DecRef();
    own->SetReadOnly(IsReadOnlyColumn(col));
    if (thumbnail)
        own->SetRenderer(new TorxThumbnailCellRenderer(this));
    return own;
}
