// The one loader of source images, by file name: OpenEXR, raw camera files through dcraw, or
// the image-file readers; and an image's photometric correction as the display shows it.
#include "TorxSourceImageLoading.h"

#include "TbqFileSystem.h"
#include "TbqLockableObservable.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TvkDCRaw.h"
#include "TvkException.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"
#include "TvkOpenEXRFiles.h"
#include "TvkPhotometricTransform.h"
#include "TvkProfiler.h"
#include "TvkTranslation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A device may never end either: only a regular file is read. The check opens without
// blocking, so it cannot wait itself.
void RefuseNonRegularFile(const wxString& fileName)
{
    const int fd = open(NativePath(fileName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info{};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (!regular)
        throw TvkException(TranslateText(wxString::FromUTF8("无效的文件格式")) + ": " + fileName);
}

namespace
{
void LoadSourceImageFile(const wxString& fileName, TvkMemBitmap& bitmap, bool reduceTo8Bit, bool honorExifOrientation)
{
    bitmap.SetHonorExifOrientation(honorExifOrientation);
    if (IsEXRFile(fileName))
    {
        LoadEXRFile(bitmap, fileName);
        return;
    }
    if (IsRawFile(fileName))
    {
        // dcraw's output is linear: reducing it to 8 bits would throw away the shadows.
        LoadRawFile(bitmap.m_Progress, fileName, bitmap, false);
        return;
    }
    TvkPixelFormat format{3, vkpf8BitInt};
    GetImageFileInfo(fileName, nullptr, nullptr, &format, honorExifOrientation, nullptr);
    if (format.DataType() == vkpf32BitFloat)
        reduceTo8Bit = false;
    bitmap.LoadFromFile(fileName, reduceTo8Bit);
}
}

void LoadSourceImage(const wxString& fileName, TvkMemBitmap& bitmap, bool reduceTo8Bit, bool honorExifOrientation)
{
    const TvkProfilerScope section("LoadSourceImage", __FILE__, __LINE__);
    RefuseNonRegularFile(fileName);
    try
    {
        LoadSourceImageFile(fileName, bitmap, reduceTo8Bit, honorExifOrientation);
    }
    catch (const TvkAbort&)
    {
        throw;
    }
    catch (const TvkException& error)
    {
        if (error.GetMessage().Contains(fileName))
            throw;
        throw TvkException(fileName + ": " + error.GetMessage());
    }
}

void ApplyPhotometricCorrection(TorxProject& project, int imageIndex, TvkMemBitmap& bitmap)
{
    TbqReadLocker read(&project);
    if (imageIndex < 0 || imageIndex >= project.GetImageCount())
        return;
    TorxImage& image = *project.images[imageIndex];
    TvkPhotometricTransform transform;
    image.GetPhotometricCorrection(transform, true);
    // A thumbnail shows the photograph as taken: the lens's darker corners stay.
    transform.vignetting.Reset();
    // Linear data needs no linearising; the encoding table still maps it to display values.
    if (image.IsLinear())
        transform.response.Reset();
    if (!transform.NeedsCorrection())
        return;
    TvkMemBitmap corrected;
    corrected.ApplyPhotometricCorrection(bitmap, false, transform);
    bitmap = corrected;
}
