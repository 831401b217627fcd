// The anti-aliasing level map of one strip: per cell of the coordinate planes a source
// pyramid level and a kernel widening, walked by a row cursor.
#pragma once

#include <cstdint>
#include <vector>

class TvkMultiLevelProgress;
class TvkPanoramaWarper;

// What a row kernel reads for one pixel.
struct TvkWarpLevelCell
{
    float radiusFactor;        // the kernel radius on the level is multiplied by it
    float inverseRadiusFactor; // 1 / radiusFactor
    int level;
};

// Cell (i, j) is sampled at plane column firstColumn + i x cellSize and plane row
// firstRow + j x cellSize; rows go to the nearest sample row, columns to the sample at or
// left of them.
class TvkWarpLevelMap
{
public:
    // Lays the grid over a plane area of width x height; the contents become undefined.
    void SetSize(int width, int height, int cellSize);
    // Measures the spacing of neighbouring source positions at every sample and chooses the
    // level whose pixels are about levelStep apart; a cap above 0 limits the spacing.
    void Build(TvkMultiLevelProgress* progress, const TvkPanoramaWarper& warper, int cellSize, float levelStep,
               float spacingCap);
    // Positions the cursor for a row span of plane row row starting at plane column firstColumn.
    void StartRow(int row, int firstColumn);
    // The cursor's cell; then one pixel is counted off.
    TvkWarpLevelCell StepPixel()
    {
        const TvkWarpLevelCell cell{m_RadiusFactors[m_Cursor], m_InverseRadiusFactors[m_Cursor], m_Levels[m_Cursor]};
        if (--m_PixelsLeft <= 0)
        {
            ++m_Cursor;
            m_PixelsLeft = m_CellSize;
        }
        return cell;
    }

    int GetCellSize() const { return m_CellSize; }
    int GetGridWidth() const { return m_GridWidth; }
    int GetGridHeight() const { return m_GridHeight; }
    int GetFirstColumn() const { return m_FirstColumn; }
    int GetFirstRow() const { return m_FirstRow; }
    int GetHighestLevel() const { return m_HighestLevel; }
    TvkWarpLevelCell GetCell(int i, int j) const;
    // The cursor's cell index (row-major) and the pixels that still use it.
    std::size_t GetCursor() const { return m_Cursor; }
    int GetPixelsLeft() const { return m_PixelsLeft; }

private:
    std::vector<float> m_RadiusFactors;
    std::vector<float> m_InverseRadiusFactors;
    std::vector<std::uint8_t> m_Levels;
    int m_CellSize = 0;
    int m_GridWidth = 0;
    int m_GridHeight = 0;
    int m_FirstColumn = 0;
    int m_FirstRow = 0;
    std::size_t m_Cursor = 0;
    int m_PixelsLeft = 0;
    int m_HighestLevel = 0;
};

// The pyramid level for a spacing in level-step units: k for 2^k <= a < 2^(k+1), 0 below 2
// and for NaN; unclamped above.
int LevelForSpacing(float a);
