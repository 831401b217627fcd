// The QuickTime VR converter: six faces rendered one at a time, cut into tiles at once, written as one movie.
#include "TvkQTVRConverter.h"

#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkQTVRMovieWriter.h"

#include <cmath>
#include <memory>

// Checks the arguments, fixes the tile grid, renders and cuts all six faces, and only then writes
// the movie, so a failure while rendering leaves before WriteMovie is reached.
void TvkQTVRConverter::Convert(TvkMemBitmap* panorama, const wxString& fileName, TvkWarpProjection projection,
                               double hfov, int faceSize, const TvkQTVRViewLimits* limits, int quality,
                               int windowWidth, int windowHeight)
{
    TVK_ASSERT(panorama && !panorama->IsEmpty());
    TVK_ASSERT(std::isfinite(hfov) && hfov > 0);
    TVK_ASSERT(limits);
    int tileSize = 0;
    int tilesPerSide = 0;
    int adjustedSize = 0;
    // From here on adjustedSize replaces the requested faceSize, so that the faces rendered agree
    // with the grid they are cut by.
    CubeTileGrid(faceSize, tileSize, tilesPerSide, adjustedSize);
    // Owned here, so every tile goes when the movie is written or when anything fails.
    Tiles tiles;
    TvkProgressLevelScope level(m_Progress, 1);
    level.StepTo(70);
    RenderFaces(*panorama, tiles, projection, hfov, adjustedSize, tileSize, tilesPerSide);
    level.StepTo(100);
    WriteMovie(tiles, fileName, *limits, quality, windowWidth, windowHeight, tileSize, tilesPerSide);
}

// Appends the tiles face by face and, within a face, row by row from column 0. With 2 tiles per
// side, face 1, row 1, column 0 lands at index 1 * 4 + 1 * 2 + 0 = 6.
void TvkQTVRConverter::RenderFaces(TvkMemBitmap& panorama, Tiles& tiles, TvkWarpProjection projection, double hfov,
                                   int faceSize, int tileSize, int tilesPerSide)
{
    TvkProgressLevelScope level(m_Progress, 6);
    for (int f = 0; f < 6; ++f)
    {
        level.StepToItem(f);
        TvkProgressLevelScope faceLevel(m_Progress, 1);
        auto face = std::make_unique<TvkMemBitmap>();
        face->SetPixelFormat(3, vkpf8BitInt);
        // A face kept whole has no cutting step, so rendering takes its entire share of the
        // progress.
        faceLevel.StepTo(tilesPerSide == 1 ? 100 : 80);
        RenderCubeFace(m_Progress, panorama, *face, f, projection, hfov, faceSize);
        // The whole face serves as its own single tile and is moved into the list without a copy.
        if (tilesPerSide == 1)
        {
            tiles.push_back(std::move(face));
            continue;
        }
        faceLevel.StepTo(100);
        // The tiles are copies; the full face is released at the end of this pass, so only one
        // uncut face is held at a time.
        CutTiles(*face, tiles, tileSize, tilesPerSide);
    }
}

void TvkQTVRConverter::CutTiles(TvkMemBitmap& face, Tiles& tiles, int tileSize, int tilesPerSide)
{
    TvkProgressLevelScope level(m_Progress, tilesPerSide * tilesPerSide);
    for (int r = 0; r < tilesPerSide; ++r)
        for (int c = 0; c < tilesPerSide; ++c)
        {
            level.StepToItem(r * tilesPerSide + c);
            auto tile = std::make_unique<TvkMemBitmap>();
            tile->m_Progress = m_Progress;
            // The step is tileSize - 1, so neighbours share one row or column of pixels. With
            // tileSize 257 and 2 tiles per side, the tiles span 0 to 256 and 256 to 512, which
            // takes a face of 513 pixels.
            tile->CopyRectFrom(face, TvkRect{c * (tileSize - 1), r * (tileSize - 1), tileSize, tileSize}, 0, false);
            // The tile lives on in the list after this copy, so it must not keep the borrowed
            // progress pointer.
            tile->m_Progress = nullptr;
            tiles.push_back(std::move(tile));
        }
}

void TvkQTVRConverter::WriteMovie(const Tiles& tiles, const wxString& fileName, const TvkQTVRViewLimits& limits,
                                  int quality, int windowWidth, int windowHeight, int tileSize, int tilesPerSide)
{
    TvkQTVRMovieWriter writer;
    // The writer gets plain pointers in list order; ownership stays with the caller's list, which
    // must outlive WriteFile.
    for (const auto& tile : tiles)
        writer.m_Tiles.push_back(tile.get());
    writer.m_WindowWidth = windowWidth;
    writer.m_WindowHeight = windowHeight;
    writer.m_TilesPerSide = tilesPerSide;
    writer.m_TileSize = tileSize;
    writer.m_JpegQuality = quality;
    // The two records order their fields differently; copy by name.
    writer.m_MinPan = limits.minPan;
    writer.m_MaxPan = limits.maxPan;
    writer.m_DefaultPan = limits.defaultPan;
    writer.m_MinTilt = limits.minTilt;
    writer.m_MaxTilt = limits.maxTilt;
    writer.m_DefaultTilt = limits.defaultTilt;
    writer.m_MinFov = limits.minFov;
    writer.m_MaxFov = limits.maxFov;
    writer.m_DefaultFov = limits.defaultFov;
    writer.WriteFile(m_Progress, fileName);
}
