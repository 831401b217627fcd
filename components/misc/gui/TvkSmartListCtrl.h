// The owner-drawn, animated list whose rows mirror an observable array plus extra rows.
#pragma once

#include "TvkAnimator.h"

#include <wx/font.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

#include <set>
#include <vector>

class TvkObservableArrayBase;
class wxGraphicsContext;

// Key of the list's animations: kind 0 a row's height (index the row), kind 1 the vertical
// scroll position (index 0).
struct TvkslcAnimatorParams
{
    int kind = 0;
    int index = 0;
    bool operator==(const TvkslcAnimatorParams&) const = default;
};

wxDECLARE_EVENT(vkEVT_SMARTLIST_ITEM_ACTIVATED, wxContextMenuEvent);

// The first row whose bottom lies below y in a table of cumulative row bottoms: -1 without
// rows or for y < 0, the row count for y at or past the total height.
int RowAtYInBottoms(const std::vector<int>& bottoms, int y);

// Where one wheel turn sends the scroll position: steps = rotation / delta notches (rotation
// when delta is 0) of 120 pixels up from where a running scroll is heading, so quick turns add
// up. Fractions of a notch count.
double WheelScrollTarget(int target, int rotation, int delta);

// Whether the view must move to show a row (list coordinates top and height) in a client area
// clientHeight high, judged by where the scroll is heading (target); position is then the end
// of the showing range nearer to the current scroll position.
bool ScrollPositionShowingRow(int top, int height, int clientHeight, int current, int target, int& position);

// Rows have individual heights that the subclass supplies and may carry parts (kind 0 links,
// 1 bitmap buttons, 2 click areas). The base keeps the layout, a multiple selection with a
// focused row, keyboard and mouse handling, hot tracking and animates row insertion, height
// changes and scrolling. The array must report its changes on the GUI thread.
class TvkSmartListCtrl : public wxScrolledWindow
{
public:
    using Animator = TvkAnimator<TvkslcAnimatorParams>;

    static constexpr int kTimerId = 1000;
    static constexpr int kAutoScrollMilliseconds = 50;
    static constexpr int kRowAnimationMilliseconds = 500;
    static constexpr int kScrollAnimationMilliseconds = 300;
    static constexpr int kMaxAnimationGroups = 15;
    static constexpr int kWheelStep = 120;

    enum PartKind
    {
        kLink = 0,
        kButton = 1,
        kArea = 2,
    };

    TvkSmartListCtrl();
    ~TvkSmartListCtrl() override;

    // The window gets wxWANTS_CHARS added; false when it cannot be created.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxASCII_STR(wxPanelNameStr));

    // Observed, not owned; null detaches. The old array's rows leave, the new one's arrive.
    void SetArray(TvkObservableArrayBase* array);
    // count >= 0 rows after the array's rows.
    void SetExtraItemCount(int count);
    int GetItemCount() const;
    int GetRowCount() const { return static_cast<int>(m_RowBottoms.size()); }
    int GetFocusedItem() const { return m_FocusedRow; }
    void GetSelectedItems(std::set<int>& rows) const { rows = m_Selection; }
    void SetSelectedItems(const std::set<int>& rows);
    void SelectRange(int from, int to, bool select);
    // False for an empty selection or one with gaps, else its rows [from, to).
    bool GetContiguousSelection(int& from, int& to) const;
    void SetFocusedItem(int row, bool scroll);
    // In list coordinates.
    void GetItemRect(int row, wxRect& rect) const;
    // current: the height in the layout; target: where its running animation ends.
    void GetItemHeightAnimated(int row, int& current, int& target);
    void GetVisibleRange(int& first, int& last) const
    {
        first = m_VisibleFirst;
        last = m_VisibleLast;
    }
    int GetLayoutWidth() const { return m_LayoutWidth; }
    wxRect CalcScrolledRect(int x, int y, int w, int h) const;
    wxRect CalcUnscrolledRect(int x, int y, int w, int h) const;
    // Rows outside the list are ignored.
    void RefreshItem(int row);
    void RefreshItems(int from, int to);
    void UpdateItemHeight(int row) { UpdateRowHeights(row, row + 1, true); }
    void UpdateItemHeights(int from, int to) { UpdateRowHeights(from, to, true); }
    // Each side of the extent plus 0.49, rounded; (0, 0) before the first paint.
    wxSize MeasureText(const wxString& text, const wxFont& font);
    // In the list font, the height one more when not 0.
    wxSize MeasureTextHeight(const wxString& text);

    int GetRowTop(int row) const;
    // Past the last row: the bottom of the visible area.
    int GetRowBottom(int row) const;
    int RowAtY(int y) const { return RowAtYInBottoms(m_RowBottoms, y); }
    void ScrollTo(int y, bool animate);
    void EnsureFocusVisible(bool animate);
    // The scroll position now and where its animation ends.
    void GetScrollPosAnimated(int& current, int& target);
    int GetMouseState() const { return m_MouseState; }
    wxStockCursor GetStockCursor() const { return m_Cursor; }
    Animator& GetAnimator() { return m_Animator; }
    const wxFont& GetListFont() const { return m_ListFont; }
    const wxColour& GetLinkColour() const { return m_LinkColour; }

protected:
    virtual int GetItemHeight(int row, int layoutWidth);
    // The context is translated to the row's top-left corner and clipped to its exposed part.
    virtual void DrawItem(wxGraphicsContext& context, int row, const wxSize& size, const wxRegion& clip);
    virtual void OnFocusChanged(int previous);
    virtual int GetLinkCount(int row);
    virtual void GetLink(int row, int index, int& id, wxPoint& position, wxString& text);
    virtual int GetButtonCount(int row);
    virtual void GetButton(int row, int index, int& id, wxPoint& position, wxBitmap& normal, wxBitmap& hot,
                           wxBitmap& pressed);
    virtual int GetAreaCount(int row);
    virtual void GetArea(int row, int index, int& id, wxRect& rect);
    virtual void OnPartClicked(int row, int kind, int id);
    virtual void OnLayoutWidthChanged();
    virtual void OnVisibleRangeChanged(int previousFirst, int previousLast);
    // delta > 0: rows inserted at start; delta < 0: rows start to start - delta - 1 removed.
    virtual void OnRowsShifted(int start, int delta);
    virtual void OnScrolled();
    virtual void OnRowHeightChanged(int row);

private:
    struct HitResult
    {
        int row = -1;
        bool valid = false;
        bool hasPart = false;
        int kind = 0;
        int id = 0;
    };
    struct HotPart
    {
        bool valid = false;
        int kind = 0;
        int id = 0;
        int row = -1;
        bool operator==(const HotPart&) const = default;
    };

    static void ArrayCallback(void* userData, TvkObservableArrayBase* array, int kind, int first, int last);
    static void AnimateCallback(void* userData, const TvkslcAnimatorParams* key, double value);
    void OnArrayChanged(int kind, int first, int last);
    void RowsInserted(int first, int last);
    void RowsRemoved(int first, int last);
    void OnAnimate(const TvkslcAnimatorParams& key, double value);
    void SetRowHeight(int row, int height, bool animate, bool stopAnimation);
    void UpdateRowHeights(int from, int to, bool animate);
    void UpdateVirtualSize();
    void UpdateVisibleRange();
    wxRect GetRowsRect(int from, int to) const;
    void ShiftSelection(int from, int delta);

    HitResult HitTestPoint(const wxPoint& point);
    // Calls visit(id, rect) for each part of one kind in the row, rect in row coordinates (empty
    // for a button without a bitmap), until it returns true; whether one did.
    template <typename Visit>
    bool VisitParts(int row, int kind, Visit visit);
    bool HitTestParts(int row, const wxPoint& point, int& kind, int& id);
    wxRect GetPartRect(int row, int kind, int id);
    void RefreshPart(int row, int kind, int id);
    void UpdateHot(const wxPoint& point, const HitResult& hit);
    void UpdateHotAtLastMouse();
    // Whether the key moves the focus, and to which row.
    bool NavigationTarget(const wxKeyEvent& event, int& target) const;
    // target clamped to the rows; returns handled.
    bool Clamped(bool handled, int& target) const;
    void HandleLeftDown(const wxMouseEvent& event, const HitResult& hit);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnScrollWin(wxScrollWinEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnTimer(wxTimerEvent& event);

    void DrawLinks(wxGraphicsContext& context, int row);
    void DrawButtons(wxGraphicsContext& context, int row);

    TvkObservableArrayBase* m_Array = nullptr;
    int m_ExtraRows = 0;
    std::vector<int> m_RowBottoms;
    std::set<int> m_Selection;
    int m_FocusedRow = -1;
    Animator m_Animator;
    wxFont m_ListFont;
    wxColour m_LinkColour{0, 0, 255};
    wxGraphicsContext* m_MeasuringContext = nullptr;
    int m_MouseState = 0;
    int m_AnchorRow = -1;
    bool m_DragDeselects = false;
    std::set<int> m_DragBaseSelection;
    int m_PressedKind = 0;
    int m_PressedId = 0;
    wxPoint m_LastMouse{0, 0};
    wxTimer* m_AutoScrollTimer = nullptr;
    int m_LayoutWidth = 0;
    int m_VirtualHeight = 0;
    int m_VisibleFirst = 0;
    int m_VisibleLast = -1;
    HotPart m_Hot;
    wxStockCursor m_Cursor = wxCURSOR_ARROW;

    wxDECLARE_ABSTRACT_CLASS(TvkSmartListCtrl);
    wxDECLARE_EVENT_TABLE();
};
