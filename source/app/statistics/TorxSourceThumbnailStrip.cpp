// The thumbnail strip's layout, its requests to lay out again and its paint plan.
#include "TorxSourceThumbnailStrip.h"

#include "TbqLockableObservable.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxSourceImageLoading.h"

#include <wx/app.h>

#include <algorithm>
#include <cstdint>

// Places one rectangle per project image in a horizontal row and turns those that meet a painted
// area into drawing items. Structure events and new thumbnails end in RequestRelayout, which posts
// an event that the strip handles later from the event loop by calling Relayout. Relayout rebuilds
// the rotations, rectangles and virtual width together and then tells the listener. PlanPaint
// looks up rectangle, rotation and bitmap by the same image index, so the vectors must keep
// matching lengths.
wxDEFINE_EVENT(orxEVT_THUMBNAILLIST_REFRESH, wxThreadEvent);

namespace
{
constexpr int kGap = 5;

// Image fields whose change alters a thumbnail's shape.
bool ChangesShape(int field)
{
    // GetFieldId takes the address of a member, so an image is built here just to ask it for the
    // ids.
    const TorxImage probe(nullptr);
    return field == TorxImage::kAllFields || field == probe.GetFieldId(&probe.width) ||
           field == probe.GetFieldId(&probe.height) || field == probe.GetFieldId(&probe.rotation);
}

// floor(numerator / denominator + 1/2) in exact integers: a quotient ending in exactly one
// half rounds up, which a division in doubles can miss by landing just below the half.
int RoundHalfUp(std::int64_t numerator, std::int64_t denominator)
{
    // The sign moves to the numerator, because the remainder tests below need a positive
    // denominator.
    if (denominator < 0)
    {
        numerator = -numerator;
        denominator = -denominator;
    }
    std::int64_t quotient = numerator / denominator;
    std::int64_t remainder = numerator % denominator;
    // C++ division truncates towards zero, so a negative remainder means the quotient lies one
    // above the floor. For -7 / 2 the pair -3, -1 becomes -4, 1, and the half then rounds up to
    // -3.
    if (remainder < 0)
    {
        --quotient;
        remainder += denominator;
    }
    if (2 * remainder >= denominator)
        ++quotient;
    return static_cast<int>(quotient);
}
} // namespace

TorxThumbnailSize FitSizeInBox(TorxThumbnailSize size, TorxThumbnailSize box)
{
    if (box.width <= 0 || box.height <= 0)
        return {};
    if (size.width <= box.width && size.height <= box.height)
        return size;
    // Exact comparison of the two aspect ratios.
    const std::int64_t imageSide = std::int64_t{size.width} * box.height;
    // For 4000 x 3000 in 100 x 100 the products are 400000 and 300000, so the width decides and
    // the height becomes 75. The side divided by is the one that exceeds its box side, hence above
    // 0.
    const std::int64_t boxSide = std::int64_t{box.width} * size.height;
    if (imageSide == boxSide)
        return box;
    // Each quotient is smaller than a side of the image or of the box, so inside int.
    if (imageSide > boxSide)
        return {box.width, RoundHalfUp(std::int64_t{box.width} * size.height, size.width)};
    return {RoundHalfUp(std::int64_t{box.height} * size.width, size.height), box.height};
}

TorxSourceThumbnailStrip::TorxSourceThumbnailStrip(int scrollBarHeight) : m_ScrollBarHeight(scrollBarHeight)
{
    Bind(orxEVT_THUMBNAILLIST_REFRESH, &TorxSourceThumbnailStrip::OnRelayoutRequest, this);
}

TorxSourceThumbnailStrip::~TorxSourceThumbnailStrip()
{
    // The observers hold a pointer to this strip, so they are removed before anything else is torn
    // down.
    Detach();
    // Cleared before the last Relayout, which would otherwise call the listener from a strip being
    // destroyed.
    m_LayoutListener = nullptr;
    Relayout();
}

void TorxSourceThumbnailStrip::Detach()
{
    // Both objects are called here, so they must live until the strip has left them. Clearing the
    // pointers afterwards makes a second call do nothing.
    if (m_Collection)
        m_Collection->RemoveObserver(this, &TorxSourceThumbnailStrip::OnBitmapsChanged);
    if (m_Project)
        m_Project->RemoveStructureListener(this, &TorxSourceThumbnailStrip::OnProjectStructureChanged);
    m_Collection = nullptr;
    m_Project = nullptr;
}

void TorxSourceThumbnailStrip::SetBitmapCollection(TorxProjectBitmapCollection* collection)
{
    Detach();
    m_Collection = collection;
    if (m_Collection)
    {
        m_Collection->AddObserver(this, &TorxSourceThumbnailStrip::OnBitmapsChanged, true);
        // Events come from the project seen here, while CollectSizes asks the collection for its
        // project at each layout.
        m_Project = m_Collection->GetProject();
        if (m_Project)
            m_Project->AddStructureListener(this, &TorxSourceThumbnailStrip::OnProjectStructureChanged);
    }
    Relayout();
}

void TorxSourceThumbnailStrip::SetThumbnailSize(int width, int height)
{
    m_BoxWidth = width;
    m_BoxHeight = height;
    Relayout();
}

int TorxSourceThumbnailStrip::GetBestHeight() const
{
    // The longer box side counts because a quarter turn swaps width and height. A 160 x 120 box
    // with a 15 pixel scroll bar gives 160 + 15 + 8 = 183.
    return std::max(m_BoxWidth, m_BoxHeight) + m_ScrollBarHeight + 8;
}

// Appends to sizes and m_Rotations in step, so both must be empty on entry, and m_Collection must
// be set.
void TorxSourceThumbnailStrip::CollectSizes(std::vector<TorxThumbnailSize>& sizes)
{
    TorxProject* project = m_Collection->GetProject();
    if (project)
    {
        TbqReadLocker read(project);
        for (const auto& image : project->images)
        {
            sizes.push_back(FitSizeInBox({image->width, image->height}, {m_BoxWidth, m_BoxHeight}));
            m_Rotations.push_back(image->GetUprightRotation());
        }
    }
    // Thumbnails already made show at their own size.
    std::vector<std::pair<int, int>> present;
    m_Collection->GetBitmapSizes(TorxProjectBitmapCollection::Thumbnail, present);
    // The project lock is already released and the two lists can differ in length, so the shorter
    // one bounds the loop. Images without a thumbnail keep the fitted size.
    for (std::size_t i = 0; i < std::min(present.size(), sizes.size()); ++i)
        if (present[i].first > 0 && present[i].second > 0)
            sizes[i] = {present[i].first, present[i].second};
    // Both kinds of size describe the unturned picture, so the swap comes last: 100 x 75 turned by
    // 90 takes 75 x 100.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (m_Rotations[i] == 90 || m_Rotations[i] == 270)
            std::swap(sizes[i].width, sizes[i].height);
}

void TorxSourceThumbnailStrip::Relayout()
{
    m_Rotations.clear();
    std::vector<TorxThumbnailSize> sizes;
    if (m_Collection)
        CollectSizes(sizes);
    m_Rects.clear();
    // Widths 100 and 60 start at 5 and 110 and give a virtual width of 175; without images it is
    // the gap alone, 5.
    int x = kGap;
    for (const TorxThumbnailSize& size : sizes)
    {
        m_Rects.push_back({x, 0, size.width, size.height});
        x += size.width + kGap;
    }
    m_VirtualWidth = x;
    if (m_LayoutListener)
        m_LayoutListener();
}

void TorxSourceThumbnailStrip::RequestRelayout()
{
    // The application is tested first, so the flag is not left set with no event to clear it. The
    // exchange lets just one of several threads see false and post.
    if (!wxTheApp || m_RelayoutPending.exchange(true))
        return;
    AddPendingEvent(wxThreadEvent(orxEVT_THUMBNAILLIST_REFRESH));
}

void TorxSourceThumbnailStrip::OnRelayoutRequest(wxThreadEvent&)
{
    // Cleared before the layout, so that a change arriving during it posts a new request instead
    // of being lost.
    m_RelayoutPending = false;
    Relayout();
}

void TorxSourceThumbnailStrip::OnProjectStructureChanged(void* object, int event, int /*a*/, int b)
{
    // Event 2 precedes a removal and changes nothing yet; event 3 follows it. Event 4 carries the
    // changed field in b.
    if (event == 0 || event == 1 || event == 3 || (event == 4 && ChangesShape(b)))
        static_cast<TorxSourceThumbnailStrip*>(object)->RequestRelayout();
}

void TorxSourceThumbnailStrip::OnBitmapsChanged(void* object, int bitmapType, int, int, int)
{
    if (bitmapType == TorxProjectBitmapCollection::Thumbnail)
        static_cast<TorxSourceThumbnailStrip*>(object)->RequestRelayout();
}

std::vector<TorxThumbnailPaintItem> TorxSourceThumbnailStrip::PlanPaint(int clientHeight, int viewStartX,
                                                                        int viewStartY, const TvkRect& update)
{
    std::vector<TorxThumbnailPaintItem> plan;
    for (int i = 0; i < static_cast<int>(m_Rects.size()); ++i)
    {
        const TvkRect& rect = m_Rects[i];
        TorxThumbnailPaintItem item;
        item.image = i;
        item.x = rect.x - viewStartX;
        // Height 75 in a client area of 120 starts at 22; a thumbnail taller than the area gets a
        // negative y.
        item.y = (clientHeight - rect.height) / 2 - viewStartY;
        item.width = rect.width;
        item.height = rect.height;
        TvkRect met;
        // Skipped before the bitmap is fetched, corrected and turned, which is the costly part.
        if (TvkRect::Intersect(met, {item.x, item.y, item.width, item.height}, update).IsEmpty())
            continue;
        TvkMemBitmap thumbnail;
        // Without a bitmap the item still enters the plan with hasBitmap false.
        if (m_Collection && m_Collection->GetBitmap(TorxProjectBitmapCollection::Thumbnail, i, -1, thumbnail))
        {
            if (TorxProject* project = m_Collection->GetProject())
                ApplyPhotometricCorrection(*project, i, thumbnail);
            if (m_Rotations[i] != 0)
            {
                TvkMemBitmap turned;
                // The rotation stored by the layout is used, not the image's present one, so the
                // turned bitmap agrees with its rectangle.
                turned.RotateFrom(thumbnail, m_Rotations[i]);
                thumbnail = turned;
            }
            item.hasBitmap = true;
            item.bitmap = thumbnail;
        }
        plan.push_back(std::move(item));
    }
    return plan;
}
