// The image view: one bitmap of any format zoomed, quarter-turned and drawn through a display
// transform, with the owner's points, a rectangle or circle, the pixel read-out and a
// magnifier. Reduced and turned views come from a display copy built on a worker thread.
// GUI thread only.
#pragma once

#include "MvkBitmapScrollBoxObserver.h"
#include "TvkDisplayTransform.h"
#include "TvkMemBitmap.h"
#include "TvkScrollBoxGeometry.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

#include <set>

class TvkbScaleRotateThread;
class wxGraphicsContext;

wxDECLARE_EVENT(vkEVT_SCROLLBOX_COPY_READY, wxThreadEvent);
wxDECLARE_EVENT(vkEVT_SCROLLBOX_REFRESH, wxCommandEvent);
wxDECLARE_EVENT(vkEVT_SCROLLBOX_SIZE_FIX, wxCommandEvent);

class TvkBitmapScrollBox : public wxScrolledWindow
{
public:
    // The id of the 50 ms timer that blinks the selection and scrolls during drags.
    static constexpr int kTimerId = 1000;

    TvkBitmapScrollBox();
    TvkBitmapScrollBox(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = 0);
    ~TvkBitmapScrollBox() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    // Bitmap and owner.
    void SetObserver(MvkBitmapScrollBoxObserver* observer) { m_Observer = observer; }
    // Shares the bitmap's pixels; nothing when they are shared already.
    void SetBitmap(const TvkMemBitmap& bitmap);
    // Shows a placeholder of that size instead of pixels.
    void ClearBitmap(const wxSize& size);
    const TvkMemBitmap& GetBitmap() const { return m_Bitmap; }
    wxSize GetBitmapSize() const { return {m_Geometry.width, m_Geometry.height}; }

    // View settings.
    int GetZoom() const { return m_Geometry.zoom; }
    int GetRotation() const { return m_Geometry.rotation; }
    int GetMargin() const { return m_Geometry.margin; }
    void SetZoomAndRotation(int zoom, int rotation, bool viewChanged);
    void SetZoom(int zoom, bool viewChanged) { SetZoomAndRotation(zoom, m_Geometry.rotation, viewChanged); }
    void SetRotation(int rotation, bool viewChanged) { SetZoomAndRotation(m_Geometry.zoom, rotation, viewChanged); }
    void SetFitToWindow(bool fit);
    bool GetFitToWindow() const { return m_FitMode; }
    void ZoomToFit();
    // The largest bitmap that fitting shows at full size.
    wxSize GetFitRoom() const;
    void SetMargin(int margin);
    void SetDisplayMultipliers(float red, float green, float blue);
    void SetDisplayCurves(const TorxCurvePtr& responseCurve, const TorxCurvePtr& inverseCurve);
    void SetApplyDisplayCurves(bool linearData);
    const TvkScrollBoxGeometry& GetGeometry() const { return m_Geometry; }
    wxSize GetCanvasSize() const { return m_CanvasSize; }

    // Positions and scrolling.
    wxRect GetVisibleRect() const;
    wxPoint GetVisibleCentre() const;
    void ScrollBitmapPointTo(const wxPoint& pixel, const wxPoint& clientPoint, bool viewChanged);
    void CentreOn(const wxPoint& pixel, bool viewChanged);
    void EnsurePointVisible(const wxPoint& pixel);
    wxRealPoint BitmapToVirtual(const wxRealPoint& p) const { return m_Geometry.BitmapToVirtual(p); }
    wxRealPoint VirtualToBitmap(const wxRealPoint& v) const { return m_Geometry.VirtualToBitmap(v); }
    wxRealPoint BitmapToScreen(const wxPoint& pixel) const;
    wxRealPoint VirtualToScreen(const wxRealPoint& v) const;
    wxPoint GetViewStartPixels() const;
    void RefreshAll();
    // The canvas rectangle repainted without erasing.
    void RefreshVirtualRect(const wxRect& rect);

    // The display copy.
    void StartDisplayCopy();
    void CancelDisplayCopy();
    void ClearDisplayCopy();
    const TvkMemBitmap& GetDisplayCopy() const { return m_DisplayCopy; }
    int GetCopyZoom() const { return m_CopyZoom; }
    int GetCopyRotation() const { return m_CopyRotation; }
    bool IsCopyRunning() const { return m_Worker != nullptr; }

    // Points and rectangle.
    wxRect GetRectangle() const { return m_Geometry.rectangle; }
    void SetRectangle(const wxRect& rectangle) { SetRectangle(rectangle, false); }
    void SetRectangle(const wxRect& rectangle, bool notify);
    int GetRectangleMode() const { return m_Geometry.rectangleMode; }
    void SetRectangleMode(int mode);
    void RefreshPoint(int index);
    void RefreshPoints();
    void UpdatePoints();
    void SetSelectedPoints(const std::set<int>& selected);
    void SelectSinglePoint(int index) { SetSelectedPoints({index}); }
    int GetSingleSelectedPoint();
    bool IsDraggingPoint() const { return m_DragMode == 1; }
    bool IsMouseInside() const { return m_MouseInside; }
    void SetPrecisionEnabled(bool enabled) { m_PrecisionEnabled = enabled; }
    bool IsPrecisionEnabled() const { return m_PrecisionEnabled; }
    void MoveMouseTo(const wxRealPoint& screen, bool continueDrag);
    // The point under a canvas position, the last drawn winning; -1 for none.
    int HitTestPoints(const wxPoint& q);
    wxSize GetLabelSize() const { return m_LabelSize; }
    bool GetBlinkPhase() const { return m_BlinkPhase; }
    // Whether the system pointer can be read and moved (X11); otherwise no precision mode.
    static bool CanWarpPointer();

    // Magnifier.
    void SetLoupeEnabled(bool enabled);
    void SetLoupeZoom(int zoom);
    void SetLoupeSize(const wxSize& size);
    void SetLoupeAutoContrast(int percent);
    void SetLoupeShowLabels(bool show);
    int GetLoupeAutoContrast() const { return m_LoupeAutoContrast; }
    bool GetLoupeShowLabels() const { return m_LoupeShowLabels; }
    void UpdateLoupe();
    void PlaceLoupe(const wxPoint& target);
    void RefreshLoupe();
    bool IsLoupeVisible() const { return m_LoupeEnabled && m_LoupeVisible; }
    const TvkLoupeGeometry& GetLoupe() const { return m_Loupe; }

private:
    friend class TvkbScaleRotateThread;

    // Geometry and refresh.
    void UpdateVirtualSize();
    void ScrollToPixels(const wxPoint& canvas, bool viewChanged);
    void RequestRefresh(bool viewChanged);
    void FullRepaint();
    void OnDeferredRefresh(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnDeferredSizeFix(wxCommandEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnCaptureLost(wxMouseCaptureLostEvent&) {}

    // Painting.
    void OnPaint(wxPaintEvent& event);
    // The bitmap to draw on the canvas: the shown one, a matching display copy, or none.
    TvkMemBitmap BitmapToDraw() const;
    void DrawBitmapPart(wxGraphicsContext& context, const wxRect& rect, TvkMemBitmap& bitmap);
    // Dots that stay visible over any pixel: white where the picture is dark.
    void DrawContrastLine(wxGraphicsContext& context, int x, int y, int dx, int dy, int count, bool inLoupe);
    // The bitmap the contrast decisions read: the shown one in the magnifier.
    TvkMemBitmap ContrastBitmap(bool inLoupe) const;
    bool IsDarkAt(const wxPoint& p, bool inLoupe, TvkMemBitmap& bitmap, const TvkPhotometricTransform& transform);

    // Display copy.
    void OnDisplayCopyReady(wxThreadEvent& event);
    // Lets the running worker end, waits for its thread and deletes it.
    void ReleaseWorker();

    // Points and rectangle.
    void DrawPoints(wxGraphicsContext& context, const wxRegion& clip, bool inLoupe);
    void DrawPoint(wxGraphicsContext& context, const wxRegion& clip, const TvkBitmapScrollBoxPoint& point, int index,
                   bool selected, const wxPoint& p, bool inLoupe, bool showLabel, bool dark);
    wxRect GetPointBounds(int shape, const wxPoint& p, const wxRect& area) const;
    bool HitTestPoint(int shape, const wxPoint& p, const wxPoint& q) const;
    void RefreshPointSet(const std::set<int>& indices);
    void DrawRectangleOverlay(wxGraphicsContext& context);
    void RefreshRectangle();
    void BlinkStep(bool reset);
    wxStockCursor GetCursorFor(const wxPoint& q);
    void SetPointerCrosshair(bool shown, const wxPoint& position);
    void OnMouse(wxMouseEvent& event);
    void HandleMouse(wxMouseEvent& event);
    void StartPointDrag(int index, const wxRealPoint& pos);
    void OnDrag(const wxRealPoint& pos, double w);
    void AutoScrollStep();
    void OnChar(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void GetPixelText(int indicator, const wxPoint& pixel);
    TvkBitmapScrollBoxPoint GetPointOf(int index);

    // Magnifier.
    void DrawLoupe(wxGraphicsContext& context, const wxRegion& clip);
    wxRect LoupeShadowRect() const;

    // 12.106 state.
    TvkMemBitmap m_Bitmap;
    TvkScrollBoxGeometry m_Geometry;
    bool m_FitMode = false;
    wxSize m_CanvasSize{0, 0};
    int m_ScrollUnit = 1;
    MvkBitmapScrollBoxObserver* m_Observer = nullptr;
    TvkDisplaySettings m_Display;
    wxFont m_LabelFont;
    wxSize m_LabelSize{0, 0};
    wxBitmap FBufferBitmap;
    wxTimer m_Timer;
    bool m_RefreshPosted = false;
    bool m_ViewChanged = false;
    // The size the viewer last set itself while nudging its scroll bars: a size event for it
    // posts no further nudge.
    wxSize m_SizeFixedAt{-1, -1};
    bool m_SizeFixing = false;

    // 12.107 state.
    TvkMemBitmap m_DisplayCopy;
    int m_CopyZoom = 1;
    int m_CopyRotation = 0;
    int m_PendingZoom = 1;
    int m_PendingRotation = 0;
    TvkbScaleRotateThread* m_Worker = nullptr;
    int m_CancelledWorkers = 0;

    // 12.120 state.
    int m_DragMode = 0;
    wxRealPoint m_DragStart;
    wxPoint m_DragOriginOffset;
    wxPoint m_DragViewStart;
    wxRect m_DragRectangle;
    int m_DragHandle = 0;
    wxStockCursor m_DragCursor = wxCURSOR_NONE;
    bool m_RectangleChanged = false;
    int m_DraggedPoint = -1;
    wxPoint m_PointStart;
    wxPoint m_LastSetPosition;
    bool m_ThresholdPending = false;
    wxRealPoint m_LastPointer;
    wxRealPoint m_SubPixel;
    bool m_PrecisionEnabled = true;
    bool m_PrecisionActive = false;
    double m_AutoScrollX = 0;
    double m_AutoScrollY = 0;
    bool m_MouseInside = false;
    wxRealPoint m_LoupePointer;
    bool m_BlinkPhase = false;
    int m_BlinkCounter = 0;
    bool m_CrosshairShown = false;
    wxPoint m_CrosshairPosition;
    bool m_InMouse = false;
    // Smooth-scroll wheel rotations not yet making a whole notch.
    int m_WheelRest = 0;

    // 12.121 state.
    bool m_LoupeEnabled = true;
    bool m_LoupeVisible = false;
    TvkLoupeGeometry m_Loupe;
    bool m_LoupeLeft = false;
    bool m_LoupeAbove = false;
    int m_LoupeAutoContrast = 0;
    bool m_LoupeShowLabels = true;

    wxDECLARE_DYNAMIC_CLASS(TvkBitmapScrollBox);
    wxDECLARE_EVENT_TABLE();
};
