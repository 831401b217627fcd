#include "TbqPanoToolsWarp.h"

#include "PosixFileIo.h"
#include "TbqFileSystem.h"
#include "TbqPano12Library.h"
#include "TbqStitchLayers.h"
#include "TorxPrivateFolder.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"
#include "TvkVirtualMemoryManagerV2.h"
#include "TvkWarpImageParams.h"
#include "TvkWriteFailure.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace
{
constexpr char kOptionsFileName[] = "pano12_opt.txt";
constexpr char kFastTransformLine[] = "FAST_TRANSFORM\r\n";
constexpr std::int64_t kWorkingFolderBytes = 10000;

// The calling thread takes a working folder of its own first, so that other threads' relative
// paths (image loads, swap files under a relative TMPDIR) keep meaning what they meant while the
// library renders. Where a sandbox refuses that, the change stays the whole process's, as it was
// before threads had folders of their own; the library lock still covers the library's own reads.
int OpenWorkingFolderOfThisThread()
{
    [[maybe_unused]] const int ownFolder = ::unshare(CLONE_FS);
    return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The library reads its options file from the working folder; this makes a private folder the
// working folder for the warp and always goes back.
class WorkingFolderScope
{
public:
    explicit WorkingFolderScope(const wxString& folder) : m_Previous(OpenWorkingFolderOfThisThread())
    {
        if (m_Previous < 0 || ::chdir(NativePath(folder).c_str()) != 0)
        {
            const wxString error = GetLastErrorText();
            Restore();
            throw TvkException(TranslateText(wxT("未能进入文件夹: ")) + folder + wxT("\n") + error);
        }
    }
    ~WorkingFolderScope() { Restore(); }
    WorkingFolderScope(const WorkingFolderScope&) = delete;
    WorkingFolderScope& operator=(const WorkingFolderScope&) = delete;

private:
    void Restore() noexcept
    {
        if (m_Previous < 0)
            return;
        [[maybe_unused]] const int result = ::fchdir(m_Previous);
        ::close(m_Previous);
        m_Previous = -1;
    }

    int m_Previous;
};

void WriteFastTransformOptions(const std::string& path)
{
    const int fd = platform::CreateExclusiveFile(path);
    if (fd < 0)
        throw TvkException(TranslateText(wxT("不能打开文件 ")) + wxString::FromUTF8(path) +
                           TranslateText(wxT(" 写入")));
    try
    {
        platform::WriteFully(fd, kFastTransformLine, sizeof kFastTransformLine - 1);
    }
    catch (const std::system_error& error)
    {
        platform::CloseFile(fd);
        ThrowWriteFailed(wxString::FromUTF8(path), error.code().value());
    }
    platform::CloseFile(fd);
}

// Failures of the library's warp carry the library's name; cancellation stays itself.
template <typename Step> void RunLibraryStep(Step step)
{
    const wxString failure = TranslateText(wxT("一个错误发生在全景图工具 (libpano13.so.3):\n\n"));
    try
    {
        step();
    }
    catch (const TvkAbort&)
    {
        throw;
    }
    catch (const TvkException& error)
    {
        throw TvkException(failure + error.GetMessage());
    }
    catch (const std::bad_alloc&)
    {
        throw TvkException(failure + TranslateText(wxT("内存溢出")));
    }
    catch (const std::exception& error)
    {
        throw TvkException(failure + wxString::FromUTF8(error.what()));
    }
    catch (...)
    {
        throw TvkException(failure + TranslateText(wxT("一个错误发生在")));
    }
}

bool CropReachesOutside(const TvkWarpImageParams& params)
{
    return params.cropLeft < 0 || params.cropTop < 0 || params.cropRight > params.width ||
           params.cropBottom > params.height;
}

void WarpInPrivateFolder(TbqPano12Library& library, const TvkMemBitmap& source, TvkMemBitmap& destination,
                         const TvkWarpImageParams& sourceParams, const TvkWarpImageParams& panoramaParams,
                         bool fastTransform, TvkMultiLevelProgress* progress, TvkProgressLevelScope& level)
{
    // The lock keeps every other use of the library out until the working folder is restored, so
    // the options file is read by this warp alone.
    std::lock_guard lock(GetPano12Lock());
    TorxPrivateFolder folder(TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(kWorkingFolderBytes));
    WorkingFolderScope workingFolder(folder.GetPath());
    // Taken from the folder now entered: a swap folder named relative to the old working folder
    // would name another place from here.
    const std::string optionsFile = (std::filesystem::current_path() / kOptionsFileName).string();
    if (fastTransform)
        WriteFastTransformOptions(optionsFile);
    try
    {
        if (CropReachesOutside(sourceParams) && !library.CanCropOutside())
            throw TvkException(
                TranslateText(wxT("你的方案包含被剪切在原始图象边界之外的图象，但它不支持已安装的全景图工具版本。\n全景"
                                  "图工具的新版本支持这个特点。请升级 libpano13.so.3 到一个较新的版本。")));
        level.StepTo(100);
        RunLibraryStep([&] { library.WarpImage(source, destination, sourceParams, panoramaParams, progress); });
        if (progress)
            progress->CheckAbort(true);
    }
    catch (...)
    {
        ::unlink(optionsFile.c_str());
        throw;
    }
    ::unlink(optionsFile.c_str());
}
} // namespace

void WarpImageWithPanoTools(const TvkMemBitmap& source, TvkMemBitmap& destination,
                            const TvkWarpImageParams& sourceParams, const TvkWarpImageParams& panoramaParams,
                            bool fastTransform, TvkMultiLevelProgress* progress,
                            const TbqPanoramaToolsWarpOptions& options)
{
    TvkProgressLevelScope level(progress, 0);
    TbqPano12Library library;
    library.m_Gamma = options.gamma;
    library.m_Interpolator = options.interpolator;
    const int factor = static_cast<int>(GetSourcePixelsPerOutputPixel(sourceParams, panoramaParams) * 0.75);
    const wxString filter = library.QueryFeatureString(wxString::Format(wxT("FilterType%d"), options.interpolator));
    TvkMemBitmap warped(source);
    if (options.preDownsample && factor > 1 && filter != wxT("aa"))
    {
        level.StepTo(10);
        TvkMemBitmap smaller;
        smaller.m_Progress = progress;
        smaller.ScaleFrom(1.0f / static_cast<float>(factor), warped, false);
        smaller.m_Progress = nullptr;
        warped = smaller;
    }
    WarpInPrivateFolder(library, warped, destination, sourceParams, panoramaParams, fastTransform, progress, level);
}
