// What a QuickTime VR cubic movie is made of: the tiles, the viewer window, the tile grid, the JPEG quality and the view limits.
#pragma once

#include <cstdint>
#include <vector>

class TvkMemBitmap;

// The converter fills every field before the movie is written.
struct TvkQTVRMovieFields
{
    // 6 n x n tiles, not owned: face 0 first, within a face rows from the top, left to right.
    std::vector<TvkMemBitmap*> m_Tiles;
    std::int32_t m_WindowWidth = 0;
    std::int32_t m_WindowHeight = 0;
    std::int32_t m_TilesPerSide = 1;
    std::int32_t m_TileSize = 0;
    std::int32_t m_JpegQuality = 90;
    // Degrees.
    double m_MinPan = 0;
    double m_MaxPan = 360;
    double m_DefaultPan = 0;
    double m_MinTilt = -90;
    double m_MaxTilt = 90;
    double m_DefaultTilt = 0;
    double m_MinFov = 5;
    double m_MaxFov = 90;
    double m_DefaultFov = 90;
    // Seconds since 1904-01-01 00:00 UTC, mod 2^32.
    std::uint32_t m_CreationTime = 0;
};
