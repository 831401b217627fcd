// The bitmap collection's full-size sources: one slot per project image, loaded on request in
// the calling thread.
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxSourceImageLoading.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <wx/filename.h>

namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;

// The file names of the images whose slot is empty, by image index.
std::vector<std::pair<int, wxString>> MissingSources(TorxProject& project, std::vector<TvkMemBitmap>& slots)
{
    TbqReadLocker read(&project);
    slots.resize(project.images.size());
    std::vector<std::pair<int, wxString>> missing;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].IsEmpty())
            missing.push_back({static_cast<int>(i), project.images[i]->fileName.Get()});
    return missing;
}
} // namespace

bool TorxProjectBitmapCollection::GetSourceSlot(int image, TvkMemBitmap& bitmap)
{
    Guard guard(m_Lock);
    if (image < 0 || image >= static_cast<int>(m_SourceBitmaps.size()) || m_SourceBitmaps[image].IsEmpty())
        return false;
    bitmap = m_SourceBitmaps[image];
    return true;
}

int TorxProjectBitmapCollection::CountImagesNotLoaded()
{
    Guard guard(m_Lock);
    if (!m_Project)
        return 0;
    return static_cast<int>(MissingSources(*m_Project, m_SourceBitmaps).size());
}

void TorxProjectBitmapCollection::LoadAllSourceImages(TvkMultiLevelProgress* progress)
{
    std::vector<std::pair<int, wxString>> missing;
    bool reduceTo8Bit = false;
    {
        Guard guard(m_Lock);
        if (m_Project)
            missing = MissingSources(*m_Project, m_SourceBitmaps);
        reduceTo8Bit = m_Load16BitAs8Bit;
    }
    const int n = static_cast<int>(missing.size());
    if (n < 1)
        return;
    TvkProgressLevelScope level(progress, n);
    if (progress)
        progress->SetText(TranslateText(wxString::FromUTF8("加载图像...")));
    level.StepToItem(0);
    for (int k = 0; k < n; ++k)
    {
        const auto& [image, fileName] = missing[k];
        if (!wxFileName::FileExists(fileName))
            throw TvkException(TranslateText(wxString::FromUTF8("文件不存在: ")) + fileName);
        TvkMemBitmap bitmap;
        LoadSourceImage(fileName, bitmap, reduceTo8Bit, true);
        {
            Guard guard(m_Lock);
            if (image < static_cast<int>(m_SourceBitmaps.size()))
                m_SourceBitmaps[image] = bitmap;
        }
        if (k + 1 < n)
            level.StepToItem(k + 1);
    }
}
