// The bitmap viewer's construction, settings, geometry, deferred refresh and size handling.
#include "TvkBitmapScrollBox.h"

#include "TvkbScaleRotateThread.h"

#include <wx/app.h>

#include <algorithm>
#include <cmath>

// Keeps a bitmap's zoom, rotation, margin and scroll position in step with the window that shows
// it. Setters change the geometry or display settings, then bring the virtual size, loupe and
// painting up to date. A worker prepares a display copy from the bitmap, so it is cancelled before
// the bitmap is replaced. Scrolling and size corrections go through posted events, which run after
// the event that caused them, and a timer drives blinking and automatic scrolling.
wxDEFINE_EVENT(vkEVT_SCROLLBOX_COPY_READY, wxThreadEvent);
wxDEFINE_EVENT(vkEVT_SCROLLBOX_REFRESH, wxCommandEvent);
wxDEFINE_EVENT(vkEVT_SCROLLBOX_SIZE_FIX, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(TvkBitmapScrollBox, wxScrolledWindow);

wxBEGIN_EVENT_TABLE(TvkBitmapScrollBox, wxScrolledWindow)
    EVT_PAINT(TvkBitmapScrollBox::OnPaint)
    EVT_ERASE_BACKGROUND(TvkBitmapScrollBox::OnEraseBackground)
    EVT_MOUSE_EVENTS(TvkBitmapScrollBox::OnMouse)
    EVT_SIZE(TvkBitmapScrollBox::OnSize)
    EVT_TIMER(TvkBitmapScrollBox::kTimerId, TvkBitmapScrollBox::OnTimer)
    EVT_CHAR(TvkBitmapScrollBox::OnChar)
    EVT_SET_FOCUS(TvkBitmapScrollBox::OnFocus)
    EVT_KILL_FOCUS(TvkBitmapScrollBox::OnFocus)
    EVT_SCROLLWIN(TvkBitmapScrollBox::OnScroll)
    EVT_MOUSE_CAPTURE_LOST(TvkBitmapScrollBox::OnCaptureLost)
    wx__DECLARE_EVT0(vkEVT_SCROLLBOX_COPY_READY, wxThreadEventHandler(TvkBitmapScrollBox::OnDisplayCopyReady))
    EVT_COMMAND(wxID_ANY, vkEVT_SCROLLBOX_REFRESH, TvkBitmapScrollBox::OnDeferredRefresh)
    EVT_COMMAND(wxID_ANY, vkEVT_SCROLLBOX_SIZE_FIX, TvkBitmapScrollBox::OnDeferredSizeFix)
wxEND_EVENT_TABLE()

namespace
{
// Windows this small never show both scroll bars' trouble worth a nudge.
constexpr int kSizeFixMinimum = 50;
// A pixel closer than this to an edge of the view is brought to the middle.
constexpr int kVisibleEdge = 30;
}

// Leaves the window itself uncreated, as two-step creation in wxWidgets requires: Create must
// follow. The timer is bound to the viewer here but starts only in Create.
TvkBitmapScrollBox::TvkBitmapScrollBox() : m_Timer(this, kTimerId) {}

TvkBitmapScrollBox::TvkBitmapScrollBox(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                       long style)
    : m_Timer(this, kTimerId)
{
    Create(parent, id, position, size, style);
}

bool TvkBitmapScrollBox::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                long style)
{
    if (!wxScrolledWindow::Create(parent, id, position, size, style | wxVSCROLL | wxHSCROLL | wxALWAYS_SHOW_SB,
                                  "panel"))
        return false;
    // The buffered paint draws every pixel of the client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetInitialSize(size);
    SetScrollRate(m_ScrollUnit, m_ScrollUnit);
    // The period is in milliseconds, so OnTimer runs about 20 times a second, for as long as the
    // viewer exists.
    m_Timer.Start(50);
    m_LabelFont = *wxNORMAL_FONT;
    m_LabelFont.SetPointSize(8);
    m_LabelSize = wxSize(0, 0);
    return true;
}

TvkBitmapScrollBox::~TvkBitmapScrollBox()
{
    m_Timer.Stop();
    // The worker reads the viewer's bitmaps: it is stopped and let go before any member goes.
    CancelDisplayCopy();
}

void TvkBitmapScrollBox::SetBitmap(const TvkMemBitmap& bitmap)
{
    if (!(m_Bitmap != bitmap))
        return;
    // The worker must be gone before m_Bitmap is assigned, because it reads that bitmap. A bitmap
    // that compares equal has already returned above and leaves a running copy undisturbed.
    CancelDisplayCopy();
    m_Bitmap = bitmap;
    ClearDisplayCopy();
    m_Geometry.width = m_Bitmap.GetWidth();
    m_Geometry.height = m_Bitmap.GetHeight();
    UpdateVirtualSize();
    // Repeated here because UpdateVirtualSize returns early when the canvas size stays the same,
    // as it does for a new bitmap of equal dimensions.
    UpdateLoupe();
    FullRepaint();
    StartDisplayCopy();
}

void TvkBitmapScrollBox::ClearBitmap(const wxSize& size)
{
    CancelDisplayCopy();
    ClearDisplayCopy();
    m_Bitmap = TvkMemBitmap();
    // The geometry takes the given size although the bitmap is empty, so scrolling and coordinate
    // conversion still work on an area of that size. No display copy is started.
    m_Geometry.width = size.x;
    m_Geometry.height = size.y;
    UpdateVirtualSize();
    UpdateLoupe();
    FullRepaint();
}

void TvkBitmapScrollBox::SetZoomAndRotation(int zoom, int rotation, bool viewChanged)
{
    if (zoom == m_Geometry.zoom && rotation == m_Geometry.rotation)
        return;
    // Must be read before the geometry changes: the conversion from canvas to pixel uses the old
    // zoom and rotation. The same bitmap pixel is then scrolled back to the middle under the new
    // ones.
    const wxPoint centre = GetVisibleCentre();
    m_Geometry.rotation = rotation;
    m_Geometry.zoom = zoom;
    UpdateVirtualSize();
    const wxRect visible = GetVisibleRect();
    ScrollBitmapPointTo(centre, wxPoint(visible.width / 2, visible.height / 2), viewChanged);
    UpdateLoupe();
    FullRepaint();
    // A worker that still exists is only told to abort; no second one is started beside it.
    if (!m_Worker)
        StartDisplayCopy();
    else
        m_Worker->m_Progress.Abort();
}

void TvkBitmapScrollBox::SetFitToWindow(bool fit)
{
    m_FitMode = fit;
    ZoomToFit();
}

void TvkBitmapScrollBox::ZoomToFit()
{
    if (!m_FitMode)
        return;
    // The fit is computed from the whole window size, not the client area, so scroll bars do not
    // alter it. A nested call through UpdateVirtualSize therefore arrives at the same zoom and
    // returns at once.
    SetZoomAndRotation(FitZoom(GetSize(), m_Geometry.margin, m_Geometry.width, m_Geometry.height, m_Geometry.rotation),
                       m_Geometry.rotation, false);
}

wxSize TvkBitmapScrollBox::GetFitRoom() const
{
    return FitRoom(GetSize(), m_Geometry.margin);
}

void TvkBitmapScrollBox::SetMargin(int margin)
{
    if (margin == m_Geometry.margin)
        return;
    m_Geometry.margin = margin;
    UpdateVirtualSize();
    UpdateLoupe();
    FullRepaint();
}

void TvkBitmapScrollBox::SetDisplayMultipliers(float red, float green, float blue)
{
    if (red == m_Display.red && green == m_Display.green && blue == m_Display.blue)
        return;
    // Only the loupe and the painting are renewed here, as in the two curve setters below; the
    // display copy is not restarted.
    m_Display.red = red;
    m_Display.green = green;
    m_Display.blue = blue;
    UpdateLoupe();
    FullRepaint();
}

void TvkBitmapScrollBox::SetDisplayCurves(const TorxCurvePtr& responseCurve, const TorxCurvePtr& inverseCurve)
{
    if (responseCurve.SharesWith(m_Display.responseCurve) && inverseCurve.SharesWith(m_Display.inverseCurve))
        return;
    m_Display.responseCurve = responseCurve;
    m_Display.inverseCurve = inverseCurve;
    UpdateLoupe();
    FullRepaint();
}

void TvkBitmapScrollBox::SetApplyDisplayCurves(bool linearData)
{
    if (linearData == m_Display.linearData)
        return;
    m_Display.linearData = linearData;
    UpdateLoupe();
    FullRepaint();
}

wxRect TvkBitmapScrollBox::GetVisibleRect() const
{
    const wxPoint start = GetViewStartPixels();
    const wxSize client = GetClientSize();
    return {start.x, start.y, client.x, client.y};
}

wxPoint TvkBitmapScrollBox::GetVisibleCentre() const
{
    const wxRect visible = GetVisibleRect();
    return m_Geometry.CanvasToPixel({visible.x + 0.5 + visible.width / 2, visible.y + 0.5 + visible.height / 2});
}

void TvkBitmapScrollBox::ScrollBitmapPointTo(const wxPoint& pixel, const wxPoint& clientPoint, bool viewChanged)
{
    const wxPoint v = m_Geometry.PixelToCanvas(pixel);
    // Scroll counts in whole scroll units, so the point can land a little off. With a unit of 10,
    // canvas x 437 wanted at client x 200 gives 23 units, and the point appears at 207.
    Scroll((v.x - clientPoint.x) / m_ScrollUnit, (v.y - clientPoint.y) / m_ScrollUnit);
    RequestRefresh(viewChanged);
}

void TvkBitmapScrollBox::CentreOn(const wxPoint& pixel, bool viewChanged)
{
    const wxRect visible = GetVisibleRect();
    ScrollBitmapPointTo(pixel, wxPoint(visible.width / 2, visible.height / 2), viewChanged);
}

void TvkBitmapScrollBox::EnsurePointVisible(const wxPoint& pixel)
{
    const wxPoint v = m_Geometry.PixelToCanvas(pixel);
    const wxRect visible = GetVisibleRect();
    // The distance to the nearest edge, negative when the point lies outside the view. A point 15
    // pixels inside the right edge gives at most 15 and is centred; in a view narrower than 60
    // pixels that happens to every point.
    const int d = std::min({v.x - visible.x, visible.x + visible.width - v.x, v.y - visible.y,
                            visible.y + visible.height - v.y});
    if (d < kVisibleEdge)
        CentreOn(pixel, true);
}

wxRealPoint TvkBitmapScrollBox::BitmapToScreen(const wxPoint& pixel) const
{
    return VirtualToScreen(m_Geometry.BitmapToVirtual({pixel.x + 0.5, pixel.y + 0.5}));
}

wxRealPoint TvkBitmapScrollBox::VirtualToScreen(const wxRealPoint& v) const
{
    // The screen position of the canvas origin: with the client area at screen (100, 50) and the
    // view scrolled by (30, 0), it is (70, 50).
    const wxPoint origin = ClientToScreen(-GetViewStartPixels());
    return {v.x + origin.x, v.y + origin.y};
}

wxPoint TvkBitmapScrollBox::GetViewStartPixels() const
{
    const wxPoint start = GetViewStart();
    return {start.x * m_ScrollUnit, start.y * m_ScrollUnit};
}

void TvkBitmapScrollBox::RefreshAll()
{
    UpdateLoupe();
    FullRepaint();
}

void TvkBitmapScrollBox::FullRepaint()
{
    Refresh(true);
}

void TvkBitmapScrollBox::RefreshVirtualRect(const wxRect& rect)
{
    const wxRect moved(rect.GetPosition() - GetViewStartPixels(), rect.GetSize());
    Refresh(false, &moved);
}

void TvkBitmapScrollBox::UpdateVirtualSize()
{
    const wxSize size = m_Geometry.CanvasSize();
    if (size == m_CanvasSize)
        return;
    // Stored before ZoomToFit, which can come back here through SetZoomAndRotation: the size
    // comparison above then ends the recursion once the canvas has settled.
    m_CanvasSize = size;
    SetVirtualSize(size);
    ZoomToFit();
    UpdateLoupe();
    FullRepaint();
}

void TvkBitmapScrollBox::ScrollToPixels(const wxPoint& canvas, bool viewChanged)
{
    Scroll(canvas.x / m_ScrollUnit, canvas.y / m_ScrollUnit);
    RequestRefresh(viewChanged);
}

void TvkBitmapScrollBox::RequestRefresh(bool viewChanged)
{
    // Once set, the flag stays until the deferred refresh runs, so a later request with false
    // cannot cancel an earlier view change. Requests made while an event is pending share that
    // event.
    if (viewChanged)
        m_ViewChanged = true;
    if (m_RefreshPosted || !wxTheApp)
        return;
    m_RefreshPosted = true;
    wxCommandEvent event(vkEVT_SCROLLBOX_REFRESH, GetId());
    event.SetEventObject(this);
    AddPendingEvent(event);
}

void TvkBitmapScrollBox::OnDeferredRefresh(wxCommandEvent&)
{
    const bool viewChanged = m_ViewChanged;
    // Both flags are cleared before the observer is called, so a scroll it makes in OnViewChanged
    // posts a new refresh instead of being lost.
    m_ViewChanged = false;
    m_RefreshPosted = false;
    if (viewChanged && m_Observer)
        m_Observer->OnViewChanged(this);
    UpdateLoupe();
    FullRepaint();
}

void TvkBitmapScrollBox::OnScroll(wxScrollWinEvent& event)
{
    // The window scrolls only after Skip passes the event on, so the refresh is posted and reads
    // the new position when it runs.
    RequestRefresh(true);
    event.Skip();
}

void TvkBitmapScrollBox::OnSize(wxSizeEvent& event)
{
    ZoomToFit();
    // A size the viewer set itself while nudging posts no further nudge: with some themes the
    // nudge's condition holds for ever.
    if (!m_SizeFixing && GetSize() != m_SizeFixedAt && wxTheApp)
    {
        wxCommandEvent fix(vkEVT_SCROLLBOX_SIZE_FIX, GetId());
        fix.SetEventObject(this);
        AddPendingEvent(fix);
    }
    event.Skip();
}

void TvkBitmapScrollBox::OnDeferredSizeFix(wxCommandEvent&)
{
    const wxSize size = GetSize();
    const wxSize client = GetClientSize();
    // Goes on only if the client area fills the window along at least one axis, so that no scroll
    // bar takes room there. A 300 x 200 window with a 283 x 183 client area is left alone; with
    // 283 x 200 it is nudged.
    if (size.x <= kSizeFixMinimum || size.y <= kSizeFixMinimum || (client.x != size.x && client.y != size.y))
        return;
    // Growing by a pixel and back makes the toolkit lay the scroll bars out again.
    m_SizeFixing = true;
    // Remembered for size events that arrive after m_SizeFixing is cleared again: OnSize posts no
    // further nudge while the window still has this size.
    m_SizeFixedAt = size;
    SetSize(size.x + 1, size.y + 1);
    GetClientSize();
    SetSize(size.x, size.y);
    GetClientSize();
    m_SizeFixing = false;
}

void TvkBitmapScrollBox::OnTimer(wxTimerEvent&)
{
    // Blinking pauses while the viewer is hidden, but the automatic scroll step runs on every
    // tick.
    if (IsShownOnScreen())
        BlinkStep(false);
    AutoScrollStep();
}
