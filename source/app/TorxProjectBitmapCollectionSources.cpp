// A collection without a bitmap pool loads its full-size sources itself: one per project image,
// on request in the calling thread.
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxSourceImageLoading.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <wx/filename.h>

namespace
{
// The file names of the images whose slot is empty, by image index. Slots follow image
// indexes, so a slot loaded from another file than its image now names (an image removed or
// inserted before it, or its file replaced) is emptied first.
std::vector<std::pair<int, wxString>> MissingSources(TorxProject& project, std::vector<TvkMemBitmap>& slots,
                                                     std::vector<wxString>& files)
{
    TbqReadLocker read(&project);
    slots.resize(project.images.size());
    files.resize(project.images.size());
    std::vector<std::pair<int, wxString>> missing;
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        const wxString fileName = project.images[i]->fileName.Get();
        if (files[i] != fileName)
            slots[i] = TvkMemBitmap();
        if (slots[i].IsEmpty())
            missing.push_back({static_cast<int>(i), fileName});
    }
    return missing;
}
} // namespace

bool TorxProjectBitmapCollection::GetSourceSlot(int image, TvkMemBitmap& bitmap)
{
    Lock lock(*this);
    if (image < 0 || image >= static_cast<int>(m_SourceBitmaps.size()) || m_SourceBitmaps[image].IsEmpty())
        return false;
    bitmap = m_SourceBitmaps[image];
    return true;
}

int TorxProjectBitmapCollection::CountSourcesNotLoadedHere()
{
    Lock lock(*this);
    if (!m_Project)
        return 0;
    return static_cast<int>(MissingSources(*m_Project, m_SourceBitmaps, m_SourceFiles).size());
}

void TorxProjectBitmapCollection::LoadSourcesHere(TvkMultiLevelProgress* progress)
{
    std::vector<std::pair<int, wxString>> missing;
    bool reduceTo8Bit = false;
    {
        Lock lock(*this);
        if (m_Project)
            missing = MissingSources(*m_Project, m_SourceBitmaps, m_SourceFiles);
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
            Lock lock(*this);
            if (image < static_cast<int>(m_SourceBitmaps.size()))
            {
                m_SourceBitmaps[image] = bitmap;
                m_SourceFiles[image] = fileName;
            }
        }
        if (k + 1 < n)
            level.StepToItem(k + 1);
    }
}
