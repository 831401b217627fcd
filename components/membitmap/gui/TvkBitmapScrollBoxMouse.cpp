// The bitmap viewer's mouse and keyboard: point drags with a threshold and slowed-down
// pointer, automatic scrolling, pans, rectangle edits, wheel and middle-button requests,
// arrow-key nudges, the cursor and the pixel read-out.
#include "TvkBitmapScrollBox.h"

#include "TbqNumeric.h"

#include <wx/cursor.h>
#include <wx/utils.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace
{
// Canvas pixels the pointer must move from the press before a point follows it.
constexpr double kDragThreshold = 7.0;

// Shared by every viewer: a drag step never runs inside another.
bool g_InDrag = false;

// Holds a flag true for one scope and clears it on every way out, exceptions included. It does not
// restore an earlier value, so callers must test the flag and return before making a guard.
class ReentryGuard
{
public:
    explicit ReentryGuard(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~ReentryGuard() { m_Flag = false; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

private:
    bool& m_Flag;
};

// Rounds down on both sides of zero: -0.5 becomes -1, where a plain cast would give 0 and merge
// two pixels.
wxPoint Floor(const wxRealPoint& p)
{
    return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))};
}

// A read-out number as "%g" writes it in the C locale, whatever the user's locale.
wxString FormatSample(double value)
{
    // Six significant digits need at most 13 characters, as in -1.23457e-300, so the conversion
    // cannot run out of room. std::to_chars writes no terminator, hence the explicit length.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return wxString(text, end - text);
}
}

bool TvkBitmapScrollBox::CanWarpPointer()
{
    // Only X11 lets a program read and move the system pointer.
    const char* backend = std::getenv("GDK_BACKEND");
    // The backend variable may hold a list, and only its start counts: "x11,wayland" passes,
    // "wayland,x11" does not.
    return std::getenv("DISPLAY") && (!backend || wxString(backend).StartsWith("x11"));
}

void TvkBitmapScrollBox::OnMouse(wxMouseEvent& event)
{
    // Mouse events that arrive while one is being handled, for instance because the observer runs
    // an event loop, are dropped and not queued.
    if (m_InMouse)
        return;
    const ReentryGuard guard(m_InMouse);
    HandleMouse(event);
}

// Works in canvas coordinates and in a fixed order: find the position, finish a drag whose buttons
// are up, work out slow-down and automatic scrolling, start a new drag, move the pointer if
// needed, and then run the drag step. Cursor, read-out and magnifier come last, because they
// depend on the final position and drag mode.
void TvkBitmapScrollBox::HandleMouse(wxMouseEvent& event)
{
    const wxRect visible = GetVisibleRect();
    const wxPoint viewStart = visible.GetPosition();
    const wxEventType type = event.GetEventType();
    const bool press = type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN;
    const bool buttonEvent = press || type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_UP;
    wxRealPoint pos;
    wxPoint ipos;
    if (buttonEvent)
    {
        // The pointer may run ahead of the precise position.
        pos = m_LastPointer;
        ipos = Floor(pos);
    }
    else
    {
        // Events carry whole pixels, so the pixel centre and the fraction left by MoveMouseTo are
        // added. After a move to 200.8 the fraction is 0.3, and an event at 200 gives 200 + 0.5 +
        // 0.3 = 200.8 again.
        ipos = event.GetPosition() + viewStart;
        pos = wxRealPoint(ipos.x + 0.5 + m_SubPixel.x, ipos.y + 0.5 + m_SubPixel.y);
    }
    if (press && !HasFocus())
        SetFocus();
    // The second press of a quick pair arrives as a double click, so both event types are taken as
    // a press.
    if ((type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_DCLICK) && m_Observer)
        m_Observer->OnWheel(this, m_FitMode ? 2 : 1, 0, m_Geometry.CanvasToPixel(pos), ipos - viewStart);
    if (type == wxEVT_MOUSEWHEEL)
    {
        // Smooth scrolling reports parts of a notch: they count once they make a whole one.
        const int delta = event.GetWheelDelta();
        int notches = event.GetWheelRotation();
        if (delta > 0)
        {
            // With a delta of 120, three rotations of 40 give 0, 0 and then 1 notch, leaving a
            // rest of 0. Integer division truncates towards zero, so backward rotations add up in
            // the same way.
            m_WheelRest += notches;
            notches = m_WheelRest / delta;
            m_WheelRest -= notches * delta;
        }
        if (notches != 0 && m_Observer)
            m_Observer->OnWheel(this, 0, -notches, m_Geometry.CanvasToPixel(pos), ipos - viewStart);
    }
    // A drag ends on the first event that finds no button down, not on a particular release event,
    // so a release that never reached this window still ends it. While a second button is held the
    // drag goes on.
    if (m_DragMode != 0 && !event.ButtonIsDown(wxMOUSE_BTN_ANY))
    {
        const int ended = m_DragMode;
        // Cleared before the observer is called, so that IsDraggingPoint already answers false
        // inside its callbacks.
        m_DragMode = 0;
        if (HasCapture())
            ReleaseMouse();
        if (ended == 1)
        {
            RefreshPoint(m_DraggedPoint);
            RefreshLoupe();
            if (m_Observer)
                m_Observer->OnPointDragged(this, m_DraggedPoint);
        }
        else if (ended == 4 && m_RectangleChanged && m_Observer)
            m_Observer->OnRectangleDragged(this);
    }
    // The slow-down factor. A reduced view is slowed by its reduction and Ctrl multiplies by 8:
    // zoom -4 gives 4, or 32 with Ctrl. Enlarged views are slowed only with Ctrl.
    double w = 1;
    if ((event.AltDown() || event.LeftIsDown()) && m_PrecisionEnabled && m_DragMode != 2 && CanWarpPointer())
    {
        w = m_Geometry.zoom <= -2 ? -m_Geometry.zoom : 1;
        if (event.ControlDown())
            w *= 8;
    }
    m_AutoScrollX = m_AutoScrollY = 0;
    if (m_DragMode == 1)
    {
        // The scroll step is half the distance past the view edge, divided by the slow-down. A
        // pointer 20 pixels left of the view gives -10 per step at w = 1 and -2.5 at w = 4.
        const double e = 0.5 / w;
        if (pos.x < visible.x)
            m_AutoScrollX = (pos.x - visible.x) * e;
        else if (pos.x >= visible.x + visible.width)
            m_AutoScrollX = (pos.x - (visible.x + visible.width)) * e;
        if (pos.y < visible.y)
            m_AutoScrollY = (pos.y - visible.y) * e;
        else if (pos.y >= visible.y + visible.height)
            m_AutoScrollY = (pos.y - (visible.y + visible.height)) * e;
    }
    wxRealPoint target = pos;
    bool warp = false;
    if (w == 1)
        m_PrecisionActive = false;
    else if (m_PrecisionActive)
    {
        // With w = 4, a move from 100.5 to 108.5 is cut to 102.5 and the pointer is put back
        // there. The event that turns the slow-down on only arms it. An axis that is scrolling
        // automatically is left alone, or the pointer could hardly get further past the edge.
        if (m_AutoScrollX == 0)
        {
            target.x = m_LastPointer.x + (pos.x - m_LastPointer.x) / w;
            warp = true;
        }
        if (m_AutoScrollY == 0)
        {
            target.y = m_LastPointer.y + (pos.y - m_LastPointer.y) / w;
            warp = true;
        }
    }
    else
        m_PrecisionActive = true;
    if (type == wxEVT_LEFT_DOWN && m_DragMode == 0)
    {
        // A press goes to a point first, then to a rectangle handle, and only then to the observer
        // as a click. GetCursorFor tests in the same order, so the cursor announces what a press
        // will do.
        const int hit = HitTestPoints(ipos);
        if (hit < 0)
        {
            const TvkRectangleHit handle = m_Geometry.HitTestRectangle(ipos);
            m_DragStart = pos;
            m_DragOriginOffset = m_Geometry.OriginOffset();
            if (handle.code != 0)
            {
                // Kept relative to the window, unlike the canvas position used by the other drags,
                // so that scrolling alone does not change the rectangle.
                m_DragStart = wxRealPoint(pos.x - viewStart.x, pos.y - viewStart.y);
                m_DragRectangle = m_Geometry.rectangle;
                m_DragMode = 4;
                m_RectangleChanged = false;
                m_DragHandle = handle.code;
                m_DragCursor = handle.cursor;
                CaptureMouse();
            }
            else
            {
                const wxPoint pixel = m_Geometry.CanvasToPixel(pos);
                if (m_Observer && pixel.x >= 0 && pixel.y >= 0 && pixel.x < m_Geometry.width &&
                    pixel.y < m_Geometry.height)
                {
                    // The observer may set this to a point, which is then dragged by the same
                    // press; left at -1, no drag starts.
                    int index = -1;
                    m_Observer->OnClick(this, pixel, false, index);
                    if (index >= 0)
                        StartPointDrag(index, pos);
                }
            }
        }
        else
        {
            StartPointDrag(hit, pos);
            // The pointer jumps onto the point.
            const TvkBitmapScrollBoxPoint point = GetPointOf(hit);
            target = m_Geometry.BitmapToVirtual({point.x + 0.5, point.y + 0.5});
            warp = true;
        }
    }
    if (type == wxEVT_RIGHT_DOWN && m_DragMode == 0)
    {
        const int hit = HitTestPoints(ipos);
        if (hit < 0)
        {
            m_DragOriginOffset = m_Geometry.OriginOffset();
            m_DragStart = pos;
            m_DragViewStart = viewStart;
            m_DragMode = event.AltDown() ? 3 : 2;
            CaptureMouse();
        }
        else if (m_Observer)
        {
            std::set<int> selected;
            m_Observer->GetSelectedPoints(this, selected);
            // A right press on a point that is already selected keeps the whole selection, so the
            // notification can apply to all of it.
            if (selected.count(hit) == 0)
                SelectSinglePoint(hit);
            m_Observer->OnNotify(this, 3);
        }
    }
    // From here on the position is where the pointer was put, not what the event reported. If the
    // pointer cannot be moved, the event's position stands. MoveMouseTo is told not to continue
    // the drag because OnDrag follows below.
    if (warp && CanWarpPointer())
    {
        MoveMouseTo(VirtualToScreen(target), false);
        pos = target;
        ipos = Floor(target);
    }
    m_LastPointer = pos;
    OnDrag(pos, w);
    const wxStockCursor cursor = GetCursorFor(ipos);
    const bool leaving = type == wxEVT_LEAVE_WINDOW;
    // The cross is shown by the viewer itself through SetPointerCrosshair, so the system cursor is
    // blanked to avoid showing two.
    const bool crosshair = !leaving && cursor == wxCURSOR_CROSS;
    SetPointerCrosshair(crosshair, ipos);
    SetCursor(wxCursor(crosshair ? wxCURSOR_BLANK : leaving ? wxCURSOR_ARROW : cursor));
    m_LoupePointer = pos;
    int indicator = 0;
    // Only enter and leave events change this state; the others keep it.
    const bool inside = leaving ? false : type == wxEVT_ENTER_WINDOW ? true : m_MouseInside;
    if (inside != m_MouseInside)
    {
        m_MouseInside = inside;
        if (m_Observer)
            m_Observer->OnMouseInsideChanged(this);
        indicator = inside ? 1 : -1;
    }
    GetPixelText(indicator, m_Geometry.CanvasToPixel(pos));
    // OnDrag has already updated the magnifier, but before the new pointer position and inside
    // state were stored, so it is done once more.
    UpdateLoupe();
}

// Needs an observer to be set. The observer is told last, when the drag state is complete. The
// point itself stays put until OnDrag sees the threshold passed.
void TvkBitmapScrollBox::StartPointDrag(int index, const wxRealPoint& pos)
{
    m_DragStart = pos;
    m_DragOriginOffset = m_Geometry.OriginOffset();
    SelectSinglePoint(index);
    m_DragMode = 1;
    m_DraggedPoint = index;
    CaptureMouse();
    const TvkBitmapScrollBoxPoint point = GetPointOf(index);
    m_PointStart = m_LastSetPosition = wxPoint(point.x, point.y);
    RefreshPoint(index);
    m_ThresholdPending = true;
    m_Observer->OnPointClicked(this, index);
}

// Each step works from the total movement since the press, not from the previous step, so rounding
// does not build up and a skipped step is made good by the next one.
void TvkBitmapScrollBox::OnDrag(const wxRealPoint& pos, double w)
{
    if (g_InDrag)
        return;
    const ReentryGuard guard(g_InDrag);
    const wxPoint offset = m_Geometry.OriginOffset();
    // For a pan in mode 2, the view start minus d brings the grabbed canvas position back under
    // the pointer, so the next event starts again from a difference near zero.
    const wxRealPoint d(pos.x - m_DragStart.x + offset.x - m_DragOriginOffset.x,
                        pos.y - m_DragStart.y + offset.y - m_DragOriginOffset.y);
    const wxPoint viewStart = GetViewStartPixels();
    if (m_DragMode == 1 && m_Observer)
    {
        // The threshold is tested per axis and shrinks with the slow-down: at w = 4 it is 7 / 4 =
        // 1.75 canvas pixels, which takes the same hand movement as 7 at full speed. Once passed,
        // it stays passed until the next press on a point.
        if (m_ThresholdPending && (std::abs(d.x) > kDragThreshold / w || std::abs(d.y) > kDragThreshold / w))
        {
            m_ThresholdPending = false;
            RefreshPoint(m_DraggedPoint);
        }
        // An empty viewer has no pixel to put the point on.
        if (!m_ThresholdPending && m_Geometry.width >= 1 && m_Geometry.height >= 1)
        {
            // The movement is added to the centre of the starting pixel and the sum converted
            // back, which keeps the offset between pointer and point. The clamp then holds the
            // point on the bitmap; in a bitmap 100 wide, x stays within 0 to 99.
            const wxRealPoint c = m_Geometry.BitmapToVirtual({m_PointStart.x + 0.5, m_PointStart.y + 0.5});
            wxPoint p = m_Geometry.CanvasToPixel({c.x + d.x, c.y + d.y});
            p.x = std::clamp(p.x, 0, m_Geometry.width - 1);
            p.y = std::clamp(p.y, 0, m_Geometry.height - 1);
            if (p != m_LastSetPosition)
            {
                // Invalidates the point where it was, then again after the move where it is now.
                RefreshPoint(m_DraggedPoint);
                m_Observer->SetPointPosition(this, m_DraggedPoint, p);
                RefreshPoint(m_DraggedPoint);
                m_LastSetPosition = p;
            }
        }
    }
    else if (m_DragMode == 2)
        ScrollToPixels(wxPoint(static_cast<int>(viewStart.x - d.x), static_cast<int>(viewStart.y - d.y)), true);
    else if (m_DragMode == 3)
    {
        const wxRect visible = GetVisibleRect();
        // Pointer travel is scaled so that crossing the view covers all of the hidden canvas. With
        // a canvas of 3000 and a view of 1000 the factor is 2, and 100 pixels to the right move
        // the view start 200 to the left.
        const double mx = (pos.x - viewStart.x) - (m_DragStart.x - m_DragViewStart.x);
        const double my = (pos.y - viewStart.y) - (m_DragStart.y - m_DragViewStart.y);
        const double gx = visible.width > 0 ? double(m_CanvasSize.x - visible.width) / visible.width : 1.0;
        const double gy = visible.height > 0 ? double(m_CanvasSize.y - visible.height) / visible.height : 1.0;
        ScrollToPixels(wxPoint(static_cast<int>(m_DragViewStart.x - gx * mx),
                               static_cast<int>(m_DragViewStart.y - gy * my)),
                       true);
    }
    else if (m_DragMode == 4)
    {
        const double dx = pos.x - viewStart.x - m_DragStart.x;
        const double dy = pos.y - viewStart.y - m_DragStart.y;
        const wxRect changed = EditRectangle(m_DragRectangle, m_DragHandle, dx, dy, m_Geometry.rectangleMode == 2,
                                             m_Geometry.rotation, m_Geometry.zoom);
        if (changed != m_Geometry.rectangle)
        {
            SetRectangle(changed, true);
            m_RectangleChanged = true;
            UpdateLoupe();
            // Paints at once, after the magnifier has added its own area, so both follow the
            // pointer together.
            Update();
        }
    }
    UpdateLoupe();
}

void TvkBitmapScrollBox::AutoScrollStep()
{
    if (m_AutoScrollX == 0 && m_AutoScrollY == 0)
        return;
    const wxPoint start = GetViewStartPixels();
    // The cast drops fractions, so a step below one pixel does not scroll.
    const wxPoint target(start.x + static_cast<int>(m_AutoScrollX), start.y + static_cast<int>(m_AutoScrollY));
    Scroll(target.x / m_ScrollUnit, target.y / m_ScrollUnit);
    RequestRefresh(true);
    // A still pointer sends no events while the canvas moves beneath it, so the drag step is run
    // here with the pointer's window position and the new view start.
    const wxPoint client = ScreenToClient(wxGetMousePosition());
    OnDrag({client.x + target.x + 0.5 + m_SubPixel.x, client.y + target.y + 0.5 + m_SubPixel.y}, 1);
}

void TvkBitmapScrollBox::MoveMouseTo(const wxRealPoint& screen, bool continueDrag)
{
    const int ix = static_cast<int>(std::floor(screen.x));
    const int iy = static_cast<int>(std::floor(screen.y));
    if (CanWarpPointer())
    {
        const wxPoint now = wxGetMousePosition();
        // The pointer is moved only when it is not on that pixel yet, but the fraction below is
        // stored in either case: 300.25 becomes pixel 300 and fraction -0.25.
        if (now != wxPoint(ix, iy))
            WarpPointer(ix - ClientToScreen(wxPoint(0, 0)).x, iy - ClientToScreen(wxPoint(0, 0)).y);
        m_SubPixel = wxRealPoint(screen.x - ix - 0.5, screen.y - iy - 0.5);
    }
    // Without a pointer to move the drag still follows, so that the point keeps to the pointer.
    if (continueDrag)
    {
        const wxPoint client = ScreenToClient(wxPoint(ix, iy));
        const wxPoint start = GetViewStartPixels();
        OnDrag({client.x + start.x + (screen.x - ix), client.y + start.y + (screen.y - iy)}, 1);
    }
}

wxStockCursor TvkBitmapScrollBox::GetCursorFor(const wxPoint& q)
{
    switch (m_DragMode)
    {
    case 1:
        return m_ThresholdPending ? wxCURSOR_HAND : wxCURSOR_BLANK;
    case 2:
    case 3:
        return wxCURSOR_SIZING;
    case 4:
        return m_DragCursor;
    default:
        break;
    }
    if (HitTestPoints(q) >= 0)
        return wxCURSOR_HAND;
    const TvkRectangleHit handle = m_Geometry.HitTestRectangle(q);
    return handle.code != 0 ? handle.cursor : wxCURSOR_CROSS;
}

void TvkBitmapScrollBox::OnChar(wxKeyEvent& event)
{
    static constexpr struct
    {
        int key;
        int dx;
        int dy;
    } kArrows[] = {{WXK_LEFT, -1, 0}, {WXK_UP, 0, -1}, {WXK_RIGHT, 1, 0}, {WXK_DOWN, 0, 1}};
    const auto* arrow = std::find_if(std::begin(kArrows), std::end(kArrows),
                                     [&event](const auto& a) { return a.key == event.GetKeyCode(); });
    if (arrow == std::end(kArrows) || event.ControlDown() || event.AltDown())
    {
        event.Skip();
        return;
    }
    const int k = GetSingleSelectedPoint();
    if (k < 0)
        return;
    // Arrows act as seen on the screen: in a view turned by a quarter, Right changes the bitmap's
    // y instead of its x.
    const wxRealPoint direction = UnrotateVector({double(arrow->dx), double(arrow->dy)}, m_Geometry.rotation);
    const TvkBitmapScrollBoxPoint point = GetPointOf(k);
    const wxPoint moved(point.x + static_cast<int>(direction.x), point.y + static_cast<int>(direction.y));
    // At the border the key is used up without effect and is not passed on.
    if (moved.x < 0 || moved.y < 0 || moved.x >= m_Geometry.width || moved.y >= m_Geometry.height)
        return;
    RefreshPoint(k);
    m_Observer->SetPointPosition(this, k, moved);
    RefreshPoint(k);
    // Placed directly, because UpdateLoupe would choose the pixel under the pointer while the
    // mouse is inside.
    PlaceLoupe(moved);
}

void TvkBitmapScrollBox::OnFocus(wxFocusEvent& event)
{
    RefreshPoint(GetSingleSelectedPoint());
    event.Skip();
}

void TvkBitmapScrollBox::GetPixelText(int indicator, const wxPoint& p)
{
    if (!m_Observer)
        return;
    wxString text;
    if (p.x >= 0 && p.y >= 0 && p.x < m_Geometry.width && p.y < m_Geometry.height)
    {
        text = wxString::Format("(%d,%d)", p.x, p.y);
        // Samples are read only where the shown bitmap has them: an empty viewer has a size
        // but no rows.
        if (p.x < m_Bitmap.GetWidth() && p.y < m_Bitmap.GetHeight())
        {
            const TvkPixelFormat format = m_Bitmap.GetPixelFormat();
            const int channels = format.NumChannels();
            // An even channel count means that the last channel is alpha. With one or two
            // channels, green and blue read channel 0, so a grey value appears three times.
            const bool alpha = channels % 2 == 0;
            const int g = channels >= 3 ? 1 : 0;
            const int b = channels >= 3 ? 2 : 0;
            m_Bitmap.BeginRead();
            const std::uint8_t* line = m_Bitmap.GetLine(p.y);
            // Counts samples, not bytes; the casts below scale it to the sample size. Pixel 10
            // with four channels starts at sample 40 and has its alpha at 43.
            const std::size_t first = static_cast<std::size_t>(p.x) * channels;
            double samples[4] = {0, 0, 0, 0};
            for (int c = 0; c < channels; ++c)
            {
                if (format.DataType() == vkpf8BitInt)
                    samples[c] = line[first + c];
                else if (format.DataType() == vkpf16BitInt)
                    samples[c] = reinterpret_cast<const std::uint16_t*>(line)[first + c];
                else
                    samples[c] = RoundToSignificantDigits(reinterpret_cast<const float*>(line)[first + c], 3, true);
            }
            // The line pointer is not used after this; the text is made from the copied samples.
            m_Bitmap.EndRead();
            if (format.DataType() == vkpf32BitFloat)
            {
                text += "  r=" + FormatSample(samples[0]) + "  g=" + FormatSample(samples[g]) +
                        "  b=" + FormatSample(samples[b]);
                if (alpha)
                    text += "  a=" + FormatSample(samples[channels - 1]);
            }
            else
            {
                text += wxString::Format("  r=%d  g=%d  b=%d", int(samples[0]), int(samples[g]), int(samples[b]));
                if (alpha)
                    text += wxString::Format("  a=%d", int(samples[channels - 1]));
            }
        }
    }
    // Also called with an empty text when the position is off the bitmap, so that the observer can
    // clear an old read-out.
    m_Observer->OnPixelInfo(this, indicator, text);
}
