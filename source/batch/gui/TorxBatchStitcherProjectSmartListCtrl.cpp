// The batch stitcher's queue list: row heights and drawing, the gauge on the running row, the
// commands of its menu and keys, all through the queue.
#include "TorxBatchStitcherProjectSmartListCtrl.h"

#include "TbqPaths.h"
#include "TorxPopupMenus.h"
#include "TorxTranslateUtf8.h"
#include "TvkGraphicsDrawing.h"

#include <wx/gauge.h>
#include <wx/graphics.h>
#include <wx/menu.h>

#include <algorithm>
#include <set>

// Shows the jobs of a queue as rows and turns keys and menu commands into changes of that queue.
// The running row is asked for through a callback; it decides row heights, the gauge's place and
// which job removing and re-tagging by state leave alone. Heights build on the measured text
// height, so the rows are laid out again once it is known. The gauge is a child window and has to
// be placed again after scrolling, shifted rows or changed heights. Opening a job changes nothing
// here: it sends an event with the file name to the window above.
wxDEFINE_EVENT(orxEVT_BATCH_QUEUE_OPEN_PROJECT, wxCommandEvent);

// clang-format off
wxBEGIN_EVENT_TABLE(TorxBatchStitcherProjectSmartListCtrl, TvkSmartListCtrl)
    EVT_CHAR(TorxBatchStitcherProjectSmartListCtrl::OnCharKey)
    EVT_CONTEXT_MENU(TorxBatchStitcherProjectSmartListCtrl::OnContextMenu)
    EVT_MENU(TorxBatchStitcherProjectSmartListCtrl::kOpenProjectId, TorxBatchStitcherProjectSmartListCtrl::OnOpenCommand)
    EVT_MENU(TorxBatchStitcherProjectSmartListCtrl::kRemoveSelectedId, TorxBatchStitcherProjectSmartListCtrl::OnRemoveCommand)
    EVT_MENU(TorxBatchStitcherProjectSmartListCtrl::kSetDoneId, TorxBatchStitcherProjectSmartListCtrl::OnSetDone)
    EVT_MENU(TorxBatchStitcherProjectSmartListCtrl::kSetQueuedId, TorxBatchStitcherProjectSmartListCtrl::OnSetQueued)
    EVT_MENU(TorxBatchStitcherProjectSmartListCtrl::kDeleteWhenDoneId, TorxBatchStitcherProjectSmartListCtrl::OnToggleDeleteWhenDone)
wxEND_EVENT_TABLE()
// clang-format on

namespace
{
const wxColour kQueuedColour(0, 0, 0);
const wxColour kFailedColour(160, 0, 0);
const wxColour kDoneColour(80, 120, 80);
}

TorxBatchStitcherProjectSmartListCtrl::TorxBatchStitcherProjectSmartListCtrl(wxWindow* parent, wxWindowID id,
                                                                             const wxPoint& pos, const wxSize& size,
                                                                             long style, const wxString& name)
{
    // The window has to exist before its font is read and before the gauge can become its child.
    // PlaceGauge checks for a null gauge because a layout callback may come before the gauge is
    // made.
    Create(parent, id, pos, size, style, name);
    m_TextFont = GetFont();
    m_TextFont.SetPointSize(10);
    m_ContextMenu.reset(CreateBatchJobPopupMenu());
    m_Gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(kGaugeWidth, kGaugeHeight), wxGA_HORIZONTAL,
                          wxDefaultValidator, "gauge");
    m_Gauge->Hide();
    Bind(vkEVT_SMARTLIST_ITEM_ACTIVATED, &TorxBatchStitcherProjectSmartListCtrl::OnActivated, this);
}

TorxBatchStitcherProjectSmartListCtrl::~TorxBatchStitcherProjectSmartListCtrl()
{
    m_ContextMenu.reset();
}

// --- Owner's operations ---

void TorxBatchStitcherProjectSmartListCtrl::SetBatchList(TorxBatchQueue* queue)
{
    // Set before SetArray, so that heights and texts asked for while the rows are taken over
    // already see the new queue through IsQueueRow.
    m_Queue = queue;
    SetArray(queue);
    PlaceGauge();
}

void TorxBatchStitcherProjectSmartListCtrl::SetRunningIndexSource(std::function<int()> runningIndex)
{
    m_RunningIndex = std::move(runningIndex);
}

void TorxBatchStitcherProjectSmartListCtrl::SetRunningItem(int)
{
    // The source already names the new row; asking every row again shrinks the one that ran
    // before without the list keeping a copy of it. Only rows whose height changes animate.
    UpdateItemHeights(0, GetRowCount());
    PlaceGauge();
}

// Without a callback the index counts as -1. An index beyond the queue or the rows also gives -1,
// so callers need only test for a negative value.
int TorxBatchStitcherProjectSmartListCtrl::GetRunningItem() const
{
    const int row = m_RunningIndex ? m_RunningIndex() : -1;
    return IsQueueRow(row) ? row : -1;
}

void TorxBatchStitcherProjectSmartListCtrl::SetProgress(int percent)
{
    // The gauge asserts on a value outside its range.
    m_Gauge->SetValue(std::clamp(percent, 0, 100));
}

bool TorxBatchStitcherProjectSmartListCtrl::IsQueueRow(int row) const
{
    // A job the queue reports while the rows have not yet heard of it has no row yet.
    return m_Queue && row >= 0 && row < m_Queue->NumElements() && row < GetRowCount();
}

// --- Selection commands ---

void TorxBatchStitcherProjectSmartListCtrl::RemoveSelected()
{
    // The selection is copied once, before the first removal, and its rows keep the numbering of
    // that moment. The set is sorted, which the correction by the removed count relies on.
    std::set<int> selected;
    GetSelectedItems(selected);
    int removed = 0;
    for (const int row : selected)
    {
        // Rows 1, 3 and 4 selected: row 1 goes first, then 3 - 1 = 2, then 4 - 2 = 2. The running
        // row is asked for anew each time and compared in this shifted numbering, so the callback
        // has to follow each removal at once.
        const int current = row - removed;
        if (!IsQueueRow(current) || current == GetRunningItem())
            continue;
        m_Queue->Remove(current, 1);
        ++removed;
    }
}

void TorxBatchStitcherProjectSmartListCtrl::SendOpenRequest()
{
    std::set<int> selected;
    GetSelectedItems(selected);
    // Two selected jobs open neither, and a selected row without a job is ignored.
    if (selected.size() != 1 || !IsQueueRow(*selected.begin()))
        return;
    wxCommandEvent event(orxEVT_BATCH_QUEUE_OPEN_PROJECT, GetId());
    event.SetString(m_Queue->Get(*selected.begin())->fileName);
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

bool TorxBatchStitcherProjectSmartListCtrl::AnySelectedDeletesWhenDone() const
{
    // False for an empty selection. One flagged job is enough, which gives the menu its check mark
    // and OnToggleDeleteWhenDone its direction.
    std::set<int> selected;
    GetSelectedItems(selected);
    return std::any_of(selected.begin(), selected.end(),
                       [this](int row) { return IsQueueRow(row) && m_Queue->Get(row)->deleteWhenDone; });
}

void TorxBatchStitcherProjectSmartListCtrl::ChangeSelectedJobs(const std::function<bool(TorxBatchListItem&)>& change,
                                                               bool runningToo)
{
    std::set<int> selected;
    GetSelectedItems(selected);
    const int running = GetRunningItem();
    int lowest = -1;
    int highest = -1;
    for (const int row : selected)
    {
        // change comes last because it writes to the job: the tests before it must have ruled out
        // rows without a job and a protected running job.
        if (!IsQueueRow(row) || (row == running && !runningToo) || !change(*m_Queue->Get(row)))
            continue;
        if (lowest < 0)
            lowest = row;
        highest = row;
    }
    // One report over the changed span, however many jobs changed.
    if (lowest >= 0)
        m_Queue->NotifyChanged(lowest, highest + 1);
}

// --- Layout and drawing ---

wxString TorxBatchStitcherProjectSmartListCtrl::GetJobText(int row) const
{
    if (!IsQueueRow(row))
        return wxString();
    const TorxBatchListItem& job = *m_Queue->Get(row);
    if (!job.deleteWhenDone)
        return job.fileName;
    // The folder and the extension go: a job stored as /tmp/pano.orp reads "pano (temporary
    // project)" when the text is untranslated.
    return RemoveFileExt(ExtractFileName(job.fileName)) + TranslateUtf8(" (temporary project)");
}

void TorxBatchStitcherProjectSmartListCtrl::EnsureTextHeight()
{
    if (m_TextHeight > 0)
        return;
    // Stored before the heights are updated, so that a GetItemHeight call made during the update
    // returns at the check above instead of measuring again. A height of 0 is not kept as final:
    // the next call measures once more.
    m_TextHeight = MeasureText("A", m_TextFont).y;
    if (m_TextHeight > 0)
        UpdateItemHeights(0, GetRowCount());
}

int TorxBatchStitcherProjectSmartListCtrl::GetItemHeight(int row, int)
{
    EnsureTextHeight();
    // With text 16 high a row takes 16 + 2 * 5 = 26. The running row adds the gauge and its
    // margins, 16 + 2 * 4 = 24 for a gauge 16 high, and becomes 50.
    int height = m_TextHeight + 2 * kVerticalMargin;
    if (row >= 0 && row == GetRunningItem())
        height += m_Gauge->GetSize().y + 2 * kGaugeMargin;
    return height;
}

void TorxBatchStitcherProjectSmartListCtrl::DrawItem(wxGraphicsContext& context, int row, const wxSize& size,
                                                     const wxRegion& clip)
{
    EnsureTextHeight();
    if (!IsQueueRow(row))
        return;
    const TorxBatchListItem& job = *m_Queue->Get(row);
    // A job in neither of the two finished states, the running one included, takes the black of
    // queued jobs.
    const wxColour& colour = job.state == TorxBatchListItem::Failed ? kFailedColour
                             : job.state == TorxBatchListItem::Done ? kDoneColour
                                                                    : kQueuedColour;
    context.SetFont(m_TextFont, colour);
    DrawAlignedText(context, clip,
                    wxRect(kLeftMargin, kVerticalMargin, size.x - kLeftMargin, size.y - 2 * kVerticalMargin),
                    GetJobText(row),
                    wxALIGN_LEFT, wxALIGN_TOP);
}

// Puts the gauge under the running row's text or hides it. It can be called at any time and
// repeats without harm, which is why the layout callbacks all end here.
void TorxBatchStitcherProjectSmartListCtrl::PlaceGauge()
{
    if (!m_Gauge)
        return;
    const int row = GetRunningItem();
    if (row < 0)
    {
        m_Gauge->Hide();
        return;
    }
    wxRect rect;
    GetItemRect(row, rect);
    const wxSize gauge = m_Gauge->GetSize();
    const int top = rect.y + m_TextHeight + 2 * kVerticalMargin;
    // While a row is still growing the gauge would cover the row below. With text and gauge both
    // 16 high the gauge starts 26 below the row's top, so it stays hidden until the row is at
    // least 42 high.
    if (rect.y + rect.height < top + gauge.y)
    {
        m_Gauge->Hide();
        return;
    }
    // The row rectangle does not follow the scroll position, but a child window's place does. The
    // conversion is therefore repeated by OnScrolled.
    m_Gauge->Move(CalcScrolledRect(kLeftMargin, top, gauge.x, gauge.y).GetPosition());
    m_Gauge->Show();
}

void TorxBatchStitcherProjectSmartListCtrl::OnLayoutWidthChanged()
{
    PlaceGauge();
}

void TorxBatchStitcherProjectSmartListCtrl::OnRowsShifted(int start, int delta)
{
    // The owner may have laid the running row out while the queue had changed and the rows not
    // yet: the rows that stay are asked again. New rows get their heights from the base next.
    if (delta > 0)
    {
        // Two rows inserted at 3 leave rows 0 to 2 as they were and move the old row 3 to 5, so
        // the two calls skip the new rows 3 and 4.
        UpdateItemHeights(0, start);
        UpdateItemHeights(start + delta, GetRowCount());
    }
    else
        UpdateItemHeights(0, GetRowCount());
    PlaceGauge();
}

void TorxBatchStitcherProjectSmartListCtrl::OnScrolled()
{
    PlaceGauge();
}

void TorxBatchStitcherProjectSmartListCtrl::OnRowHeightChanged(int)
{
    // The row number does not matter: any row above the running one moves the gauge when it grows
    // or shrinks.
    PlaceGauge();
}

// --- Events ---

void TorxBatchStitcherProjectSmartListCtrl::OnCharKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // With Ctrl, Alt or Shift held the key is skipped, so that other handlers still get it.
    const bool plain = !event.ControlDown() && !event.AltDown() && !event.ShiftDown();
    if (plain && (key == WXK_DELETE || key == WXK_BACK))
        RemoveSelected();
    else if (plain && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER))
        SendOpenRequest();
    else
        event.Skip();
}

void TorxBatchStitcherProjectSmartListCtrl::OnContextMenu(wxContextMenuEvent& event)
{
    ShowContextMenu(event);
}

void TorxBatchStitcherProjectSmartListCtrl::ShowContextMenu(wxContextMenuEvent& event)
{
    std::set<int> selected;
    GetSelectedItems(selected);
    // The menu object lives as long as the list, so its enabled and checked states are set from
    // the selection at each opening.
    m_ContextMenu->Enable(kDeleteWhenDoneId, !selected.empty());
    m_ContextMenu->Check(kDeleteWhenDoneId, AnySelectedDeletesWhenDone());
    m_ContextMenu->Enable(kOpenProjectId, selected.size() == 1);
    // The base sends the press position in window coordinates.
    PopupMenu(m_ContextMenu.get(), event.GetPosition());
}

void TorxBatchStitcherProjectSmartListCtrl::OnActivated(wxContextMenuEvent&)
{
    SendOpenRequest();
}

void TorxBatchStitcherProjectSmartListCtrl::OnOpenCommand(wxCommandEvent&)
{
    SendOpenRequest();
}

void TorxBatchStitcherProjectSmartListCtrl::OnRemoveCommand(wxCommandEvent&)
{
    RemoveSelected();
}

void TorxBatchStitcherProjectSmartListCtrl::OnSetDone(wxCommandEvent&)
{
    ChangeSelectedJobs([](TorxBatchListItem& job) {
        // A job that already failed or finished is left as it is and causes no report. The false
        // below keeps the running job out.
        if (job.state != TorxBatchListItem::Queued)
            return false;
        job.state = TorxBatchListItem::Done;
        return true;
    }, false);
}

void TorxBatchStitcherProjectSmartListCtrl::OnSetQueued(wxCommandEvent&)
{
    ChangeSelectedJobs([](TorxBatchListItem& job) {
        // Puts finished jobs back, failed or done. One that is queued already returns false and so
        // does not widen the reported span.
        if (job.state != TorxBatchListItem::Failed && job.state != TorxBatchListItem::Done)
            return false;
        job.state = TorxBatchListItem::Queued;
        return true;
    }, false);
}

void TorxBatchStitcherProjectSmartListCtrl::OnToggleDeleteWhenDone(wxCommandEvent&)
{
    // Fixed before the first job changes, because the answer would change with it. In a mixed
    // selection one flagged job makes the value false and clears the flag everywhere; with none
    // flagged all get it. The running job takes part here.
    const bool value = !AnySelectedDeletesWhenDone();
    ChangeSelectedJobs([value](TorxBatchListItem& job) {
        const bool changed = job.deleteWhenDone != value;
        job.deleteWhenDone = value;
        return changed;
    }, true);
}
