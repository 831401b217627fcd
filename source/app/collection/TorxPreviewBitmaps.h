// The work of the bitmap collection's pools on one bitmap, apart from the collection: a
// source loaded for the previews, fitted into a box, warped into a preview canvas, and the
// weight map the high-quality blend gives it.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkPhotometricTransform.h"
#include "TvkWarpImageParams.h"

#include <wx/string.h>

#include <exception>

class TorxImage;
class TorxProject;
class TvkMultiLevelProgress;

// The text a failed job posts: a TvkException's message, a standard exception's text, or
// "一个未知错误发生". TvkAbort is no failure and is not described.
wxString DescribePreviewFailure(std::exception_ptr failure);

// A source read for the previews, and why it is a placeholder or empty.
struct TorxPreviewSource
{
    TvkMemBitmap bitmap;
    // The reader's message, the bitmap code's refusal of the placeholder, or "文件不存在: "
    // and the name; empty when the file was read.
    wxString failure;
    // Whether the failure is shown to the user: a missing file is not, as it is not news.
    bool post = false;
};

// The file read for the previews. A file that is not there (or not a regular file, which
// could block the reader) gives the placeholder of the recorded size; so does a reader's
// failure. A placeholder the bitmap code refuses (a hostile recorded size) gives an empty
// bitmap. TvkAbort from the progress object passes on.
TorxPreviewSource LoadPreviewSource(TvkMultiLevelProgress* progress, const wxString& fileName, int recordedWidth,
                                    int recordedHeight, bool load16BitAs8Bit, bool honorExifOrientation);

// The input fitted into the box by block averaging, in the input's pixel format; small
// inputs are enlarged to the box, an empty box gives 0 x 0.
TvkMemBitmap FitIntoBox(TvkMemBitmap& input, int boxWidth, int boxHeight);

// Where image (or, for -1, the whole canvas) lands in a preview canvas of canvasWidth x
// canvasHeight: image is the image's description at its recorded size, panorama the canvas
// narrowed to the image's rectangle, whose top-left corner in the canvas is (x, y).
// uncropped shows the whole panorama in the canvas, else the output crop fills it. Takes the
// project's read lock; an image outside the project throws TvkAbort.
void GetPreviewWarpGeometry(TorxProject& project, int image, bool uncropped, TvkWarpImageParams& imageParams,
                            TvkWarpImageParams& panorama, int canvasWidth, int canvasHeight, int& x, int& y);

// The image's display correction for its scaled bitmap of scaledWidth x scaledHeight: linear
// images are not linearised again, and the vignetting circle shrinks with the bitmap. Under
// the project's read lock.
TvkPhotometricTransform GetPreviewCorrection(TorxImage& image, int scaledWidth, int scaledHeight);

// The scaled bitmap warped into its rectangle of the canvas: pf32bit, the rectangle's size,
// bilinear on a grid of 8 without a progress object, so a running warp is never cut short.
// image must describe the scaled bitmap (rescaled to its size).
TvkMemBitmap WarpPreviewBitmap(TvkMemBitmap& scaled, const TvkWarpImageParams& image,
                               const TvkWarpImageParams& panorama, const TvkPhotometricTransform& correction);

// The blend weight of the same rectangle: the scaled bitmap's distance map (to transparency,
// the edges and a circular fisheye's circle), warped nearest-neighbour. pfFloat.
TvkMemBitmap WarpPreviewWeightMap(TvkMultiLevelProgress* progress, TvkMemBitmap& scaled,
                                  const TvkWarpImageParams& image, const TvkWarpImageParams& panorama);
