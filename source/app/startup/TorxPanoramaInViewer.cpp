// Showing a panorama bitmap that lives only in memory in the configured outside viewer.
#include "TorxPanoramaInViewer.h"

#include "OrvexApp.h"
#include "TbqViewerApps.h"
#include "TorxProjectionTable.h"
#include "TorxUniqueFileName.h"
#include "TvkMemBitmap.h"
#include "TvkMemBitmapData.h"
#include "TvkMultiLevelProgress.h"
#include "TvkQTVRConverter.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <cstdint>

namespace
{
constexpr int kPanoramaViewerKind = 2;
// The projection code of the equirectangular panorama that the movie's faces come from.
constexpr int kEquirectangular = 2;
constexpr int kMovieQuality = 90;
constexpr int kMovieWindowWidth = 800;
constexpr int kMovieWindowHeight = 600;
constexpr int kJpegQuality = 95;

// Gives the bitmap the progress for the writers and takes it back on every path.
class AttachedProgress
{
public:
    AttachedProgress(TvkMemBitmap& bitmap, TvkMultiLevelProgress* progress)
        : m_Bitmap(bitmap), m_Previous(bitmap.m_Progress)
    {
        m_Bitmap.m_Progress = progress;
    }
    ~AttachedProgress() { m_Bitmap.m_Progress = m_Previous; }
    AttachedProgress(const AttachedProgress&) = delete;
    AttachedProgress& operator=(const AttachedProgress&) = delete;

private:
    TvkMemBitmap& m_Bitmap;
    TvkMultiLevelProgress* m_Previous;
};

void WriteMovie(TvkMemBitmap& bitmap, const wxString& file, double hfov, TvkMultiLevelProgress* progress)
{
    const TvkWarpProjection projection = ToWarperProjection(kEquirectangular);
    const TvkQTVRViewLimits limits{0, -180, 180, 0, -90, 90, 90, 10, 120};
    TvkQTVRConverter converter;
    converter.m_Progress = progress;
    const int faceSize = static_cast<int>(GetCubeFaceSize(projection, hfov, bitmap.GetWidth()));
    converter.Convert(&bitmap, file, projection, hfov, faceSize, &limits, kMovieQuality, kMovieWindowWidth,
                      kMovieWindowHeight);
}
}

void ShowPanoramaInViewer(const TbqViewerApps& viewers, TvkMemBitmap& bitmap, int viewerKind, double hfov,
                          TvkMultiLevelProgress* progress)
{
    TvkProgressLevelScope level(progress, 1);
    level.StepTo(100);
    const AttachedProgress attached(bitmap, progress);
    const bool movie = viewers.quickTime && viewerKind == kPanoramaViewerKind;
    const std::int64_t bytes = static_cast<std::int64_t>(bitmap.GetWidth()) * bitmap.GetHeight();
    const wxString folder = TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(bytes);
    const wxString file = MakeUniqueFileName(folder + "_orxtmp_", movie ? ".mov" : ".jpg");
    // Registered before anything is written, so that the reserved name goes at exit whatever fails.
    wxGetApp().RegisterTemporaryFile(file);
    if (movie)
    {
        WriteMovie(bitmap, file, hfov, progress);
    }
    else
    {
        bitmap.GetRecord().m_JpegQuality = kJpegQuality;
        bitmap.SaveToFile(file, nullptr);
    }
    viewers.OpenInViewer(file, viewerKind);
}
