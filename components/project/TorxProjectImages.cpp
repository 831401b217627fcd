// The operations on a project's image list: insert, remove, reorder, resize and rotate,
// keeping control-point indices, the colour reference and the link flags consistent.
#include "TorxProject.h"

#include "TbqPaths.h"
#include "TvkException.h"
#include "TvkMatrix4.h"
#include "TvkTranslation.h"

#include <climits>
#include <cmath>
#include <utility>

namespace
{
[[noreturn]] void ThrowIndexError(const char* message)
{
    throw TvkException(TranslateText(wxString::FromUTF8(message)));
}

// floor((x + 0.5) * newSize / oldSize) in extended precision, kept inside int.
int RescaleCoordinate(int x, int newSize, int oldSize)
{
    // Without a known old size there is no scale, so the coordinate stays.
    if (oldSize <= 0)
        return x;
    // The half addresses the pixel's centre. Shrinking 100 pixels to 50 takes x = 99 to floor(99.5
    // * 0.5) = 49, still inside the image.
    const long double scaled =
        std::floor((static_cast<long double>(x) + 0.5L) * newSize / static_cast<long double>(oldSize));
    // Clamped before the cast, because converting a floating-point value outside the range of int
    // is undefined.
    if (scaled <= INT_MIN)
        return INT_MIN;
    if (scaled >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(scaled);
}

// The events an operation sends once its write lock is released.
class StructureEvents
{
public:
    void Add(int event, int a) { m_Events.push_back({event, a}); }
    void SendTo(TorxProject& project)
    {
        for (const auto& [event, a] : m_Events)
            project.NotifyStructureChanged(event, a, 0);
    }

private:
    std::vector<std::pair<int, int>> m_Events;
};
}

int TorxProject::GetImageCount() const
{
    return static_cast<int>(images.size());
}

bool TorxProject::IsImageIndex(int index) const
{
    return index >= 0 && index < GetImageCount();
}

// Puts a new image at index, where the image count itself means append, and moves the stored image
// indices that pointed at or behind that place. The list owns the image; the returned pointer
// lasts until it is removed.
TorxImage* TorxProject::InsertImage(int index)
{
    TorxImage* image = nullptr;
    int count = 0;
    {
        TbqUpdateLocker update(this);
        count = GetImageCount();
        if (index < 0 || index > count)
            ThrowIndexError("企图插入图像在非法位置");
        // A fresh image never starts a group, so the image that will follow it must not
        // take its linked values from it.
        if (index < count)
            images[index]->SetBool(&images[index]->linkToPrevious, false);
        auto created = std::make_unique<TorxImage>(this);
        image = created.get();
        if (count == 0)
        {
            // The first image is the fixed anchor of the panorama.
            image->optimizeY = false;
            image->optimizeP = false;
            image->optimizeR = false;
        }
        images.insert(images.begin() + index, std::move(created));
        if (index < count)
        {
            // The reference follows its image: inserting at 1 turns reference 2 into 3, while
            // reference 0 stays.
            if (colorReferenceImage >= index)
                SetInt(&colorReferenceImage, colorReferenceImage + 1);
            for (auto& point : controlPoints)
            {
                if (point->image1 >= index)
                    ++point->image1;
                if (point->image2 >= index)
                    ++point->image2;
            }
        }
        // A negative value means there is no reference, the state RemoveImage leaves behind when
        // it removes the last image. The first image of the list then takes the role.
        if (colorReferenceImage < 0)
            SetInt(&colorReferenceImage, 0);
        if (simpleOptimizer)
        {
            if (count == 0)
                UpdateSimpleOptimizerVariables();
            else
                SetSimpleOptimizerFlagsOfNewImage(*image);
        }
    }
    // An append is reported by event 1 with its index. An insertion further forward shifts
    // existing images, so it sends event 0 without one.
    if (index == count)
        NotifyStructureChanged(1, index, 0);
    else
        NotifyStructureChanged(0, 0, 0);
    // Attached last, so the initial settings made above do not reach OnImageFieldChanged; later
    // field changes do.
    image->AddListener(nullptr, &TorxProject::OnImageFieldChanged, image);
    return image;
}

TorxImage* TorxProject::AppendImage()
{
    return InsertImage(GetImageCount());
}

void TorxProject::SetSimpleOptimizerFlagsOfNewImage(TorxImage& image)
{
    // The flags are written directly, not through SetBool, as the image has no listener yet when
    // InsertImage calls this.
    for (bool TorxImage::*flag : {&TorxImage::optimizeY, &TorxImage::optimizeP, &TorxImage::optimizeR,
                                  &TorxImage::optimizeV, &TorxImage::optimizeA, &TorxImage::optimizeB,
                                  &TorxImage::optimizeC, &TorxImage::optimizeD, &TorxImage::optimizeE,
                                  &TorxImage::useControlPoints})
        image.*flag = true;
    image.optimizeG = false;
    image.optimizeT = false;
}

// Removes the image together with the control points that touch it and closes the gap in the
// remaining indices.
void TorxProject::RemoveImage(int index)
{
    // Event 2 goes out while the image is still in the list; events 3 and 0 follow once it is
    // gone.
    NotifyStructureChanged(2, index, 0);
    {
        TbqUpdateLocker update(this);
        const int count = GetImageCount();
        if (!IsImageIndex(index))
            ThrowIndexError("企图移除图像在非法位置");
        // The next image would otherwise take its linked values from an image outside its group.
        const bool startsGroup = index == 0 || !images[index]->linkToPrevious;
        // Only needed when the removed image led its group. With images 0, 1 and 2 linked,
        // removing 0 makes 1 the new leader and 2 stays linked to it. Removing 1 instead leaves 2
        // linked to 0, which is still the same group.
        if (index + 1 < count && startsGroup && images[index + 1]->linkToPrevious)
            images[index + 1]->SetBool(&images[index + 1]->linkToPrevious, false);

        // Keeps the reference on the same image when one before it goes. If the reference itself
        // is removed, the number stays and now means the image that followed.
        if (index < colorReferenceImage)
            SetInt(&colorReferenceImage, colorReferenceImage - 1);
        // Covers a reference past the new end: removing image 2 of 3 with reference 2 gives 1.
        // Removing the only image gives -1, which InsertImage reads as none.
        if (colorReferenceImage >= count - 1)
            SetInt(&colorReferenceImage, count - 2);
        images.erase(images.begin() + index);
        // Runs from the end so that an erase does not move points still to be visited.
        for (size_t i = controlPoints.size(); i-- > 0;)
        {
            TorxControlPoint& point = *controlPoints[i];
            if (point.image1 == index || point.image2 == index)
            {
                controlPoints.erase(controlPoints.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Images behind the removed one have moved down by one, so ends on them follow; the
            // points on the removed image itself are already gone.
            if (point.image1 > index)
                --point.image1;
            if (point.image2 > index)
                --point.image2;
        }
        UpdateSimpleOptimizerVariables();
    }
    NotifyStructureChanged(3, index, 0);
    NotifyStructureChanged(0, 0, 0);
}

// Grows or shrinks the list at its end, so the images that remain keep their indices. A negative
// count empties the list, as the second loop also stops at zero.
void TorxProject::SetImageCount(int count)
{
    TbqUpdateLocker update(this);
    while (GetImageCount() < count)
        AppendImage();
    while (GetImageCount() > count && GetImageCount() > 0)
        RemoveImage(GetImageCount() - 1);
}

// Exchanges two images along with the references to them, so control points and the colour
// reference stay with the pictures they were set on. Swapping an image with itself does nothing
// and sends no event.
void TorxProject::SwapImages(int first, int second)
{
    if (first == second)
        return;
    {
        TbqUpdateLocker update(this);
        if (!IsImageIndex(first) || !IsImageIndex(second))
            ThrowIndexError("企图交换不存在的图像");
        if (colorReferenceImage == first)
            SetInt(&colorReferenceImage, second);
        else if (colorReferenceImage == second)
            SetInt(&colorReferenceImage, first);
        // Both images leave their groups, and so do the images that followed them.
        for (int index : {first, first + 1, second, second + 1})
            if (IsImageIndex(index))
                images[index]->SetBool(&images[index]->linkToPrevious, false);
        std::swap(images[first], images[second]);
        for (auto& point : controlPoints)
        {
            // Each end is tested once with an else, so an end just moved from first to second is
            // not moved back.
            for (std::int32_t* end : {&point->image1, &point->image2})
            {
                if (*end == first)
                    *end = second;
                else if (*end == second)
                    *end = first;
            }
        }
    }
    NotifyStructureChanged(0, 0, 0);
}

// Five images need the swaps 0-4 and 1-3; the middle one stays in place. Since SwapImages clears
// the flags around both positions, no link survives when there are two or more images.
void TorxProject::ReverseImageOrder()
{
    TbqUpdateLocker update(this);
    for (int i = 0, j = GetImageCount() - 1; i < j; ++i, --j)
        SwapImages(i, j);
}

// Sorts by exchanging neighbours, so each move goes through SwapImages and the indices stay right
// at every step. Folders are ignored and images with equal names keep their order.
void TorxProject::SortImagesByFileName()
{
    bool moved = false;
    {
        TbqUpdateLocker update(this);
        const int count = GetImageCount();
        for (int pass = 0; pass < count; ++pass)
        {
            for (int i = 0; i + 1 < count; ++i)
            {
                const wxString a = ExtractFileName(images[i]->fileName.Get());
                const wxString b = ExtractFileName(images[i + 1]->fileName.Get());
                if (a.compare(b) > 0)
                {
                    SwapImages(i, i + 1);
                    moved = true;
                }
            }
        }
    }
    // Links express the old neighbourhood, so any move drops them; a list already in order keeps
    // its links.
    if (moved)
        UnlinkAllImages();
}

// Changes the stored size of an image and treats its control points in one of two ways: they are
// scaled with it, or kept as they are and removed where they fall outside.
void TorxProject::ResizeImage(int index, int width, int height, bool rescaleControlPoints)
{
    {
        TbqUpdateLocker update(this);
        if (!IsImageIndex(index))
            ThrowIndexError("企图调整不存在的图像的尺寸");
        TorxImage& image = *images[index];
        // Runs backwards because RemoveControlPoint shortens the list at i.
        for (size_t i = controlPoints.size(); i-- > 0;)
        {
            TorxControlPoint& point = *controlPoints[i];
            const std::pair<double*, double*> ends[] = {{&point.x1, &point.y1}, {&point.x2, &point.y2}};
            const bool onImage[] = {point.image1 == index, point.image2 == index};
            // Both ends are checked, as a point can have both on the same image.
            for (int end = 0; end < 2; ++end)
            {
                if (!onImage[end])
                    continue;
                auto [x, y] = ends[end];
                // Resized images get whole pixels, as they always did.
                if (rescaleControlPoints)
                {
                    *x = RescaleCoordinate(WholePixelOf(*x), width, image.width);
                    *y = RescaleCoordinate(WholePixelOf(*y), height, image.height);
                }
                else if (WholePixelOf(*x) >= width || WholePixelOf(*y) >= height)
                {
                    RemoveControlPoint(static_cast<int>(i));
                    // The point is destroyed by the removal, so its second end must not be looked
                    // at.
                    break;
                }
            }
        }
        // Stored only after the loop, which still needs the old size as the divisor for rescaling.
        image.SetInt(&image.width, width);
        image.SetInt(&image.height, height);
        // The crop's pixels mean something else now.
        image.NotifyChanged(&image.crop);
    }
    NotifyStructureChanged(0, 0, 0);
}

void TorxProject::RotateAllImages(double yaw, double pitch, double roll)
{
    // Every way out must resume: the catch block does it for exceptions, the line after it for
    // normal completion.
    SuspendStructureNotifications();
    bool wasOptimized;
    try
    {
        TbqUpdateLocker update(this);
        // Read before the first angle changes, so that it can be put back at the end.
        wasOptimized = hasBeenOptimized;
        for (size_t i = 0; i < images.size(); ++i)
        {
            TorxImage& image = *images[i];
            double newYaw, newPitch, newRoll;
            // A linked image takes its group's turned orientation: a live project's listeners
            // have given it already, a working copy (the align command's) has none to do it.
            if (i > 0 && image.linkToPrevious)
            {
                // Going up through the list, the previous image already has its new orientation,
                // so a whole chain of links takes over its leader's.
                const TorxImage& previous = *images[i - 1];
                newYaw = previous.yaw;
                newPitch = previous.pitch;
                newRoll = previous.roll;
            }
            else
                RotateYawPitchRoll(image.yaw, image.pitch, image.roll, yaw, pitch, roll, newYaw, newPitch, newRoll);
            // Stored only after the three new angles are known, since the rotation needs the old
            // yaw, pitch and roll together.
            image.SetDouble(&image.yaw, newYaw);
            image.SetDouble(&image.pitch, newPitch);
            image.SetDouble(&image.roll, newRoll);
        }
    }
    catch (...)
    {
        ResumeStructureNotifications();
        throw;
    }
    ResumeStructureNotifications();
    // Turning the whole panorama keeps the images aligned with each other.
    SetBool(&hasBeenOptimized, wasOptimized);
}

// Turns this project into a two-image copy of a pair from source. Control points between the
// linked groups of the two images count as points between the images themselves.
void TorxProject::AssignImagePair(TorxProject& source, int firstIndex, int secondIndex, bool normalPointsOnly)
{
    // This project's images and points are overwritten while those of source are still being read,
    // so the two must differ.
    TVK_ASSERT(&source != this);
    TbqReadLocker read(&source);
    TVK_ASSERT(source.IsImageIndex(firstIndex) && source.IsImageIndex(secondIndex));
    // With groups 0-1 and 2-3, asking for images 0 and 3 also gathers the points between images 1
    // and 2.
    int f1, l1, f2, l2;
    source.GetLinkedGroup(firstIndex, f1, l1);
    source.GetLinkedGroup(secondIndex, f2, l2);
    TbqUpdateLocker update(this);
    SetImageCount(2);
    RemoveAllControlPoints();
    const int sourceIndices[] = {firstIndex, secondIndex};
    for (int i = 0; i < 2; ++i)
    {
        const TorxImage& from = *source.images[sourceIndices[i]];
        TorxImage& to = *images[i];
        to.fileName.Copy(from.fileName);
        to.metadata = from.metadata;
        to.width = from.width;
        to.height = from.height;
        to.CopyValuesFrom(from);
        // The two stand alone here; linked, the second would take over the orientation of the
        // first in RotateAllImages.
        to.linkToPrevious = false;
    }
    const auto inGroup = [](int image, int first, int last) { return image >= first && image <= last; };
    for (const auto& point : source.controlPoints)
    {
        if (normalPointsOnly && point->type != 0)
            continue;
        // Just the type and the coordinates are carried over; the other fields keep their
        // defaults.
        TorxControlPoint pair;
        pair.image1 = 0;
        pair.image2 = 1;
        pair.type = point->type;
        if (inGroup(point->image1, f1, l1) && inGroup(point->image2, f2, l2))
        {
            pair.x1 = point->x1, pair.y1 = point->y1, pair.x2 = point->x2, pair.y2 = point->y2;
        }
        else if (inGroup(point->image1, f2, l2) && inGroup(point->image2, f1, l1))
        {
            // The point runs from the second group to the first, so its ends trade places. With
            // groups 0-1 and 2-3, a point from image 3 to image 0 has its second end stored as the
            // end on image 0.
            pair.x1 = point->x2, pair.y1 = point->y2, pair.x2 = point->x1, pair.y2 = point->y1;
        }
        else
            continue;
        AddControlPoint(&pair);
    }
}

// Returns the position of an image in the list, or -1 when it is not there.
int TorxProject::GetImageIndex(const TorxImage* image)
{
    TbqReadLocker read(this);
    // Readers on several threads may rebuild the cache at once.
    std::lock_guard cacheLock(m_ImageIndexCacheLock);
    const auto isCached = [&] {
        const auto found = imageIndexCache.find(image);
        // A cached entry counts only if that position still holds this very image. Entries left
        // behind by an insertion, removal or swap therefore fail the test and are not returned.
        if (found == imageIndexCache.end() || !IsImageIndex(found->second) ||
            images[found->second].get() != image)
            return -1;
        return found->second;
    };
    if (const int index = isCached(); index >= 0)
        return index;
    // One refill settles it: an image still not found afterwards is not in the project.
    FillImageIndexCache();
    return isCached();
}

void TorxProject::RebuildImageIndexCache()
{
    TbqReadLocker read(this);
    std::lock_guard cacheLock(m_ImageIndexCacheLock);
    FillImageIndexCache();
}

// Takes no lock itself; both callers hold the read lock and the cache lock around it.
void TorxProject::FillImageIndexCache()
{
    imageIndexCache.clear();
    for (int i = 0; i < GetImageCount(); ++i)
        imageIndexCache[images[i].get()] = i;
}
