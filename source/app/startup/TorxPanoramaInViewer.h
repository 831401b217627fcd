// Showing a panorama bitmap that lives only in memory in the configured outside viewer.
#pragma once

struct TbqViewerApps;
class TvkMemBitmap;
class TvkMultiLevelProgress;

// Writes the bitmap to a new temporary file in the best swap folder, a QuickTime VR cubic movie
// when the viewers give the panorama viewer movies and viewerKind is 2, else a JPEG of quality
// 95; registers the file for deletion when the program ends and opens it in the viewer of the
// kind. hfov in degrees; progress may be null. Throws what the writers and the viewer throw;
// the bitmap's progress is detached again on every path.
void ShowPanoramaInViewer(const TbqViewerApps& viewers, TvkMemBitmap& bitmap, int viewerKind, double hfov,
                          TvkMultiLevelProgress* progress);
