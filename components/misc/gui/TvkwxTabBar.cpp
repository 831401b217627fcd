// A custom-drawn strip of equal tabs in one or more rows for picking one of a numbered series.
#include "TvkwxTabBar.h"

#include "MvkwxTabBarObserver.h"
#include "TvkGraphicsDrawing.h"
#include "TvkTabDrawing.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>

#include <algorithm>

// The answer of an observer that does not override this: every tab can be picked.
bool MvkwxTabBarObserver::IsTabEnabled(TvkwxTabBar*, int)
{
    return true;
}

wxIMPLEMENT_DYNAMIC_CLASS(TvkwxTabBar, wxWindow);

wxBEGIN_EVENT_TABLE(TvkwxTabBar, wxWindow)
    EVT_PAINT(TvkwxTabBar::OnPaint)
    EVT_SIZE(TvkwxTabBar::OnSize)
    EVT_MOUSE_EVENTS(TvkwxTabBar::OnMouse)
wxEND_EVENT_TABLE()

namespace
{
// Far from both ends, so that the buttons never stop at a limit; reset after every step.
constexpr int kSpinRange = 10000;
}

// Runs Create at once; its result is dropped here, so a caller who needs to know of a failure must
// call Create itself.
TvkwxTabBar::TvkwxTabBar(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
{
    Create(parent, id, position, size, style);
}

bool TvkwxTabBar::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
{
    if (!wxWindow::Create(parent, id, position, size, style, "panel"))
        return false;
    // The buffered paint DC draws the whole background.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_NormalFont = GetFont();
    m_BoldFont = m_NormalFont.Bold();
    m_VerticalSpin = CreateSpinButton(wxSP_VERTICAL);
    m_HorizontalSpin = CreateSpinButton(wxSP_HORIZONTAL);
    SetInitialSize(size);
    // Comes last because it measures in m_BoldFont and ends in UpdateLayout, which reads the
    // widths of both spin buttons.
    SetTabSizeFromText("999");
    return true;
}

wxSpinButton* TvkwxTabBar::CreateSpinButton(long style)
{
    auto* spin = new wxSpinButton(this, 0, wxDefaultPosition, wxDefaultSize, style, "wxSpinButton");
    spin->SetRange(-kSpinRange, kSpinRange);
    spin->SetValue(0);
    spin->Show();
    spin->Hide();
    PlaceSpinButton(spin);
    // Up steps towards the first tab and down towards the last, for both orientations.
    spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent&) { ScrollBy(-1); });
    spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent&) { ScrollBy(+1); });
    return spin;
}

void TvkwxTabBar::PlaceSpinButton(wxSpinButton* spin)
{
    if (!spin || !spin->GetHandle())
        return;
    // Both buttons share the top right corner: in a client area 200 wide, a button 30 wide goes to
    // x 170.
    const wxPoint corner(GetClientSize().x - spin->GetSize().x, 0);
    if (spin->GetPosition() != corner)
        spin->Move(corner);
}

void TvkwxTabBar::SetMaxRows(int rows)
{
    if (rows == m_Layout.maxRows)
        return;
    m_Layout.maxRows = rows;
    UpdateLayout();
}

// Measures in the bold font so that a highlighted label has room too. A sample of 24 by 15 pixels
// gives tabs of 29 by 20.
void TvkwxTabBar::SetTabSizeFromText(const wxString& sample)
{
    wxClientDC dc(this);
    dc.SetFont(m_BoldFont);
    const wxSize extent = dc.GetTextExtent(sample);
    m_Layout.tabWidth = extent.x + 5;
    m_Layout.tabHeight = extent.y + 5;
    UpdateLayout();
}

// Copies the window and button sizes into m_Layout, lets it work out the rows and which buttons
// are needed, then brings the window into line. Whatever changes one of these inputs must end up
// here.
void TvkwxTabBar::UpdateLayout()
{
    const wxSize client = GetClientSize();
    m_Layout.windowWidth = client.x;
    m_Layout.windowHeight = client.y;
    m_Layout.verticalSpinWidth = m_VerticalSpin ? m_VerticalSpin->GetSize().x : 0;
    m_Layout.horizontalSpinWidth = m_HorizontalSpin ? m_HorizontalSpin->GetSize().x : 0;
    const TvkTabBarLayout::Spins spins = m_Layout.Update();
    InvalidateBestSize();
    // The sizer's new layout sizes this window again, so only a change of the height asked
    // for is passed on: every layout would otherwise start the next one.
    const int bestHeight = BestHeight();
    if (bestHeight != m_LaidOutHeight)
    {
        // Stored before the sizer runs: its layout may size this window and so re-enter
        // UpdateLayout, which then finds the height unchanged and does not start another layout.
        m_LaidOutHeight = bestHeight;
        if (GetContainingSizer())
            GetContainingSizer()->Layout();
    }
    if (m_VerticalSpin && m_VerticalSpin->IsShown() != spins.vertical)
        m_VerticalSpin->Show(spins.vertical);
    if (m_HorizontalSpin && m_HorizontalSpin->IsShown() != spins.horizontal)
        m_HorizontalSpin->Show(spins.horizontal);
    ScrollTo(m_Layout.firstVisible);
    Refresh();
}

void TvkwxTabBar::ScrollTo(int first)
{
    if (m_Layout.ScrollTo(first))
        Refresh();
}

void TvkwxTabBar::ScrollBy(int direction)
{
    if (m_Layout.ScrollBy(direction))
        Refresh();
    // Both buttons go back to 0 even when the layout could not scroll, so the next click again
    // starts from the middle of the range.
    for (wxSpinButton* spin : {m_VerticalSpin, m_HorizontalSpin})
        if (spin)
            spin->SetValue(0);
}

void TvkwxTabBar::EnsureVisible(int index)
{
    if (m_Layout.EnsureVisible(index))
        Refresh();
}

// Two rows of tabs 20 high ask for 43 pixels.
int TvkwxTabBar::BestHeight() const
{
    return m_Layout.tabHeight * m_Layout.rowsShown + 3;
}

wxSize TvkwxTabBar::DoGetBestSize() const
{
    // A width of -1 states no preference. The cached size holds until UpdateLayout invalidates it.
    const wxSize best(-1, BestHeight());
    CacheBestSize(best);
    return best;
}

void TvkwxTabBar::NotifySelected()
{
    if (m_Observer)
        m_Observer->OnTabSelected(this);
}

// Neither checks the index nor tells the observer; both are left to the callers. The old tab is
// refreshed while it is still m_Selection, because RefreshTab takes the selected tab's rectangle
// from that field.
void TvkwxTabBar::ChangeSelection(int index)
{
    RefreshTab(m_Selection);
    m_Selection = index;
    RefreshTab(index);
    EnsureVisible(index);
}

void TvkwxTabBar::SetSelection(int index, bool notify)
{
    // With 5 tabs, -1 to 4 are accepted, -1 clearing the selection. Whether the tab is enabled is
    // not asked.
    if (index == m_Selection || index < -1 || index >= m_Layout.tabCount)
        return;
    ChangeSelection(index);
    if (notify)
        NotifySelected();
}

void TvkwxTabBar::SetTabCount(int count)
{
    // A negative count would move the selection below -1.
    count = std::max(count, 0);
    if (count == m_Layout.tabCount)
        return;
    const int perScreen = m_Layout.rowsShown * m_Layout.tabsPerRow;
    const int oldEnd = m_Layout.firstVisible + perScreen;
    // Set before the selection is touched, since SetSelection checks its index against this count.
    m_Layout.tabCount = count;
    // Keeps the last screen filled: with 20 tabs per screen and the first at 30, a count of 45
    // moves the first to 25, and a count of 12 moves it to 0.
    if (oldEnd > count)
        m_Layout.firstVisible = std::max(count - perScreen, 0);
    if (m_Selection >= count)
    {
        // The last remaining tab takes over; at a count of 0 this gives -1, no selection. The
        // observer is told in either case, before UpdateLayout has run for the new count.
        ChangeSelection(count - 1);
        NotifySelected();
    }
    else if (count > 0 && m_Selection < 0)
        SetSelection(0, true);
    UpdateLayout();
}

void TvkwxTabBar::RefreshTab(int index)
{
    // No selection or no hot tab has no rectangle of its own, so the whole bar is repainted.
    if (index < 0)
        Refresh();
    else
        RefreshRect(m_Layout.TabRect(index, index == m_Selection), true);
}

bool TvkwxTabBar::IsTabEnabled(int index)
{
    return !m_Observer || m_Observer->IsTabEnabled(this, index);
}

void TvkwxTabBar::OnSize(wxSizeEvent& event)
{
    PlaceSpinButton(m_VerticalSpin);
    PlaceSpinButton(m_HorizontalSpin);
    UpdateLayout();
    event.Skip();
}

void TvkwxTabBar::OnMouse(wxMouseEvent& event)
{
    int hit = -1;
    if (!event.Leaving())
    {
        hit = m_Layout.HitTest(event.GetPosition(), m_Selection);
        // The selected tab, drawn over its neighbours, answers for itself.
        if (hit >= 0 && hit != m_Selection && !IsTabEnabled(hit))
            hit = -1;
    }
    // Repaints only when the pointer moves to another tab, not on each motion. Leaving the window
    // or reaching a disabled tab gives -1, which clears the hot tab.
    if (hit != m_HotTab)
    {
        RefreshTab(m_HotTab);
        m_HotTab = hit;
        RefreshTab(hit);
    }
    // A disabled tab has already become -1 above, so it cannot be picked, and a click on the
    // selected tab sends no second notification.
    if (event.GetEventType() == wxEVT_LEFT_DOWN && hit >= 0 && hit != m_Selection)
    {
        ChangeSelection(hit);
        NotifySelected();
    }
    event.Skip();
}

void TvkwxTabBar::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc, GetUpdateRegion());
}

void TvkwxTabBar::Draw(wxDC& dc, const wxRegion& region)
{
    const wxSize client = GetClientSize();
    for (wxRegionIterator it(region); it; ++it)
    {
        dc.SetClippingRegion(it.GetRect());
        dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, 0, client.x, client.y);
        DrawTabLine(dc, TabBaselineColour(), wxPoint(0, client.y - 1), wxPoint(client.x, client.y - 1));
        // Setting a clipping region intersects it with the current one, so without this the next
        // rectangle would be cut down to its overlap with this one.
        dc.DestroyClippingRegion();
    }
    // The observer, asked for labels while the tabs are painted, may change the count: the
    // end is taken anew for every tab.
    for (int index = m_Layout.firstVisible; index < m_Layout.PaintEnd(); ++index)
        if (index != m_Selection)
            PaintTab(dc, region, index);
    // Painted last so that its enlarged rectangle lies over its neighbours.
    if (m_Selection >= m_Layout.firstVisible && m_Selection < m_Layout.PaintEnd())
        PaintTab(dc, region, m_Selection);
}

void TvkwxTabBar::PaintTab(wxDC& dc, const wxRegion& region, int index)
{
    TvkTabLook look;
    look.selected = index == m_Selection;
    look.hot = index == m_HotTab;
    const wxRect rect = m_Layout.TabRect(index, look.selected);
    // Leaves before the observer is asked, so labels are fetched just for tabs that need painting.
    if (!RectTouchesRegion(region, rect))
        return;
    if (m_Observer)
    {
        look.label = m_Observer->GetTabLabel(this, index, look.highlight);
        look.enabled = m_Observer->IsTabEnabled(this, index);
    }
    // The height comes from tabHeight, not from the rectangle, which is enlarged for the selected
    // tab. A rectangle at (40, 0), 29 wide, with tabs 20 high gives a text area at (41, 3) of 27
    // by 17.
    look.textRect = wxRect(rect.x + 1, rect.y + 3, rect.width - 2, m_Layout.tabHeight - 3);
    DrawTab(dc, rect, look, m_NormalFont, m_BoldFont);
}
