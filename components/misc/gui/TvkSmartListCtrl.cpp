// The smart list: layout, selection, focus, keyboard and mouse, animation and painting.
#include "TvkSmartListCtrl.h"

#include "TbqColourUtilities.h"
#include "TbqWindowUtilities.h"
#include "TvkException.h"
#include "TvkGraphicsDrawing.h"
#include "TvkObservableArray.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/thread.h>

#include <algorithm>
#include <cmath>
#include <memory>

// Shows the items of an observed array, followed by extra rows, as a scrolling list with rows of
// differing height. The layout is one vector of row bottoms in list coordinates, which painting,
// hit testing and scrolling read. Array reports insert or remove bottoms and renumber what is held
// by row number: animations, selection, focus, drag anchor and hot part. Height and scroll
// animations come back through OnAnimate, which applies one value at a time. Derived classes
// supply heights, drawing and clickable parts through virtual methods. Create must follow the
// constructor before the list is used, and array changes must come from the main thread.
wxDEFINE_EVENT(vkEVT_SMARTLIST_ITEM_ACTIVATED, wxContextMenuEvent);

wxIMPLEMENT_ABSTRACT_CLASS(TvkSmartListCtrl, wxScrolledWindow);

// clang-format off
wxBEGIN_EVENT_TABLE(TvkSmartListCtrl, wxScrolledWindow)
    EVT_PAINT(TvkSmartListCtrl::OnPaint)
    EVT_SIZE(TvkSmartListCtrl::OnSize)
    EVT_ERASE_BACKGROUND(TvkSmartListCtrl::OnEraseBackground)
    EVT_MOUSE_EVENTS(TvkSmartListCtrl::OnMouse)
    EVT_CHAR(TvkSmartListCtrl::OnChar)
    EVT_SET_FOCUS(TvkSmartListCtrl::OnFocus)
    EVT_KILL_FOCUS(TvkSmartListCtrl::OnFocus)
    EVT_SCROLLWIN(TvkSmartListCtrl::OnScrollWin)
    EVT_MOUSE_CAPTURE_LOST(TvkSmartListCtrl::OnCaptureLost)
    EVT_TIMER(TvkSmartListCtrl::kTimerId, TvkSmartListCtrl::OnTimer)
wxEND_EVENT_TABLE()
// clang-format on

namespace
{
// The assertion keeps the words of the program's earlier builds.
const char* const kSourceName = "..\\..\\..\\components\\misc\\TvkSmartListCtrl";

// Frames and fills share one hue; the fills take much less saturation, a little more at the bottom
// than at the top.
constexpr float kOutlineHue = 0.6166667f;
constexpr float kOutlineSaturation = 0.7f;
constexpr float kTopFillSaturation = 0.08f;
constexpr float kBottomFillSaturation = 0.14f;

// Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2.
int RoundToInt(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}

// Kind 0 marks the height animation of a row and kind 1 the scroll position. OnAnimate tells them
// apart by kind, and inserting or removing rows renumbers the keys of kind 0.
TvkslcAnimatorParams HeightKey(int row)
{
    return TvkslcAnimatorParams{0, row};
}

const TvkslcAnimatorParams kScrollKey{1, 0};
}

// Binary search for the first bottom greater than y. With bottoms {20, 50, 50, 80}, y 20 is row 1,
// and y 50 is row 3, because row 2 has no height. An empty list or a negative y gives -1, and a y
// at or past the last bottom gives the row count, so callers must check both ends before using the
// result as an index.
int RowAtYInBottoms(const std::vector<int>& bottoms, int y)
{
    const int count = static_cast<int>(bottoms.size());
    if (count == 0 || y < 0)
        return -1;
    if (y >= bottoms.back())
        return count;
    int lo = 0;
    int hi = count - 1;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (y < bottoms[mid])
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Turning the wheel forward gives a positive rotation and lowers the target. With a delta of 120,
// a rotation of 60 is half a step. A delta of 0 would divide by zero, so the rotation then counts
// as whole steps.
double WheelScrollTarget(int target, int rotation, int delta)
{
    // Smooth scrolling reports fractions of a notch, which whole steps would never move.
    const double steps = delta != 0 ? static_cast<double>(rotation) / delta : rotation;
    return target - steps * TvkSmartListCtrl::kWheelStep;
}

// The row is in view for scroll positions from low, where its bottom touches the client's bottom,
// to high, where its top touches the client's top. A row at 300, 20 high, in a client of 200 gives
// 120 to 300: a list standing at 100 moves to 120. For a row taller than the client the two ends
// swap, and positions between them fill the client with the row. On false, position is left
// untouched.
bool ScrollPositionShowingRow(int top, int height, int clientHeight, int current, int target, int& position)
{
    int low = top + height - clientHeight;
    int high = top;
    if (low > high)
        std::swap(low, high);
    // The test uses where the scroll is heading, but the nearer end is chosen from where the view
    // stands now.
    if (target >= low && target <= high)
        return false;
    position = std::abs(low - current) <= std::abs(high - current) ? low : high;
    return true;
}

TvkSmartListCtrl::TvkSmartListCtrl()
{
    m_ListFont = GetFont();
    m_ListFont.SetPointSize(10);
}

TvkSmartListCtrl::~TvkSmartListCtrl()
{
    // The timer goes first, so that no tick reaches a half destroyed list.
    delete m_AutoScrollTimer;
    m_AutoScrollTimer = nullptr;
    // The rows go with the window; only the array must stop calling back.
    if (m_Array)
        m_Array->RemoveObserver(&ArrayCallback, this);
    delete m_MeasuringContext;
}

// wxWANTS_CHARS lets Tab and the arrow keys reach OnChar even inside a dialog. The font is taken
// again here, since the constructor read it before the window existed.
bool TvkSmartListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                              const wxString& name)
{
    if (!wxScrolledWindow::Create(parent, id, position, size, style | wxWANTS_CHARS, name))
        return false;
    m_ListFont = GetFont();
    m_ListFont.SetPointSize(10);
    // One scroll unit is one pixel, which is why GetViewStart is used as a pixel offset
    // throughout.
    SetScrollRate(1, 1);
    // The list moves its focus with these keys; the scrolled window must not scroll as well.
    DisableKeyboardScrolling();
    m_Animator.SetCallback(&AnimateCallback, this);
    m_AutoScrollTimer = new wxTimer(this, kTimerId);
    m_AutoScrollTimer->Start(kAutoScrollMilliseconds);
    return true;
}

int TvkSmartListCtrl::GetItemCount() const
{
    return m_Array ? m_Array->NumElements() : 0;
}

// --- Layout ---

int TvkSmartListCtrl::GetRowTop(int row) const
{
    // A row's top is the bottom of the row before. With bottoms {20, 50}, row 1 starts at 20, and
    // row 2, one past the end, at 50.
    return row < 1 ? 0 : m_RowBottoms[std::min(row, GetRowCount()) - 1];
}

// Row numbers outside the list are ignored, so callers can pass an old focus of -1.
void TvkSmartListCtrl::RefreshItem(int row)
{
    if (row >= 0 && row < GetRowCount())
        RefreshItems(row, row + 1);
}

// For a row outside the list this is the bottom edge of the view. Callers rely on it: refreshing
// up to row count + 1 reaches below the last row to the end of the window.
int TvkSmartListCtrl::GetRowBottom(int row) const
{
    if (row >= 0 && row < GetRowCount())
        return m_RowBottoms[row];
    return GetViewStart().y + GetClientSize().y;
}

wxRect TvkSmartListCtrl::GetRowsRect(int from, int to) const
{
    if (from >= to)
        return wxRect();
    const int top = GetRowTop(from);
    return wxRect(0, top, m_LayoutWidth, GetRowBottom(to - 1) - top);
}

// Indexes the layout directly, so the row must exist.
void TvkSmartListCtrl::GetItemRect(int row, wxRect& rect) const
{
    const int top = GetRowTop(row);
    rect = wxRect(0, top, m_LayoutWidth, m_RowBottoms[row] - top);
}

wxRect TvkSmartListCtrl::CalcScrolledRect(int x, int y, int w, int h) const
{
    const wxPoint view = GetViewStart();
    return wxRect(x - view.x, y - view.y, w, h);
}

wxRect TvkSmartListCtrl::CalcUnscrolledRect(int x, int y, int w, int h) const
{
    const wxPoint view = GetViewStart();
    return wxRect(x + view.x, y + view.y, w, h);
}

// from is included and to is not. Rows scrolled out of sight are cut away, so refreshing them
// costs no repaint.
void TvkSmartListCtrl::RefreshItems(int from, int to)
{
    if (from >= to)
        return;
    const wxRect rows = GetRowsRect(from, to);
    wxRect rect = CalcScrolledRect(rows.x, rows.y, rows.width, rows.height);
    rect.Intersect(wxRect(GetClientSize()));
    if (!rect.IsEmpty())
        RefreshRect(rect, true);
}

void TvkSmartListCtrl::UpdateVirtualSize()
{
    const int count = GetRowCount();
    const int total = count > 0 ? GetRowBottom(count - 1) : 0;
    if (total != m_VirtualHeight || GetVirtualSize().x != m_LayoutWidth)
    {
        m_VirtualHeight = total;
        const wxPoint view = GetViewStart();
        // Passing the present view start keeps the position, and the final true suppresses the
        // toolkit's own refresh: the callers invalidate what they changed.
        SetScrollbars(1, 1, m_LayoutWidth, total, view.x, view.y, true);
    }
    EnsureFocusVisible(true);
    UpdateHotAtLastMouse();
    UpdateVisibleRange();
}

void TvkSmartListCtrl::UpdateVisibleRange()
{
    const wxRect client = GetClientRect();
    const int viewY = GetViewStart().y;
    const int first = std::max(RowAtY(viewY + client.y), 0);
    // The last pixel row of the client is height - 1. In an empty list last ends up below first.
    const int last = std::min(RowAtY(viewY + client.y + client.height - 1), GetRowCount() - 1);
    if (first == m_VisibleFirst && last == m_VisibleLast)
        return;
    const int previousFirst = m_VisibleFirst;
    const int previousLast = m_VisibleLast;
    // The new range is stored before the call, so an override finds it in the members and the old
    // one in its arguments.
    m_VisibleFirst = first;
    m_VisibleLast = last;
    OnVisibleRangeChanged(previousFirst, previousLast);
}

void TvkSmartListCtrl::GetItemHeightAnimated(int row, int& current, int& target)
{
    current = m_RowBottoms[row] - GetRowTop(row);
    double shown = 0;
    double end = 0;
    target = m_Animator.GetValue(HeightKey(row), false, shown, end) ? RoundToInt(end) : current;
}

// target is where a running scroll will end, or the present position when none runs. Wheel steps
// and the focus check build on it, so that they don't work against a scroll already under way.
void TvkSmartListCtrl::GetScrollPosAnimated(int& current, int& target)
{
    current = GetViewStart().y;
    double shown = 0;
    double end = 0;
    target = m_Animator.GetValue(kScrollKey, false, shown, end) ? RoundToInt(end) : current;
}

// With animate the layout stays as it is: an animation is added, and its frames come back through
// OnAnimate as calls without animate. Such a call moves the bottoms, repaints, resizes the virtual
// area and keeps the focused row still.
void TvkSmartListCtrl::SetRowHeight(int row, int height, bool animate, bool stopAnimation)
{
    int current = 0;
    int target = 0;
    GetItemHeightAnimated(row, current, target);
    if (animate)
    {
        // Compared with the height being animated to, so asking again for the same height does not
        // restart the animation.
        if (height != target)
            m_Animator.AddGroup(0, kRowAnimationMilliseconds).Add(HeightKey(row), current, height);
        return;
    }
    if (height == current)
        return;
    double shown = 0;
    // A frame arriving from OnAnimate passes stopAnimation as false, because it belongs to the
    // animation that must go on.
    double end = 0;
    if (stopAnimation)
        m_Animator.GetValue(HeightKey(row), true, shown, end);
    int scrollNow = 0;
    int scrollTarget = 0;
    // Read before UpdateVirtualSize, which can move the view or start a scroll to the focus; the
    // correction further down is based on the position from before.
    GetScrollPosAnimated(scrollNow, scrollTarget);
    const int delta = height - current;
    if (delta <= 0)
        RefreshItems(row, GetRowCount() + 1);
    // Heights are differences of neighbouring bottoms, so shifting this bottom and those after it
    // by delta changes this row's height and leaves the others as they were.
    for (std::size_t i = static_cast<std::size_t>(row); i < m_RowBottoms.size(); ++i)
        m_RowBottoms[i] += delta;
    if (delta > 0)
        RefreshItems(row, GetRowCount() + 1);
    UpdateVirtualSize();
    if (m_FocusedRow >= 0 && row < m_FocusedRow)
    {
        // Rows above the focus push it down: the view follows so that it stays still.
        ScrollTo(scrollNow + delta, false);
        // A scroll under way gets the same shift at both ends. When a row above the focus grows
        // from 20 to 50, a scroll at 100 bound for 160 goes on from 130 to 190.
        if (m_Animator.GetValue(kScrollKey, false, shown, end))
            m_Animator.Retarget(kScrollKey, scrollNow + delta, scrollTarget + delta);
    }
    UpdateVisibleRange();
    OnRowHeightChanged(row);
    UpdateHotAtLastMouse();
}

void TvkSmartListCtrl::UpdateRowHeights(int from, int to, bool animate)
{
    for (int row = from; row < to; ++row)
        SetRowHeight(row, GetItemHeight(row, m_LayoutWidth), animate, true);
}

void TvkSmartListCtrl::AnimateCallback(void* userData, const TvkslcAnimatorParams* key, double value)
{
    static_cast<TvkSmartListCtrl*>(userData)->OnAnimate(*key, value);
}

void TvkSmartListCtrl::OnAnimate(const TvkslcAnimatorParams& key, double value)
{
    if (key.kind == 0)
    {
        // SetRowHeight reads the layout without a range check, so a key outside it is dropped
        // here.
        if (key.index >= 0 && key.index < GetRowCount())
            SetRowHeight(key.index, RoundToInt(value), false, false);
    }
    else
        ScrollTo(RoundToInt(value), false);
}

// With animate this adds an animation whose frames return here without it. The direct path clamps:
// with 500 pixels of rows in a client of 200, a y of 350 becomes 300, and a list shorter than its
// client stays at 0. OnScrolled is called even when the clamped position equals the old one.
void TvkSmartListCtrl::ScrollTo(int y, bool animate)
{
    if (animate)
    {
        m_Animator.AddGroup(0, kScrollAnimationMilliseconds).Add(kScrollKey, GetViewStart().y, y);
        return;
    }
    y = std::clamp(y, 0, std::max(0, m_VirtualHeight - GetClientSize().y));
    // -1 leaves the horizontal position alone.
    if (y != GetViewStart().y)
        Scroll(-1, y);
    UpdateHotAtLastMouse();
    UpdateVisibleRange();
    OnScrolled();
}

// Judged by the scroll's target, so a scroll that will already bring the row into view is left to
// finish.
void TvkSmartListCtrl::EnsureFocusVisible(bool animate)
{
    if (m_FocusedRow < 0 || m_FocusedRow >= GetRowCount())
        return;
    const int top = GetRowTop(m_FocusedRow);
    int current = 0;
    int target = 0;
    GetScrollPosAnimated(current, target);
    int position = 0;
    if (ScrollPositionShowingRow(top, m_RowBottoms[m_FocusedRow] - top, GetClientSize().y, current, target, position))
        ScrollTo(position, animate);
}

// --- Array changes ---

void TvkSmartListCtrl::ArrayCallback(void* userData, TvkObservableArrayBase*, int kind, int first, int last)
{
    static_cast<TvkSmartListCtrl*>(userData)->OnArrayChanged(kind, first, last);
}

// first is included and last is not: 3 and 5 stand for rows 3 and 4.
void TvkSmartListCtrl::OnArrayChanged(int kind, int first, int last)
{
    // The layout and the window change at once: a report from another thread would race the
    // painting, so it fails before anything is touched.
    if (!wxThread::IsMain())
        ThrowAssertionFailure("wxThread::IsMain()", kSourceName, __LINE__);
    if (kind == vkacInserted)
        RowsInserted(first, last);
    else if (kind == vkacRemoved)
        RowsRemoved(first, last);
    else if (kind == vkacChanged)
    {
        UpdateRowHeights(first, last, true);
        // A changed item can look different at the same height, which the height update alone
        // would not repaint.
        RefreshItems(first, last);
    }
}

// A positive delta makes room at from; a negative one drops the rows it removes and pulls later
// ones up. With from 2 and delta -2, {1, 3, 5} becomes {1, 3}: row 3 goes and row 5 takes its
// number.
void TvkSmartListCtrl::ShiftSelection(int from, int delta)
{
    // The selection a drag began with moves too: the drag adds it back on every mouse move.
    for (std::set<int>* rows : {&m_Selection, &m_DragBaseSelection})
    {
        std::set<int> moved;
        for (const int row : *rows)
        {
            if (delta < 0 && row >= from && row < from - delta)
                continue;
            moved.insert(row >= from ? row + delta : row);
        }
        rows->swap(moved);
    }
}

// The order matters: held row numbers move first, then the bottoms go in, and then heights are
// asked for, because SetRowHeight works on the layout and looks animations up by row number.
void TvkSmartListCtrl::RowsInserted(int first, int last)
{
    const int length = last - first;
    if (length <= 0)
        return;
    // An array that changed without telling the list (a refused report) has more items than it
    // has rows: the new rows go at the end of the layout rather than past it.
    first = std::min(first, GetRowCount());
    last = first + length;
    m_Animator.ChangeKeys([first, length](TvkslcAnimatorParams& key) {
        if (key.kind == 0 && key.index >= first)
            key.index += length;
        return true;
    });
    if (m_AnchorRow >= first)
        m_AnchorRow += length;
    if (m_Hot.row >= first)
        m_Hot.row += length;
    const int top = GetRowTop(first);
    // New rows start with no height at the top of the row they push down, so later bottoms stay
    // valid until SetRowHeight gives the new ones their size.
    m_RowBottoms.insert(m_RowBottoms.begin() + first, length, top);
    // Comes before the heights are asked for, so an override can move its own data by row before
    // GetItemHeight reads it.
    OnRowsShifted(first, length);
    const int visibleTop = GetViewStart().y + GetClientRect().y;
    // Each animated row takes a group of its own. Rows inserted out of sight, or more than the
    // group limit has room for, get their height at once.
    const bool animate = top >= visibleTop && top < visibleTop + GetClientSize().y &&
                         m_Animator.GetGroupCount() + length <= kMaxAnimationGroups;
    UpdateVisibleRange();
    UpdateRowHeights(first, last, animate);
    ShiftSelection(first, length);
    // The first rows of a list without focus bring the focus to row 0 and select it.
    if (m_FocusedRow < 0)
    {
        m_FocusedRow = 0;
        RefreshItem(0);
        OnFocusChanged(-1);
        SelectRange(0, 1, true);
    }
    else if (m_FocusedRow >= first)
    {
        // The focus stays on its item, whose number has grown; OnFocusChanged still reports the
        // new number.
        const int old = m_FocusedRow;
        m_FocusedRow += length;
        RefreshItem(old);
        RefreshItem(m_FocusedRow);
        OnFocusChanged(old);
    }
    UpdateVisibleRange();
    EnsureFocusVisible(true);
}

void TvkSmartListCtrl::RowsRemoved(int first, int last)
{
    // An array that changed without telling the list (a refused report) has more rows than it.
    last = std::min(last, GetRowCount());
    const int length = last - first;
    if (length <= 0)
        return;
    // Animations of removed rows are refused with false, and those of later rows take the new
    // numbers. Keys of earlier rows and the scroll key pass unchanged.
    m_Animator.ChangeKeys([first, last, length](TvkslcAnimatorParams& key) {
        if (key.kind != 0 || key.index < first)
            return true;
        if (key.index < last)
            return false;
        key.index -= length;
        return true;
    });
    // An anchor of -1 tells UpdateHot that a running drag has lost its first row.
    for (int* row : {&m_AnchorRow, &m_Hot.row})
    {
        if (*row >= first && *row < last)
            *row = -1;
        else if (*row >= last)
            *row -= length;
    }
    // Must be taken before the erase. With bottoms {20, 50, 80, 100}, removing rows 1 and 2 takes
    // 80 - 20 = 60 pixels and leaves {20, 40}.
    const int removedHeight = m_RowBottoms[last - 1] - GetRowTop(first);
    m_RowBottoms.erase(m_RowBottoms.begin() + first, m_RowBottoms.begin() + last);
    for (std::size_t i = static_cast<std::size_t>(first); i < m_RowBottoms.size(); ++i)
        m_RowBottoms[i] -= removedHeight;
    OnRowsShifted(first, -length);
    ShiftSelection(first, -length);
    const int count = GetRowCount();
    if (count == 0)
    {
        if (m_FocusedRow >= 0)
        {
            const int old = m_FocusedRow;
            m_FocusedRow = -1;
            RefreshItem(old);
            OnFocusChanged(old);
        }
    }
    else if (m_FocusedRow >= first)
    {
        const int old = m_FocusedRow;
        // A removed focus passes to the row now at first, and a later one keeps its item. The cap
        // matters at the end: with the last two of five rows removed and the focus on row 4, first
        // is 3 but the last row left is 2.
        const int focus = std::min(old < last ? first : old - length, count - 1);
        if (focus != old)
        {
            RefreshItem(old);
            RefreshItem(focus);
            m_FocusedRow = focus;
            OnFocusChanged(old);
        }
        SelectRange(focus, focus + 1, true);
    }
    UpdateVirtualSize();
    EnsureFocusVisible(true);
    UpdateHotAtLastMouse();
    UpdateVisibleRange();
    // Runs to count + 1 so that the space freed below the last row is repainted.
    RefreshItems(first, count + 1);
}

void TvkSmartListCtrl::SetArray(TvkObservableArrayBase* array)
{
    if (array == m_Array)
        return;
    if (m_Array)
    {
        m_Array->RemoveObserver(&ArrayCallback, this);
        const int count = m_Array->NumElements();
        // Cleared before the rows go, so that overrides called meanwhile count no items of the old
        // array. Extra rows stay, since only the array's own rows are removed.
        m_Array = nullptr;
        if (count > 0)
            RowsRemoved(0, count);
    }
    if (array)
    {
        array->AddObserver(&ArrayCallback, this);
        m_Array = array;
        const int count = array->NumElements();
        if (count > 0)
            RowsInserted(0, count);
    }
}

// Extra rows follow the array's items, so they come and go at the end. With 10 items, going from 3
// extra rows to 1 removes rows 11 and 12. A negative count throws before anything changes.
void TvkSmartListCtrl::SetExtraItemCount(int v)
{
    if (!(v >= 0))
        ThrowAssertionFailure("v >= 0", kSourceName, 123);
    const int items = GetItemCount();
    const int old = m_ExtraRows;
    m_ExtraRows = v;
    if (v < old)
        RowsRemoved(items + v, items + old);
    else if (v > old)
        RowsInserted(items + old, items + v);
}

// --- Selection and focus ---

void TvkSmartListCtrl::SelectRange(int from, int to, bool select)
{
    for (int row = from; row < to; ++row)
    {
        // Rows already in the wanted state are skipped, so repainting is limited to rows that
        // change.
        if ((m_Selection.count(row) != 0) == select)
            continue;
        if (select)
            m_Selection.insert(row);
        else
            m_Selection.erase(row);
        RefreshItem(row);
    }
}

void TvkSmartListCtrl::SetSelectedItems(const std::set<int>& rows)
{
    for (const int row : rows)
        if (!m_Selection.count(row))
            SelectRange(row, row + 1, true);
    // A copy, because SelectRange erases from m_Selection while this loop runs.
    const std::set<int> before = m_Selection;
    for (const int row : before)
        if (!rows.count(row))
            SelectRange(row, row + 1, false);
}

bool TvkSmartListCtrl::GetContiguousSelection(int& from, int& to) const
{
    if (m_Selection.empty())
        return false;
    const int first = *m_Selection.begin();
    const int last = *m_Selection.rbegin();
    // The set is sorted without duplicates, so its span equals its size just when there are no
    // gaps: {3, 4, 5} spans 3, while {3, 5} spans 3 with two rows.
    if (last - first + 1 != static_cast<int>(m_Selection.size()))
        return false;
    from = first;
    to = last + 1;
    return true;
}

// Moves the focus without touching the selection. Asking for the row that already has it does
// nothing, not even scroll.
void TvkSmartListCtrl::SetFocusedItem(int row, bool scroll)
{
    if (row == m_FocusedRow || row < 0 || row >= GetRowCount())
        return;
    const int old = m_FocusedRow;
    RefreshItem(old);
    RefreshItem(row);
    m_FocusedRow = row;
    OnFocusChanged(old);
    if (scroll)
        EnsureFocusVisible(true);
}

// --- Text measuring ---

wxSize TvkSmartListCtrl::MeasureText(const wxString& text, const wxFont& font)
{
    // The context is made by the first paint; until then texts measure 0 by 0.
    if (!m_MeasuringContext)
        return wxSize(0, 0);
    m_MeasuringContext->SetFont(font, *wxBLACK);
    wxDouble width = 0;
    wxDouble height = 0;
    m_MeasuringContext->GetTextExtent(text, &width, &height);
    // Adding 0.49 before rounding pushes fractions up, so 12.02 becomes 13 while 12 stays 12.
    return wxSize(RoundToInt(width + 0.49), RoundToInt(height + 0.49));
}

wxSize TvkSmartListCtrl::MeasureTextHeight(const wxString& text)
{
    wxSize size = MeasureText(text, m_ListFont);
    // The extra pixel lets a link's clickable area reach its underline, which DrawLinks strokes at
    // the measured height. An empty measure stays empty.
    if (size.y != 0)
        ++size.y;
    return size;
}

// --- Defaults of the virtual operations ---

int TvkSmartListCtrl::GetItemHeight(int, int)
{
    return 20;
}
// The defaults draw nothing and offer no parts, so a derived class overrides just the operations
// it needs.
void TvkSmartListCtrl::DrawItem(wxGraphicsContext&, int, const wxSize&, const wxRegion&) {}
void TvkSmartListCtrl::OnFocusChanged(int) {}
int TvkSmartListCtrl::GetLinkCount(int)
{
    return 0;
}
void TvkSmartListCtrl::GetLink(int, int, int&, wxPoint&, wxString&) {}
int TvkSmartListCtrl::GetButtonCount(int)
{
    return 0;
}
void TvkSmartListCtrl::GetButton(int, int, int&, wxPoint&, wxBitmap&, wxBitmap&, wxBitmap&) {}
int TvkSmartListCtrl::GetAreaCount(int)
{
    return 0;
}
void TvkSmartListCtrl::GetArea(int, int, int&, wxRect&) {}
void TvkSmartListCtrl::OnPartClicked(int, int, int) {}
void TvkSmartListCtrl::OnLayoutWidthChanged() {}
void TvkSmartListCtrl::OnVisibleRangeChanged(int, int) {}
void TvkSmartListCtrl::OnRowsShifted(int, int) {}
void TvkSmartListCtrl::OnScrolled() {}
void TvkSmartListCtrl::OnRowHeightChanged(int) {}

// --- Parts and hot tracking ---

TvkSmartListCtrl::HitResult TvkSmartListCtrl::HitTestPoint(const wxPoint& point)
{
    HitResult hit;
    const wxPoint view = GetViewStart();
    const wxPoint listPoint(point.x + view.x, point.y + view.y);
    // The row is kept even when it lies outside the list: a drag clamps it to the nearest end.
    hit.row = RowAtY(listPoint.y);
    hit.valid = hit.row >= 0 && hit.row < GetRowCount();
    // Parts are placed relative to the top left corner of their row, not of the list.
    if (hit.valid)
        hit.hasPart = HitTestParts(hit.row, wxPoint(listPoint.x, listPoint.y - GetRowTop(hit.row)), hit.kind, hit.id);
    return hit;
}

// Hands the id and rectangle of each part of one kind to visit until it returns true, so hit
// testing and looking up by id share one source of geometry. A button without a normal bitmap gets
// an empty rectangle, which no point can hit.
template <typename Visit>
bool TvkSmartListCtrl::VisitParts(int row, int kind, Visit visit)
{
    if (kind == kLink)
        for (int index = 0, count = GetLinkCount(row); index < count; ++index)
        {
            int id = 0;
            wxPoint position;
            wxString text;
            GetLink(row, index, id, position, text);
            if (visit(id, wxRect(position, MeasureTextHeight(text))))
                return true;
        }
    if (kind == kButton)
        for (int index = 0, count = GetButtonCount(row); index < count; ++index)
        {
            int id = 0;
            wxPoint position;
            wxBitmap normal;
            wxBitmap hot;
            wxBitmap pressed;
            GetButton(row, index, id, position, normal, hot, pressed);
            if (visit(id, normal.IsOk() ? wxRect(position, normal.GetSize()) : wxRect()))
                return true;
        }
    if (kind == kArea)
        for (int index = 0, count = GetAreaCount(row); index < count; ++index)
        {
            int id = 0;
            wxRect rect;
            GetArea(row, index, id, rect);
            if (visit(id, rect))
                return true;
        }
    return false;
}

// Where parts overlap, links win over buttons and buttons over areas; within a kind the lower
// index wins. Without a hit, kind and id keep their values.
bool TvkSmartListCtrl::HitTestParts(int row, const wxPoint& point, int& kind, int& id)
{
    for (const int partKind : {kLink, kButton, kArea})
        if (VisitParts(row, partKind, [&](int partId, const wxRect& rect) {
                if (!rect.Contains(point))
                    return false;
                kind = partKind;
                id = partId;
                return true;
            }))
            return true;
    return false;
}

wxRect TvkSmartListCtrl::GetPartRect(int row, int kind, int id)
{
    wxRect found;
    VisitParts(row, kind, [&](int partId, const wxRect& rect) {
        if (partId != id)
            return false;
        found = rect;
        return true;
    });
    return found;
}

void TvkSmartListCtrl::RefreshPart(int row, int kind, int id)
{
    if (row < 0 || row >= GetRowCount())
        return;
    const wxRect part = GetPartRect(row, kind, id);
    if (part.IsEmpty())
        return;
    RefreshRect(CalcScrolledRect(part.x, part.y + GetRowTop(row), part.width, part.height), true);
}

// Runs after mouse events and whenever rows move under a still pointer. It updates the highlighted
// part, extends a selection drag to the row under the pointer and picks the cursor.
void TvkSmartListCtrl::UpdateHot(const wxPoint&, const HitResult& hit)
{
    const HotPart hot{hit.hasPart, hit.hasPart ? hit.kind : 0, hit.hasPart ? hit.id : 0, hit.row};
    if (!(hot == m_Hot))
    {
        // The old part is invalidated as well as the new one, or it would keep its hot picture.
        if (m_Hot.valid)
            RefreshPart(m_Hot.row, m_Hot.kind, m_Hot.id);
        m_Hot = hot;
        if (m_Hot.valid)
            RefreshPart(m_Hot.row, m_Hot.kind, m_Hot.id);
    }
    const int count = GetRowCount();
    if (m_MouseState == 1 && count > 0)
    {
        // A pointer above or below the rows counts as on the first or last row.
        const int reached = std::clamp(hit.row, 0, count - 1);
        SetFocusedItem(reached, true);
        // The range is rebuilt from the selection the drag began with, so rows the pointer leaves
        // again return to their earlier state. While rows are being added, base {2, 8} with anchor
        // 2 gives {2, 3, 4, 5, 8} at row 5 and {2, 3, 8} back at row 3.
        std::set<int> selection = m_DragBaseSelection;
        // A drag whose first row went away has no range left to span.
        for (int row = std::min(m_AnchorRow, reached); m_AnchorRow >= 0 && row <= std::max(m_AnchorRow, reached);
             ++row)
        {
            if (m_DragDeselects)
                selection.erase(row);
            else
                selection.insert(row);
        }
        SetSelectedItems(selection);
    }
    wxStockCursor cursor = wxCURSOR_ARROW;
    if (m_MouseState == 0 && hit.hasPart)
        cursor = wxCURSOR_HAND;
    else if (m_MouseState == 2)
    {
        // While a part is held, the hand shows only over that same part, where releasing counts as
        // a click.
        const bool onPressed =
            hit.hasPart && hit.kind == m_PressedKind && hit.id == m_PressedId && hit.row == m_AnchorRow;
        cursor = onPressed ? wxCURSOR_HAND : wxCURSOR_NO_ENTRY;
    }
    if (cursor != m_Cursor)
    {
        m_Cursor = cursor;
        SetCursor(wxCursor(cursor));
    }
}

void TvkSmartListCtrl::UpdateHotAtLastMouse()
{
    UpdateHot(m_LastMouse, HitTestPoint(m_LastMouse));
}

// --- Keyboard ---

bool TvkSmartListCtrl::NavigationTarget(const wxKeyEvent& event, int& target) const
{
    const bool plain = !event.ControlDown() && !event.AltDown();
    const bool withCtrl = event.ControlDown() && !event.AltDown();
    const int focus = m_FocusedRow;
    const int clientHeight = GetClientSize().y;
    switch (event.GetKeyCode())
    {
    case WXK_UP:
        target = focus - 1;
        return Clamped(plain, target);
    case WXK_DOWN:
        target = focus + 1;
        return Clamped(plain, target);
    case WXK_PAGEUP:
        // A page is one client height measured from the focused row's own edge, so the number of
        // rows passed varies with their heights. Clamped brings a result outside the list back to
        // its first or last row.
        target = RowAtY(GetRowTop(focus) - clientHeight);
        return Clamped(plain, target);
    case WXK_PAGEDOWN:
        target = RowAtY(GetRowBottom(focus) + clientHeight);
        return Clamped(plain, target);
    case WXK_HOME:
        target = 0;
        // Home and End count only with Ctrl; without it they fall through to the default handling
        // in OnChar.
        return Clamped(withCtrl, target);
    case WXK_END:
        target = GetRowCount() - 1;
        return Clamped(withCtrl, target);
    default:
        return false;
    }
}

bool TvkSmartListCtrl::Clamped(bool handled, int& target) const
{
    // Needs at least one row, since std::clamp is undefined when the upper bound is below the
    // lower. OnChar checks the count first.
    target = std::clamp(target, 0, GetRowCount() - 1);
    return handled;
}

void TvkSmartListCtrl::OnChar(wxKeyEvent& event)
{
    const int count = GetRowCount();
    const int key = event.GetKeyCode();
    if (count > 0)
    {
        int target = 0;
        if (NavigationTarget(event, target))
        {
            // At the end of the list the key is still consumed, though nothing moves.
            if (target != m_FocusedRow)
            {
                if (event.ShiftDown())
                {
                    int from = 0;
                    int to = 0;
                    int anchor = m_FocusedRow;
                    // With the focus at one end of an unbroken selection, the other end stays
                    // fixed. Rows 3 to 6 with the focus on 6 become 3 to 7 on Shift+Down and 3 to
                    // 5 on Shift+Up. Otherwise the range starts at the focus.
                    if (GetContiguousSelection(from, to) && (m_FocusedRow == from || m_FocusedRow == to - 1))
                        anchor = m_FocusedRow == from ? to - 1 : from;
                    std::set<int> rows;
                    for (int row = std::min(anchor, target); row <= std::max(anchor, target); ++row)
                        rows.insert(row);
                    SetSelectedItems(rows);
                }
                else
                {
                    SelectRange(0, count, false);
                    SelectRange(target, target + 1, true);
                }
                SetFocusedItem(target, true);
            }
            return;
        }
        // A character event reports Ctrl+A as control code 1.
        if (key == 1 && event.ControlDown() && !event.AltDown() && !event.ShiftDown())
        {
            SelectRange(0, count, true);
            return;
        }
    }
    // Because the list asks for all characters, Tab arrives here instead of moving the focus, so
    // the navigation event is built by hand and offered to the parent.
    if (key == WXK_TAB)
    {
        wxNavigationKeyEvent navigation;
        navigation.SetEventObject(this);
        long flags = wxNavigationKeyEvent::FromTab;
        if (!event.ShiftDown())
            flags |= wxNavigationKeyEvent::IsForward;
        if (event.ControlDown())
            flags |= wxNavigationKeyEvent::WinChange;
        navigation.SetFlags(flags);
        wxWindow* parent = GetParent();
        if (parent && parent->GetEventHandler()->ProcessEvent(navigation))
            return;
    }
    event.Skip();
}

// --- Mouse ---

void TvkSmartListCtrl::HandleLeftDown(const wxMouseEvent& event, const HitResult& hit)
{
    const int row = hit.row;
    if (event.ShiftDown())
    {
        // Shift selects from the focus to the clicked row; the focus moves to that row only
        // afterwards, so the range must be built first.
        const int focus = m_FocusedRow >= 0 ? m_FocusedRow : 0;
        std::set<int> rows;
        for (int i = std::min(row, focus); i <= std::max(row, focus); ++i)
            rows.insert(i);
        SetSelectedItems(rows);
    }
    else if (event.ControlDown())
    {
        const bool wasSelected = m_Selection.count(row) != 0;
        SelectRange(row, row + 1, !wasSelected);
        // A drag that follows a Ctrl click repeats what the click did: starting on a selected row,
        // it deselects the rows it crosses.
        m_DragDeselects = wasSelected;
    }
    else
    {
        SelectRange(0, GetRowCount(), false);
        SelectRange(row, row + 1, true);
    }
    SetFocusedItem(row, true);
    if (!hit.hasPart)
    {
        // Mouse state 0 is idle, 1 a selection drag and 2 a held part. The base is copied after
        // the click has changed the selection, so the drag builds on the result.
        m_MouseState = 1;
        m_DragBaseSelection = m_Selection;
        m_AnchorRow = row;
    }
    else if (!event.ShiftDown() && !event.ControlDown())
    {
        // With Shift or Ctrl, pressing a part changes the selection but does not arm a click on
        // the part.
        m_MouseState = 2;
        m_PressedKind = hit.kind;
        m_PressedId = hit.id;
        m_AnchorRow = row;
    }
}

void TvkSmartListCtrl::OnMouse(wxMouseEvent& event)
{
    m_LastMouse = event.GetPosition();
    const HitResult hit = HitTestPoint(m_LastMouse);
    if ((event.LeftDown() || event.RightDown() || event.MiddleDown()) && FindFocus() != this)
        SetFocusIgnoringChildren();
    if (event.LeftDown() && !HasCapture())
        CaptureMouse();
    else if (event.LeftUp() && HasCapture())
        ReleaseMouse();

    if (event.LeftDown() && m_MouseState == 0 && hit.valid)
        HandleLeftDown(event, hit);
    else if (event.LeftDClick() && hit.valid && !hit.hasPart && m_MouseState == 0 && !event.ShiftDown() &&
             !event.ControlDown() && !event.AltDown())
    {
        // Queued rather than processed here, so the handler runs after this mouse event is
        // finished. QueueEvent takes ownership of the event.
        auto* activated = new wxContextMenuEvent(vkEVT_SMARTLIST_ITEM_ACTIVATED, GetId());
        activated->SetEventObject(this);
        QueueEvent(activated);
    }
    else if (event.RightDown() && m_MouseState == 0 && hit.valid)
    {
        // A right click inside the selection keeps it whole for the menu; one outside it selects
        // just the clicked row.
        if (!m_Selection.count(hit.row))
        {
            SelectRange(0, GetRowCount(), false);
            SelectRange(hit.row, hit.row + 1, true);
        }
        SetFocusedItem(hit.row, true);
        auto* menu = new wxContextMenuEvent(wxEVT_CONTEXT_MENU, GetId(), m_LastMouse);
        menu->SetEventObject(this);
        QueueEvent(menu);
    }
    else if (event.LeftUp())
    {
        const int state = m_MouseState;
        // Reset before the part is reported, so that OnPartClicked runs with the list idle again.
        // A release anywhere but on the pressed part drops the click.
        m_MouseState = 0;
        if (state == 2 && hit.hasPart && hit.row == m_AnchorRow && hit.kind == m_PressedKind &&
            hit.id == m_PressedId)
            OnPartClicked(hit.row, hit.kind, hit.id);
    }
    else if (event.GetEventType() == wxEVT_MOUSEWHEEL)
    {
        int current = 0;
        int target = 0;
        // Steps are counted from the running scroll's end, so quick notches add up instead of
        // being cut short.
        GetScrollPosAnimated(current, target);
        m_Animator.AddGroup(0, kScrollAnimationMilliseconds)
            .Add(kScrollKey, current, WheelScrollTarget(target, event.GetWheelRotation(), event.GetWheelDelta()));
    }
    UpdateHot(m_LastMouse, hit);
}

// Losing the capture ends a drag or a held part without a click, since the release may go
// elsewhere.
void TvkSmartListCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_MouseState = 0;
}

// Scrolls while a selection drag is held beyond the top or bottom edge, by as many pixels per tick
// as the pointer is outside: in a client 200 high, y 230 moves the view 30 down and y -12 moves it
// 12 up. ScrollTo then updates the hot row, which extends the selection even with the pointer at
// rest.
void TvkSmartListCtrl::OnTimer(wxTimerEvent&)
{
    if (m_MouseState != 1)
        return;
    const int y = m_LastMouse.y;
    const int height = GetClientSize().y;
    int distance = 0;
    if (y >= height)
        distance = y - height;
    else if (y < 0)
        distance = y;
    if (distance == 0)
        return;
    double shown = 0;
    double end = 0;
    // Ends a running scroll, such as the one that follows the focus during a drag, so that its
    // frames do not pull the view back.
    m_Animator.GetValue(kScrollKey, true, shown, end);
    ScrollTo(GetViewStart().y + distance, false);
}

void TvkSmartListCtrl::OnScrollWin(wxScrollWinEvent& event)
{
    ScrollPositionFromEvent(event, this);
    // The scroll bar bypasses ScrollTo, so the same follow-up steps are repeated here.
    UpdateHotAtLastMouse();
    UpdateVisibleRange();
    OnScrolled();
}

void TvkSmartListCtrl::OnFocus(wxFocusEvent& event)
{
    // Frames and fills turn grey without the keyboard focus, so the selected rows must be painted
    // anew.
    Refresh();
    event.Skip();
}

void TvkSmartListCtrl::OnSize(wxSizeEvent& event)
{
    const int width = GetClientSize().x;
    if (width != m_LayoutWidth)
    {
        m_LayoutWidth = width;
        // Rows are not measured again here; an override whose heights depend on the width has to
        // update them, and does so before the virtual size is set.
        OnLayoutWidthChanged();
        UpdateVirtualSize();
        Refresh();
    }
    // A change of height alone also alters which rows are in view.
    UpdateVisibleRange();
    event.Skip();
}

// Left empty because OnPaint covers the whole update region itself; erasing first would flicker.
void TvkSmartListCtrl::OnEraseBackground(wxEraseEvent&) {}

// --- Painting ---

void TvkSmartListCtrl::OnPaint(wxPaintEvent&)
{
    if (!m_MeasuringContext)
    {
        m_MeasuringContext = wxGraphicsContext::Create(this);
        m_MeasuringContext->SetFont(m_ListFont, m_LinkColour);
    }
    wxBufferedPaintDC dc(this);
    std::unique_ptr<wxGraphicsContext> context(wxGraphicsContext::Create(dc));
    // Coordinates are pixel edges as given: the separator at height - 0.5 and the selection
    // frame at 0.5 fill whole pixels only without the toolkit's half-pixel shift.
    context->DisableOffset();
    // Kept so that each row can start from it; otherwise the translations of successive rows would
    // add up.
    const wxGraphicsMatrix transform = context->GetTransform();
    const wxRegion& update = GetUpdateRegion();
    const wxRect box = update.GetBox();
    const wxRect listBox = CalcUnscrolledRect(box.x, box.y, box.width, box.height);
    const int count = GetRowCount();
    const int first = std::max(0, RowAtY(listBox.y));
    const int end = std::min(count, RowAtY(listBox.y + listBox.height - 1) + 1);

    const bool focused = FindFocus() == this;
    const auto shade = [focused](const wxColour& colour) { return focused ? colour : AverageGrey(colour); };
    const wxColour outline = shade(HSVToColour(kOutlineHue, kOutlineSaturation, 1));
    const wxColour topFill = shade(HSVToColour(kOutlineHue, kTopFillSaturation, 1));
    const wxColour bottomFill = shade(HSVToColour(kOutlineHue, kBottomFillSaturation, 1));
    const wxGraphicsPen separatorPen = context->CreatePen(wxGraphicsPenInfo(wxColour(220, 220, 220), 1));
    const wxGraphicsPen focusPen = context->CreatePen(wxGraphicsPenInfo(outline, 2));
    const wxGraphicsPen selectionPen = context->CreatePen(wxGraphicsPenInfo(outline, 1));

    for (int row = first; row < end; ++row)
    {
        const int top = GetRowTop(row);
        const int height = m_RowBottoms[row] - top;
        const wxRect window = CalcScrolledRect(0, top, m_LayoutWidth, height);
        // The update region can consist of separate pieces, so a row within its bounding box may
        // still need no painting.
        if (!RectTouchesRegion(update, window))
            continue;
        wxRegion clip(update);
        // The origin moves to the row's corner below, so the clip is shifted into the same
        // coordinates, which DrawItem receives too.
        clip.Offset(-window.x, -window.y);
        clip.Intersect(wxRect(0, 0, window.width, window.height));
        if (clip.IsEmpty())
            continue;
        context->SetTransform(transform);
        context->Translate(window.x, window.y);
        // Clip narrows the present clipping, so without the reset a row would be cut by the one
        // before.
        context->ResetClip();
        context->Clip(clip);

        context->SetPen(*wxTRANSPARENT_PEN);
        context->SetBrush(*wxWHITE_BRUSH);
        DrawRect(*context, 0, 0, window.width, height);
        context->SetPen(separatorPen);
        context->SetBrush(*wxTRANSPARENT_BRUSH);
        StrokeLine(*context, 0, height - 0.5, window.width, height - 0.5);

        const bool selected = m_Selection.count(row) != 0;
        // The inset equals the pen's width, and half of it on each side keeps the stroke inside
        // the row: the focus pen, 2 wide, runs along 1 and covers 0 to 2. The focus frame takes
        // precedence over the selection's, but the fill depends on the selection alone.
        double inset = 0;
        if (row == m_FocusedRow)
        {
            inset = 2;
            context->SetPen(focusPen);
        }
        else if (selected)
        {
            inset = 1;
            context->SetPen(selectionPen);
        }
        else
            context->SetPen(*wxTRANSPARENT_PEN);
        if (selected)
            context->SetBrush(context->CreateLinearGradientBrush(0, 0, 0, height, topFill, bottomFill));
        else
            context->SetBrush(*wxTRANSPARENT_BRUSH);
        DrawRoundedRect(*context, inset / 2, inset / 2, window.width - inset, height - inset, 5);

        DrawItem(*context, row, wxSize(window.width, height), clip);
        DrawLinks(*context, row);
        DrawButtons(*context, row);
    }

    context->SetTransform(transform);
    context->ResetClip();
    context->Clip(update);
    const int totalTop = CalcScrolledRect(0, count > 0 ? m_RowBottoms.back() : 0, 0, 0).y;
    const wxRect below(0, totalTop, GetClientSize().x, std::max(0, GetClientSize().y - totalTop));
    // No row covers this strip and the background is not erased, so it has to be filled here.
    if (below.Intersects(box))
    {
        context->SetPen(*wxTRANSPARENT_PEN);
        context->SetBrush(*wxWHITE_BRUSH);
        DrawRect(*context, below.x, below.y, below.width, below.height);
    }
}

void TvkSmartListCtrl::DrawLinks(wxGraphicsContext& context, int row)
{
    const int count = GetLinkCount(row);
    if (count == 0)
        return;
    // Set again for each row, since DrawItem has just used the same context and may have left
    // another font.
    context.SetFont(m_ListFont, m_LinkColour);
    context.SetPen(context.CreatePen(wxGraphicsPenInfo(m_LinkColour, 1)));
    for (int index = 0; index < count; ++index)
    {
        int id = 0;
        wxPoint position;
        wxString text;
        GetLink(row, index, id, position, text);
        context.DrawText(text, position.x, position.y);
        const wxSize size = MeasureText(text, m_ListFont);
        StrokeLine(context, position.x, position.y + size.y, position.x + size.x, position.y + size.y);
    }
}

void TvkSmartListCtrl::DrawButtons(wxGraphicsContext& context, int row)
{
    for (int index = 0, count = GetButtonCount(row); index < count; ++index)
    {
        int id = 0;
        wxPoint position;
        wxBitmap normal;
        wxBitmap hot;
        wxBitmap pressed;
        GetButton(row, index, id, position, normal, hot, pressed);
        // Skipped here just as VisitParts gives it no area, so a button that is not drawn cannot
        // be clicked either.
        if (!normal.IsOk())
            continue;
        const bool isHot = m_Hot.valid && m_Hot.kind == kButton && m_Hot.id == id && m_Hot.row == row;
        const wxBitmap* shown = &normal;
        // The pressed picture shows only while the pointer is on the held button, and the hot one
        // only when the mouse is idle, so buttons crossed during a drag stay normal. A missing
        // picture falls back to the normal one.
        if (m_MouseState == 2 && isHot && m_PressedKind == kButton && m_PressedId == id && m_AnchorRow == row)
            shown = &pressed;
        else if (isHot && m_MouseState == 0)
            shown = &hot;
        if (!shown->IsOk())
            shown = &normal;
        // Drawn at the normal bitmap's size whichever picture is shown, so that it matches the
        // clickable rectangle.
        context.DrawBitmap(*shown, position.x, position.y, normal.GetWidth(), normal.GetHeight());
    }
}
