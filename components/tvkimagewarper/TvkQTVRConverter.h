// QuickTime VR movies from finished panoramas: the viewer's limits, cube faces, their tiles and the converter.
#pragma once

#include "TvkWarpImageParams.h"

#include <wx/string.h>

#include <memory>
#include <vector>

class TvkMemBitmap;
class TvkMultiLevelProgress;

// What the movie's viewer may show, in degrees.
struct TvkQTVRViewLimits
{
    double defaultPan;
    double minPan;
    double maxPan;
    double defaultTilt;
    double minTilt;
    double maxTilt;
    double defaultFov;
    double minFov;
    double maxFov;
};

// The face size at which a 90-degree rectilinear view has the panorama's scale, at least 1,
// fraction kept: W / pi for a 360-degree equirectangular panorama W pixels wide.
double GetCubeFaceSize(TvkWarpProjection projection, double hfov, double panoramaWidth);

// Tiles of about 300 pixels that overlap by one: n per side (at least 1), tile size T (at
// least 2) and the face size F' = (T - 1) n + 1 that the tiles cover exactly.
void CubeTileGrid(int faceSize, int& tileSize, int& tilesPerSide, int& adjustedFaceSize);

// Renders cube face 0..5 (front, right, back, left, up, down) of the panorama into face,
// which keeps its pixel format and becomes faceSize x faceSize.
void RenderCubeFace(TvkMultiLevelProgress* progress, TvkMemBitmap& panorama, TvkMemBitmap& face, int faceIndex,
                    TvkWarpProjection projection, double hfov, int faceSize);

class TvkQTVRConverter
{
public:
    // The caller's; may be null.
    TvkMultiLevelProgress* m_Progress = nullptr;

    // Renders the six faces, cuts them into tiles and writes the movie. Asserts a non-empty
    // panorama and a finite hfov above 0 before any file exists. Every tile and face bitmap
    // is gone when it returns or throws.
    void Convert(TvkMemBitmap* panorama, const wxString& fileName, TvkWarpProjection projection, double hfov,
                 int faceSize, const TvkQTVRViewLimits* limits, int quality, int windowWidth, int windowHeight);

private:
    using Tiles = std::vector<std::unique_ptr<TvkMemBitmap>>;

    void RenderFaces(TvkMemBitmap& panorama, Tiles& tiles, TvkWarpProjection projection, double hfov, int faceSize,
                     int tileSize, int tilesPerSide);
    void CutTiles(TvkMemBitmap& face, Tiles& tiles, int tileSize, int tilesPerSide);
    void WriteMovie(const Tiles& tiles, const wxString& fileName, const TvkQTVRViewLimits& limits, int quality,
                    int windowWidth, int windowHeight, int tileSize, int tilesPerSide);
};
