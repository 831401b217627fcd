// The Correct command: the Panorama Tools library's correction of the selected source images,
// each result approved by the user and saved as a numbered copy or over the source file.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqFileSystem.h"
#include "TbqFileUtilities.h"
#include "TbqMessageBoxes.h"
#include "TbqPano12Library.h"
#include "TorxProject.h"
#include "TorxSourceImageLoading.h"
#include "TorxUniqueFileName.h"
#include "TvkDCRawRun.h"
#include "TvkException.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"

#include <algorithm>

namespace
{
// What the dialog answered last; later images start from it.
struct CorrectChoices
{
    bool saveAll = false;
    bool overwrite = false;
    int quality = 100;
};

// The library corrects three or four channels of 8 or 16 bits: a grey or float source is
// corrected from a converted copy, so that such photographs are not refused.
TvkMemBitmap LibraryInput(TvkMemBitmap& source)
{
    const TvkPixelFormat format = source.GetPixelFormat();
    const int channels = format.NumChannels() % 2 == 0 ? 4 : 3;
    const TvkPixelDataType type = format.DataType() == vkpf8BitInt ? vkpf8BitInt : vkpf16BitInt;
    if (channels == format.NumChannels() && type == format.DataType())
        return source;
    TvkMemBitmap input;
    input.SetPixelFormat(channels, type);
    input.CopyFrom(source, true);
    return input;
}

// Whether the result may replace the source file: only a TIFF or JPEG file, and only when the
// result keeps the file's sample type. The library hands back 8 bits per sample, and the
// collection may hold a 16-bit file at 8 bits: writing that over the file would lose its depth
// for good, so such a file gets a numbered copy. The file's own header decides, not the format
// the project recorded, which the file may have outgrown since; a header that cannot be read
// offers no overwrite.
bool MayOverwrite(const wxString& fileName, int fileType, TvkMemBitmap& source, TvkMemBitmap& corrected)
{
    if (fileType != vkifTIFF && fileType != vkifJPEG)
        return false;
    const TvkPixelDataType result = corrected.GetPixelFormat().DataType();
    TvkPixelFormat fileFormat;
    try
    {
        GetImageFileInfo(fileName, nullptr, nullptr, &fileFormat, false, nullptr);
    }
    catch (const TvkException&)
    {
        return false;
    }
    return fileFormat.IsValid() && fileFormat.DataType() == result && source.GetPixelFormat().DataType() == result;
}

// The dialog for one image; false to skip it. Cancel throws TvkAbort.
bool AskToSave(wxWindow* window, TvkMemBitmap& source, TvkMemBitmap& corrected, int fileType, bool overwriteOffered,
               TbqConfig& config, CorrectChoices& choices)
{
    if (choices.saveAll)
        return true;
    bool overwrite = overwriteOffered && choices.overwrite;
    int quality = choices.quality;
    const int answer = ShowCorrectDialog(window, source, corrected, overwriteOffered, fileType != vkifTIFF, overwrite,
                                         quality, config);
    if (overwriteOffered)
        choices.overwrite = overwrite;
    choices.quality = std::clamp(quality, 0, 100);
    switch (answer)
    {
    case wxID_YESTOALL:
        choices.saveAll = true;
        return true;
    case wxID_YES:
        return true;
    case wxID_NO:
        return false;
    default:
        throw TvkAbort();
    }
}
}

void TorxDataUnit::CorrectImages(wxWindow* window, const std::vector<int>& imageIndices)
{
    if (!m_Pano12Available)
        throw TvkException(TranslatedText("'修正'功能需要全景图工具，它未安装在你的计算机上。"
                                          "请安装 libpano13 (Debian 软件包 libpano13-3)。"));
    WarnImagesHaveControlPoints(imageIndices);
    TbqPano12Library library(m_Services.pano12Library);
    if (m_Services.askCorrectionSettings)
        m_Services.askCorrectionSettings(library);
    else
    {
        TvkMemBitmap sample, ignored;
        sample.SetSize(2, 2);
        library.CorrectImage(&sample, ignored, true);
    }
    CorrectChoices choices;
    for (const int index : imageIndices)
    {
        wxString fileName;
        {
            TbqReadLocker lock(m_Project.get());
            TVK_ASSERT(m_Project->IsImageIndex(index));
            fileName = m_Project->images[static_cast<size_t>(index)]->fileName.Get();
        }
        TvkMemBitmap source = m_Bitmaps.GetSourceBitmap(index);
        if (source.IsEmpty())
        {
            // Loaded here on the window's thread, where no cancel would end a FIFO's open.
            RefuseNonRegularFile(fileName);
            source.LoadFromFile(fileName, false);
        }
        TvkMemBitmap corrected;
        TvkMemBitmap input = LibraryInput(source);
        library.CorrectImage(&input, corrected, false);
        const int fileType = GetImageFileType(fileName);
        const bool overwriteOffered = MayOverwrite(fileName, fileType, source, corrected);
        if (!AskToSave(window, source, corrected, fileType, overwriteOffered, *m_Config, choices))
            continue;
        corrected.GetRecord().m_JpegQuality = choices.quality;
        // Each store holds the write lock alone: no dialog waits inside it.
        if (overwriteOffered && choices.overwrite)
        {
            {
                TbqUpdateLocker lock(m_Project.get());
                // Written beside the source and renamed over it: a failed save keeps the photograph.
                corrected.SaveToFile(fileName, nullptr);
            }
            m_Bitmaps.InvalidateFile(fileName);
            continue;
        }
        const wxString extension = fileType == vkifTIFF || fileType == vkifJPEG ? GetDottedExtension(fileName) : ".jpg";
        TbqUpdateLocker lock(m_Project.get());
        const wxString copyName = MakeNumberedFileName(ReplaceFileExtension(fileName, ""), extension);
        try
        {
            corrected.SaveToFile(copyName, nullptr);
        }
        catch (...)
        {
            RemoveFileIfExists(copyName);
            throw;
        }
        m_Project->images[static_cast<size_t>(index)]->SetFileName(copyName);
    }
}
