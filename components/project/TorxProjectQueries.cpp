// Queries over a project's images and control points, and the refresh of an image from its file.
#include "TorxProject.h"

#include "TorxImageInfo.h"
#include "TorxProjectFile.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>

namespace
{
// Width / height, or 1 when either is not positive.
double AspectOf(int width, int height)
{
    // The cast keeps the fraction: 3000 x 2000 gives 1.5, where integer division would give 1. The
    // fallback also keeps the divisor in RefreshImageFromFile from being zero.
    return width > 0 && height > 0 ? static_cast<double>(width) / height : 1.0;
}

// A new aspect ratio within 2 % of the old one counts as unchanged.
constexpr double kAspectTolerance = 0.02;
}

int TorxProject::CountStitchedImages()
{
    TbqReadLocker read(this);
    return static_cast<int>(std::count_if(images.begin(), images.end(),
                                          [](const auto& image) { return image->includeInStitch; }));
}

bool TorxProject::AnyImageHasOwnLens()
{
    TbqReadLocker read(this);
    return std::any_of(images.begin(), images.end(), [](const auto& image) { return image->ownLens; });
}

bool TorxProject::AnyImageUsesGlobalLens()
{
    TbqReadLocker read(this);
    return std::any_of(images.begin(), images.end(), [](const auto& image) { return !image->ownLens; });
}

bool TorxProject::AreStructureNotificationsSuspended()
{
    TbqReadLocker read(this);
    return structureSuspendCount > 0;
}

// Inactive points and types above 2 fall in neither count, so lines + normal can be less than the
// number of points.
void TorxProject::CountControlPointsByKind(int& lines, int& normal)
{
    TbqReadLocker read(this);
    lines = normal = 0;
    for (const auto& point : controlPoints)
    {
        if (!point->active)
            continue;
        if (point->type == 0)
            ++normal;
        else if (point->type == 1 || point->type == 2)
            ++lines;
    }
}

int TorxProject::CountLineControlPoints()
{
    // Left unset on purpose of the call below, which zeroes both before it counts.
    int lines, normal;
    CountControlPointsByKind(lines, normal);
    return lines;
}

bool TorxProject::HasMorphControlPoints()
{
    TbqReadLocker read(this);
    // Mode 2 answers no whatever points the project holds.
    if (morphMode == 2)
        return false;
    for (int i = 0; i < static_cast<int>(controlPoints.size()); ++i)
        if (IsMorphControlPoint(i))
            return true;
    return false;
}

// Either end of a point may match, compared by whole pixel, and the first match in list order
// wins. The project keeps ownership and the read lock ends on return, so the pointer lasts only as
// long as the point stays in the list.
TorxControlPoint* TorxProject::FindControlPointAt(int image, int x, int y)
{
    TbqReadLocker read(this);
    for (const auto& point : controlPoints)
        if ((point->image1 == image && WholePixelOf(point->x1) == x && WholePixelOf(point->y1) == y) ||
            (point->image2 == image && WholePixelOf(point->x2) == x && WholePixelOf(point->y2) == y))
            return point.get();
    return nullptr;
}

void TorxProject::RefreshImageFromFile(int index, const wxString& fileName, bool& aspectChanged, bool& sizeChanged)
{
    // Runs before the lock and before any write, so an exception from it leaves the image as it
    // was.
    CheckStorableImagePath(fileName);
    TbqUpdateLocker update(this);
    TVK_ASSERT(IsImageIndex(index));
    TorxImage& image = *images[index];
    aspectChanged = false;
    sizeChanged = false;
    // A file that cannot be probed would resize the image to 0 x 0 and collapse its points.
    const TorxImageFileFacts facts = GetReadableImageInfo(fileName, honorExifOrientation);
    const int width = facts.width;
    const int height = facts.height;
    sizeChanged = width != image.width || height != image.height;
    if (sizeChanged)
    {
        // From 4000 x 3000 to 4000 x 2900 the ratio is 1.379 / 1.333 = 1.034, so the aspect counts
        // as changed. To 2000 x 1500 it is 1, and only sizeChanged is set.
        const double ratio = AspectOf(width, height) / AspectOf(image.width, image.height);
        aspectChanged = ratio < 1 - kAspectTolerance || ratio > 1 + kAspectTolerance;
        // Must come after the ratio, which still needs the old width and height.
        ResizeImage(index, width, height, true);
    }
    image.metadata.Assign(facts.metadata, &image);
    image.fileName.Set(fileName);
    // Sent even when name and size are unchanged, so a file rewritten in place is still reported.
    image.NotifyChanged(&image.fileName);
}

wxString GetControlPointTypeName(int type)
{
    switch (type)
    {
    case 0:
        return TranslateText(wxString::FromUTF8("普通"));
    case 1:
        return TranslateText(wxString::FromUTF8("垂直线"));
    case 2:
        return TranslateText(wxString::FromUTF8("水平线"));
    default:
        return wxString::Format(TranslateText(wxString::FromUTF8("线 %d")), type);
    }
}
