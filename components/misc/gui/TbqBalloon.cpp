/*
 * Shows HTML text in a speech balloon whose tail points at a spot in an anchor window. The
 * constructor measures the text, derives the window size from it, then places the window and cuts
 * it to the balloon's outline. One geometry, ComputeShape, serves the outline, the painting and
 * the placement, so the three agree. The balloon follows the anchor's moves and hides on a mouse
 * press or when the timer of ShowFor runs out. Showing and hiding go through Show, which records
 * the last wish for OnShow to enforce.
 */
#include "TbqBalloon.h"

#include "TvkwxStaticHtml.h"

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/region.h>

#include <algorithm>

namespace
{
constexpr int kTimerId = 10000;
constexpr int kCornerRadius = 8;

// A tail on the top or bottom edge adds to the balloon's height, one on the left or right edge to
// its width.
bool IsHorizontal(int side)
{
    return side == bqBalloonTop || side == bqBalloonBottom;
}
}

wxIMPLEMENT_DYNAMIC_CLASS(TbqBalloon, wxFrame);

// The mouse entry delivers moves and releases as well; OnButtonDown itself filters for presses.
wxBEGIN_EVENT_TABLE(TbqBalloon, wxFrame)
    EVT_MOUSE_EVENTS(TbqBalloon::OnButtonDown)
    EVT_TIMER(kTimerId, TbqBalloon::OnTimer)
    EVT_SHOW(TbqBalloon::OnShow)
wxEND_EVENT_TABLE()

TbqBalloon::TbqBalloon()
{
    SetDefaults();
}

TbqBalloon::TbqBalloon(wxWindow* anchor, wxWindowID id, const wxString& html, int width, int tailSide, int tailEnd)
{
    SetDefaults();
    m_Anchor = anchor;
    m_Tail.side = tailSide;
    m_Tail.end = tailEnd;
    // After a failed Create the panel stays null, which UpdatePosition and the destructor test
    // before they touch the anchor.
    if (!Create(anchor, id, wxString(), wxDefaultPosition, wxDefaultSize,
                wxFRAME_SHAPED | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR, wxString()))
        return;
    CreateBalloon(html, width);
}

TbqBalloon::~TbqBalloon()
{
    // The move handler is bound in CreateBalloon, after the panel is made, so a balloon without a
    // panel has nothing to unbind.
    if (m_Anchor && m_Panel)
        m_Anchor->Unbind(wxEVT_MOVE, &TbqBalloon::OnAnchorMove, this);
    m_Timer.Stop();
}

void TbqBalloon::SetDefaults()
{
    m_Text = nullptr;
    m_AnchorPoint = wxPoint(0, 0);
    m_LeftMargin = m_TopMargin = m_RightMargin = m_BottomMargin = 8;
    m_BorderColour = *wxBLACK;
    m_Tail = TbqBalloonTail();
    m_HideOnClick = true;
    m_Panel = nullptr;
    // No valid size until CreateBalloon has measured the text.
    m_Width = m_Height = -1;
}

void TbqBalloon::CreateBalloon(const wxString& html, int width)
{
    m_Panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel");
    m_Panel->SetBackgroundStyle(wxBG_STYLE_COLOUR);
    m_Panel->Bind(wxEVT_PAINT, &TbqBalloon::OnPanelPaint, this);
    m_Text = new TvkwxStaticHtml(m_Panel, wxID_ANY, wxPoint(10, 20), wxSize(1, 1), 0, "StaticHtml");
    // Sized to its text below, the text never scrolls: scroll bars would only take its room.
    m_Text->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    // Mouse events do not propagate from a child to its parent, so the frame's event table would
    // miss presses on the panel and the text that cover it.
    for (wxWindow* window : {static_cast<wxWindow*>(m_Panel), static_cast<wxWindow*>(m_Text)})
        for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN})
            window->Bind(type, &TbqBalloon::OnButtonDown, this);
    m_Text->SetPage(html);

    // Space around the text, with the tail added on its own axis. With margins of 8, a top tail 15
    // long and a width of 200, the text gets 184 across, and the height is 31 more than the
    // text's.
    int horizontal = m_LeftMargin + m_RightMargin;
    int vertical = m_TopMargin + m_BottomMargin;
    (IsHorizontal(m_Tail.side) ? vertical : horizontal) += m_Tail.length;
    const wxSize text = m_Text->CalcLayoutSize(width - horizontal, true);
    m_Text->SetClientSize(text);
    m_Text->Move(m_LeftMargin + (m_Tail.side == bqBalloonLeft ? m_Tail.length : 0),
                 m_TopMargin + (m_Tail.side == bqBalloonTop ? m_Tail.length : 0));
    // Follows the measured text, so the final width can differ from the one asked for.
    m_Width = horizontal + text.x;
    m_Height = vertical + text.y;
    SetSize(m_Width, m_Height);

    m_Anchor->Bind(wxEVT_MOVE, &TbqBalloon::OnAnchorMove, this);
    m_Timer.SetOwner(this, kTimerId);
    // Must come before MakeShape, which fills the body with this colour and picks a mask different
    // from it.
    SetBackgroundColour(wxColour(255, 254, 225));
    UpdatePosition();
    MakeShape();
}

// Paints the balloon over a mask colour and keeps the pixels that differ from the mask as the
// window's region, so the rounded corners and the space beside the tail are cut away.
void TbqBalloon::MakeShape()
{
    const wxColour mask = ChooseMaskColour(m_BorderColour, GetBackgroundColour());
    wxBitmap bitmap(m_Width, m_Height, 24);
    {
        // The inner block ends the DC's hold on the bitmap before the region is read from it.
        wxMemoryDC dc(bitmap);
        dc.SetPen(wxPen(mask));
        dc.SetBrush(wxBrush(mask));
        dc.DrawRectangle(0, 0, m_Width, m_Height);
        DrawBalloon(dc);
    }
    SetShape(wxRegion(bitmap, mask, 0));
}

// The mask must differ from both colours drawn, or the border or body would be cut out of the
// window with it. A border of (1, 2, 3) on another background than (3, 2, 1) gives (3, 2, 1).
wxColour TbqBalloon::ChooseMaskColour(const wxColour& border, const wxColour& background)
{
    const wxColour candidates[] = {wxColour(1, 2, 3), wxColour(3, 2, 1), wxColour(2, 2, 2)};
    for (const wxColour& candidate : candidates)
        if (candidate != border && candidate != background)
            return candidate;
    // Border and background take two of the three at most.
    return candidates[2];
}

TbqBalloonShape TbqBalloon::ComputeShape() const
{
    return ComputeShape(wxSize(m_Width, m_Height), m_Tail);
}

// Works in window coordinates. A size of 200 x 100 with a top tail near the left, length 15,
// offset 20 and width 10, gives a body 200 x 85 starting at y 15, the tip at (20, 0) and the base
// from (20, 15) to (30, 15). The tip lies straight above the first base point, so the tail is a
// right-angled triangle.
TbqBalloonShape TbqBalloon::ComputeShape(const wxSize& size, const TbqBalloonTail& tail)
{
    const int w = size.x;
    const int h = size.y;
    const int l = tail.length;
    TbqBalloonShape shape;
    if (IsHorizontal(tail.side))
    {
        const bool nearLeft = tail.end == bqBalloonLeft;
        const int e = nearLeft ? tail.offset : w - tail.offset;
        const int f = nearLeft ? tail.offset + tail.width : w - tail.offset - tail.width;
        const bool top = tail.side == bqBalloonTop;
        shape.body = top ? wxRect(0, l, w, h - l) : wxRect(0, 0, w, h - l);
        shape.tip = wxPoint(e, top ? 0 : h);
        // The base lies on the body's own edge row, hence the -1 for a bottom tail: with height
        // 100 and length 15 the body's last row is 84.
        const int baseY = top ? l : h - l - 1;
        shape.base1 = wxPoint(e, baseY);
        shape.base2 = wxPoint(f, baseY);
    }
    else
    {
        // The same construction with the axes swapped: offset and width run down the side, the
        // length runs across.
        const bool nearTop = tail.end == bqBalloonTop;
        const int g = nearTop ? tail.offset : h - tail.offset;
        const int k = nearTop ? tail.offset + tail.width : h - tail.offset - tail.width;
        const bool left = tail.side == bqBalloonLeft;
        shape.body = left ? wxRect(l, 0, w - l, h) : wxRect(0, 0, w - l, h);
        shape.tip = wxPoint(left ? 0 : w, g);
        const int baseX = left ? l : w - l - 1;
        shape.base1 = wxPoint(baseX, g);
        shape.base2 = wxPoint(baseX, k);
    }
    return shape;
}

void TbqBalloon::DrawBalloon(wxDC& dc) const
{
    const TbqBalloonShape shape = ComputeShape();
    const wxColour background = GetBackgroundColour();
    dc.SetPen(wxPen(m_BorderColour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
    // The body goes first, so that the tail and then the closing line can paint over its border.
    dc.DrawRoundedRectangle(shape.body, kCornerRadius);
    const wxPoint tail[] = {shape.base1, shape.tip, shape.base2};
    dc.DrawPolygon(3, tail, 0, 0, wxODDEVEN_RULE);
    // The tail opens into the body: no border line between them.
    dc.SetPen(wxPen(background, 1, wxPENSTYLE_SOLID));
    dc.DrawLine(shape.base1, shape.base2);
}

// Passes the colour on to the children, which cover the frame; either may still be null while the
// balloon is being built.
bool TbqBalloon::SetBackgroundColour(const wxColour& colour)
{
    const bool changed = wxFrame::SetBackgroundColour(colour);
    if (m_Text)
        m_Text->SetBackgroundColour(colour);
    if (m_Panel)
        m_Panel->SetBackgroundColour(colour);
    return changed;
}

void TbqBalloon::SetAnchorPoint(const wxPoint& point)
{
    m_AnchorPoint = point;
    UpdatePosition();
}

// Calling it again while the timer runs starts the time afresh.
void TbqBalloon::ShowFor(int milliseconds)
{
    Show(true);
    // A time already past hides at once: the timer would take a negative one as weeks, and
    // -1 as the previous time.
    m_Timer.StartOnce(std::max(milliseconds, 0));
}

void TbqBalloon::UpdatePosition()
{
    if (!m_Anchor || !m_Panel)
        return;
    // Subtracting the tip puts the tip, not the window's corner, on the anchor point: screen point
    // (500, 300) and tip (20, 0) place the window at (480, 300).
    Move(m_Anchor->ClientToScreen(m_AnchorPoint) - ComputeShape().tip);
}

void TbqBalloon::OnAnchorMove(wxMoveEvent& event)
{
    UpdatePosition();
    // The anchor's own handlers still hear of its move.
    event.Skip();
}

void TbqBalloon::OnButtonDown(wxMouseEvent& event)
{
    // Not passed on: a press on a link inside the text never reaches the text.
    if (event.ButtonDown() && m_HideOnClick)
        Show(false);
}

bool TbqBalloon::Show(bool show)
{
    // Recorded before the base call, because OnShow may run inside it and compares against this
    // value.
    m_ShowAsked = show;
    return wxFrame::Show(show);
}

// Hides through wxFrame::Show, since the wish is already recorded as hidden; the hide event that
// follows fails the test, so this does not repeat.
void TbqBalloon::OnShow(wxShowEvent& event)
{
    event.Skip();
    // The toolkit marks a frame shown when the display maps it, even where it was hidden
    // again in between (a short ShowFor): the balloon keeps to what was asked last.
    if (event.IsShown() && !m_ShowAsked)
        wxFrame::Show(false);
}

void TbqBalloon::OnTimer(wxTimerEvent&)
{
    // Goes through Show so that a late display event does not bring the balloon back.
    Show(false);
}

void TbqBalloon::OnPanelPaint(wxPaintEvent&)
{
    // Drawn off screen and copied in one step, which avoids flicker. The panel uses the frame's
    // shape coordinates, so its drawing matches the cut outline.
    wxBufferedPaintDC dc(m_Panel);
    DrawBalloon(dc);
}
