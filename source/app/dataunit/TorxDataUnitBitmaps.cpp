// The data unit as observer of the bitmap collection: recorded image sizes follow the
// source bitmaps as loaded.
#include "TorxDataUnit.h"

#include "TorxProject.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// A fetched source bitmap and the image record it was fetched for.
struct FetchedBitmap
{
    const TorxImage* image;
    TvkMemBitmap bitmap;
};

// Indices of the images that still exist, wherever they moved, and whose bitmap exists and
// has another size than the record, each with its bitmap; under the project's lock.
std::vector<std::pair<int, const TvkMemBitmap*>> FindResizedImages(TorxProject& project,
                                                                   const std::vector<FetchedBitmap>& fetched)
{
    std::unordered_map<const TorxImage*, const TvkMemBitmap*> byImage;
    for (const FetchedBitmap& entry : fetched)
        if (!entry.bitmap.IsEmpty())
            byImage.emplace(entry.image, &entry.bitmap);
    std::vector<std::pair<int, const TvkMemBitmap*>> resized;
    if (byImage.empty())
        return resized;
    for (int i = 0; i < project.GetImageCount(); ++i)
    {
        const TorxImage& image = *project.images[i];
        const auto found = byImage.find(&image);
        if (found == byImage.end())
            continue;
        const TvkMemBitmap& bitmap = *found->second;
        if (bitmap.GetWidth() != image.width || bitmap.GetHeight() != image.height)
            resized.emplace_back(i, &bitmap);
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
    // The records are remembered with their bitmaps: images removed, inserted or moved
    // before a later lock must not take the bitmap of the image that had their index.
    std::vector<FetchedBitmap> fetched;
    {
        TbqReadLocker read(&project);
        end = std::min(end, project.GetImageCount());
        for (int i = first; i < end; ++i)
            fetched.push_back({project.images[i].get(), TvkMemBitmap()});
    }
    for (int i = first; i < end; ++i)
        fetched[i - first].bitmap = sources.GetSourceBitmap(i);
    {
        TbqReadLocker read(&project);
        if (FindResizedImages(project, fetched).empty())
            return false;
    }
    // Looked at again: the project may have changed between the two locks.
    TbqUpdateLocker write(&project);
    const std::vector<std::pair<int, const TvkMemBitmap*>> resized = FindResizedImages(project, fetched);
    for (const auto& [index, bitmap] : resized)
        project.ResizeImage(index, bitmap->GetWidth(), bitmap->GetHeight(), true);
    return !resized.empty();
}
