// What the strip of source thumbnails shows, without its window: one rectangle per project
// image left to right, laid out again when images change or thumbnails arrive, and a plan of
// what to draw for the part of the view that needs painting.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkRect.h"

#include <wx/event.h>

#include <atomic>
#include <functional>
#include <vector>

class TorxProject;
class TorxProjectBitmapCollection;

// Posted by the strip to itself: lay out again (one request pending at a time).
wxDECLARE_EVENT(orxEVT_THUMBNAILLIST_REFRESH, wxThreadEvent);

struct TorxThumbnailSize
{
    int width = 0;
    int height = 0;
    bool operator==(const TorxThumbnailSize&) const = default;
};

// The size fitted into the box keeping its aspect ratio; a size that fits stays, a box with a
// side of 0 or below gives 0 x 0.
TorxThumbnailSize FitSizeInBox(TorxThumbnailSize size, TorxThumbnailSize box);

// One thumbnail to draw: where on screen, and the bitmap corrected and turned upright, or
// none (an outline of the rectangle then).
struct TorxThumbnailPaintItem
{
    int image = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool hasBitmap = false;
    TvkMemBitmap bitmap;
};

// GUI thread only, except the project's structure events, which may come from any thread and
// only post a request.
class TorxSourceThumbnailStrip : public wxEvtHandler
{
public:
    // scrollBarHeight: the height of a horizontal scroll bar, for the best height.
    explicit TorxSourceThumbnailStrip(int scrollBarHeight);
    ~TorxSourceThumbnailStrip() override;
    TorxSourceThumbnailStrip(const TorxSourceThumbnailStrip&) = delete;
    TorxSourceThumbnailStrip& operator=(const TorxSourceThumbnailStrip&) = delete;

    // Leaves the current collection and its project, listens to the new one (or none) and lays
    // out again.
    void SetBitmapCollection(TorxProjectBitmapCollection* collection);
    void SetThumbnailSize(int width, int height);
    // Called after every layout; the window takes the virtual width and repaints.
    void SetLayoutListener(std::function<void()> listener) { m_LayoutListener = std::move(listener); }

    void Relayout();
    // Posts one relayout request unless one is pending.
    void RequestRelayout();

    // Width -1 (any) and this height: room for the box, a scroll bar and a margin.
    int GetBestHeight() const;
    // Scrolls horizontally only: the view's height is 1.
    int GetVirtualWidth() const { return m_VirtualWidth; }
    const std::vector<TvkRect>& GetItemRects() const { return m_Rects; }
    const std::vector<int>& GetRotations() const { return m_Rotations; }
    // The items that meet update (client coordinates) in a client area of that height scrolled
    // to viewStartX, viewStartY, each centred vertically.
    std::vector<TorxThumbnailPaintItem> PlanPaint(int clientHeight, int viewStartX, int viewStartY,
                                                  const TvkRect& update);

    static void OnProjectStructureChanged(void* object, int event, int a, int b);
    static void OnBitmapsChanged(void* object, int bitmapType, int firstImage, int endImage, int collectionIndex);

private:
    void Detach();
    void OnRelayoutRequest(wxThreadEvent& event);
    void CollectSizes(std::vector<TorxThumbnailSize>& sizes);

    TorxProjectBitmapCollection* m_Collection = nullptr;
    // The project listened to, kept to leave it even when the collection changed projects.
    TorxProject* m_Project = nullptr;
    std::vector<TvkRect> m_Rects;
    std::vector<int> m_Rotations;
    int m_BoxWidth = 1;
    int m_BoxHeight = 1;
    int m_ScrollBarHeight;
    int m_VirtualWidth = 5;
    std::atomic<bool> m_RelayoutPending{false};
    std::function<void()> m_LayoutListener;
};
