// The output settings of a project: the output file, the panorama's field of view and
// projection, the output formats of both routes with their parameters, the output crop
// and the projection compression values.
#pragma once

#include "TorxFileFormatParams.h"

#include "TvkWarpImageParams.h"

#include <wx/string.h>

#include <cstdint>

class TbqLockableObservable;

struct TorxOutputSettings
{
    wxString outputFile;
    double hfov = 100.0;
    double vfov = 100.0;
    // Pixels, after "u" on a script's p line.
    std::int32_t featherWidth = 20;
    // The project's projection code 0 to 12.
    std::int32_t projection = 0;
    // A Panorama Tools file type code; 7 is JPEG.
    std::int32_t panoramaToolsFileType = 7;
    // After "i" on a script's m line.
    std::int32_t panoramaToolsInterpolator = 0;
    // 0 bicubic soft, 1 bicubic normal, 2 bicubic sharp, 3 Lanczos2, 4 bilinear.
    std::int32_t interpolator = 3;
    // After "g" on a script's m line.
    double gamma = 1.0;
    bool fastTransform = true;
    // The own route's type: 0 JPEG, 1 TIFF, 2 PSD, 3 PSB, 4 MOV.
    std::int32_t outputFileType = 0;
    TorxJpegParams jpegParams;
    TorxTiffParams tiffParams;
    TorxPsdParams psdParams;
    TorxQtvrParams qtvrParams;
    // Fractions of the full panorama's width and height.
    double cropLeft = 0.0;
    double cropRight = 1.0;
    double cropTop = 0.0;
    double cropBottom = 1.0;
    // Compression values of the projections that have them.
    double rectCompressionX = 0.0;
    double rectCompressionY = 0.0;
    double cylindricalCompressionY = 0.0;
    double transverseCylindricalCompressionX = 0.0;
    double vedutismoCompressionX = 1.0;
    double transverseVedutismoCompressionY = 1.0;
    double stereographicCompression = 1.0;
    // Projection 4, the full-frame fisheye.
    double rectifisheyeCompression = 1.0;

    // Copies the other settings under the owner's write lock, notifying each changed field
    // (the output file only with copyFileName); the four parameter records are copied
    // whole and notified after the lock is released, always.
    void Assign(const TorxOutputSettings& other, TbqLockableObservable& owner, bool copyFileName);

    // The compression value that applies to the current projection, 0.0 where none does.
    double GetCompressionX() const;
    double GetCompressionY() const;
    // The field that applies, or null, for dialogs that edit it.
    double* GetCompressionXPtr();
    double* GetCompressionYPtr();

    // The panorama as the warper sees it at width x height pixels. With crop the size is
    // that of the cropped output, and the description's crop places the full panorama
    // around it; without, the crop is the whole picture.
    void GetPanoramaWarpParams(TvkWarpImageParams& params, double width, double height, bool withCrop) const;

    friend bool operator==(const TorxOutputSettings&, const TorxOutputSettings&) = default;
};
