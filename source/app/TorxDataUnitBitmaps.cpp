// The data unit as observer of the bitmap collection: recorded image sizes follow the
// source bitmaps as loaded.
#include "TorxDataUnit.h"

#include "TorxProject.h"

#include <algorithm>
#include <vector>

namespace
{
// Images in [first, end) whose bitmap exists and has another size than the record; under
// the project's lock.
std::vector<int> FindResizedImages(TorxProject& project, const std::vector<TvkMemBitmap>& bitmaps, int first,
                                   int end)
{
    std::vector<int> resized;
    const int last = std::min(end, project.GetImageCount());
    for (int i = first; i < last; ++i)
    {
        const TvkMemBitmap& bitmap = bitmaps[i - first];
        const TorxImage& image = *project.images[i];
        if (!bitmap.IsEmpty() && (bitmap.GetWidth() != image.width || bitmap.GetHeight() != image.height))
            resized.push_back(i);
    }
    return resized;
}
} // namespace

void TorxDataUnit::OnBitmapCollectionChanged(void* dataUnit, int bitmapType, int firstImage, int endImage,
                                             int /*collectionIndex*/)
{
    if (bitmapType != TorxProjectBitmapCollection::Source || firstImage < 0 || firstImage >= endImage)
        return;
    auto& self = *static_cast<TorxDataUnit*>(dataUnit);
    SyncImageSizes(*self.m_Project, self.m_Bitmaps, firstImage, endImage);
}

bool TorxDataUnit::SyncImageSizes(TorxProject& project, TorxSourceBitmapQuery& sources, int first, int end)
{
    first = std::max(first, 0);
    {
        TbqReadLocker read(&project);
        end = std::min(end, project.GetImageCount());
    }
    std::vector<TvkMemBitmap> bitmaps;
    for (int i = first; i < end; ++i)
        bitmaps.push_back(sources.GetSourceBitmap(i));
    {
        TbqReadLocker read(&project);
        if (FindResizedImages(project, bitmaps, first, end).empty())
            return false;
    }
    // Looked at again: the project may have changed between the two locks.
    TbqUpdateLocker write(&project);
    const std::vector<int> resized = FindResizedImages(project, bitmaps, first, end);
    for (int i : resized)
        project.ResizeImage(i, bitmaps[i - first].GetWidth(), bitmaps[i - first].GetHeight(), true);
    return !resized.empty();
}
