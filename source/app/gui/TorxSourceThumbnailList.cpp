// The thumbnail strip's window: creation, metrics, the buffered paint and the ancestors' layout.
#include "TorxSourceThumbnailList.h"

#include "TorxSourceThumbnailStrip.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>

// Shows a horizontally scrolling row of thumbnails whose layout is computed by a separate strip
// object. Create makes the strip and registers a listener on it; a layout change then updates the
// virtual width and repaints. Painting asks the strip for a plan of the area to be redrawn and
// draws each planned item, shifted by the scroll position. Create must have succeeded before a
// collection or thumbnail size is set, since those calls use the strip unchecked.
wxIMPLEMENT_DYNAMIC_CLASS(TorxSourceThumbnailList, wxScrolledWindow);

namespace
{
// Where the system gives no height for a horizontal scroll bar.
constexpr int kFallbackScrollBarHeight = 20;
}

// Leaves the window uncreated and the strip null, for two-step creation through Create.
TorxSourceThumbnailList::TorxSourceThumbnailList() = default;

TorxSourceThumbnailList::TorxSourceThumbnailList(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                 const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

TorxSourceThumbnailList::~TorxSourceThumbnailList()
{
    // The strip leaves its collection and project as it goes; the window must not hear of it.
    if (m_Strip)
        m_Strip->SetLayoutListener(nullptr);
}

bool TorxSourceThumbnailList::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style)
{
    if (!wxScrolledWindow::Create(parent, id, pos, size, style))
        return false;
    // One scroll unit is one pixel, so the strip's width in pixels can serve directly as the
    // virtual width.
    SetScrollRate(1, 1);
    int scrollBarHeight = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
    if (scrollBarHeight <= 0)
        scrollBarHeight = kFallbackScrollBarHeight;
    m_Strip = std::make_unique<TorxSourceThumbnailStrip>(scrollBarHeight);
    // The lambda holds a bare this, which is why the destructor removes the listener before the
    // strip is destroyed.
    m_Strip->SetLayoutListener([this] { OnLayout(); });
    // wxAutoBufferedPaintDC requires this style; the system then erases nothing and OnPaint must
    // fill the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &TorxSourceThumbnailList::OnPaint, this);
    Bind(wxEVT_SIZE, &TorxSourceThumbnailList::OnSize, this);
    OnLayout();
    return true;
}

void TorxSourceThumbnailList::SetBitmapCollection(TorxProjectBitmapCollection* collection)
{
    m_Strip->SetBitmapCollection(collection);
}

void TorxSourceThumbnailList::SetThumbnailSize(int width, int height)
{
    m_Strip->SetThumbnailSize(width, height);
    // Best sizes are cached, so the window's own and then each ancestor's must be dropped before
    // that ancestor lays out its children. The walk ends with the top-level window, whose owner is
    // not affected.
    InvalidateBestSize();
    for (wxWindow* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        ancestor->InvalidateBestSize();
        ancestor->Layout();
        if (ancestor->IsTopLevel())
            break;
    }
}

wxSize TorxSourceThumbnailList::DoGetBestSize() const
{
    // The size may be asked for before Create has made the strip; -1 leaves a dimension
    // unspecified, as the width is throughout.
    return {-1, m_Strip ? m_Strip->GetBestHeight() : -1};
}

void TorxSourceThumbnailList::OnLayout()
{
    // Only horizontally: the height of the virtual area is 1.
    SetVirtualSize(m_Strip->GetVirtualWidth(), 1);
    Refresh();
}

void TorxSourceThumbnailList::OnSize(wxSizeEvent& event)
{
    // The plan depends on the client height, so the whole window is repainted, not just the newly
    // exposed part. Skip lets the scrolling base handle the event too.
    Refresh();
    event.Skip();
}

void TorxSourceThumbnailList::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DoPrepareDC(dc);
    int viewX = 0;
    int viewY = 0;
    // Gives the scroll offset: scrolled 300 pixels to the right, viewX is 300, and an item planned
    // at client x 20 is drawn at 320, which the prepared context maps back to 20.
    CalcUnscrolledPosition(0, 0, &viewX, &viewY);
    const wxSize client = GetClientSize();
    const wxSize virtualSize = GetVirtualSize();

    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The virtual height is only 1, so the larger of both sizes is taken to cover the visible area
    // at any scroll position.
    dc.DrawRectangle(0, 0, std::max(client.x, virtualSize.x), std::max(client.y, virtualSize.y));
    // An item without a bitmap is drawn as an unfilled box with a black outline.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 1));

    // The plan works in client coordinates; the prepared device context in virtual ones.
    const wxRect box = GetUpdateRegion().GetBox();
    const auto plan = m_Strip->PlanPaint(client.y, viewX, viewY, {box.x, box.y, box.width, box.height});
    for (TorxThumbnailPaintItem item : plan)
    {
        const wxPoint at(item.x + viewX, item.y + viewY);
        if (item.hasBitmap)
        {
            TvkMemBitmap shown = item.bitmap.FlattenOnCheckerboard(true, 4, wxColour(180, 180, 180), *wxWHITE);
            shown.DrawAt(&dc, at);
        }
        else
            dc.DrawRectangle(at.x, at.y, item.width, item.height);
    }
}
