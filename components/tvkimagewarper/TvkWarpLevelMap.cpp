// The anti-aliasing level map: grid layout, spacing measurement and the level choice.
#include "TvkWarpLevelMap.h"

#include "TvkPanoramaWarper.h"
#include "TvkRounding.h"
#include "TvkWarpProgress.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lays a sparse grid over the warper's coordinate planes and turns the spacing of neighbouring
// source positions at each sample into a pyramid level and a kernel radius factor. Build sizes the
// grid through SetSize, then fills the three per-cell arrays row by row. StartRow places the
// cursor from the grid origin and cell size that Build left, so it has to follow Build and precede
// a row's StepPixel calls.
constexpr int kHighestLevel = 15;

// Squared distance from (x0, y0) to the nearer visible neighbour; 1 when neither is visible.
float NearerSquaredSpacing(float x0, float y0, const float* first, const float* firstY, const float* second,
                           const float* secondY)
{
    float nearest = kNotVisible;
    for (auto [x, y] : {std::pair{first, firstY}, std::pair{second, secondY}})
    {
        if (!x || *x >= kNotVisible)
            continue;
        const float dx = *x - x0;
        const float dy = *y - y0;
        const float d = dx * dx + dy * dy;
        // A NaN distance fails this test, so such a neighbour is passed over like an invisible
        // one.
        if (d < nearest)
            nearest = d;
    }
    return nearest >= kNotVisible ? 1.0f : nearest;
}
}

int LevelForSpacing(float a)
{
    // Negated so that NaN also takes this branch.
    if (!(a >= 2.0f))
        return 0;
    if (a < 32768.0f)
    {
        // For a = 5 the loop passes 4, stops at 8 and gives 2.
        int k = 1;
        for (float power = 4.0f; power <= a; power *= 2.0f)
            ++k;
        return k;
    }
    // Adding a half, rounding and taking one off amounts to a floor of log2: 40000 gives 15.29,
    // then 15.79, 16 and 15.
    const float t = std::log(a);
    const float u = std::log(2.0f);
    const float w = t / u + 0.5f;
    return RoundToInt(w) - 1;
}

void TvkWarpLevelMap::SetSize(int width, int height, int cellSize)
{
    if (width < 1 || height < 1)
        m_GridWidth = m_GridHeight = m_FirstColumn = m_FirstRow = 0;
    else
    {
        // Width 100 with cells of 8 gives 13 columns from column 1 to 97, so both neighbours of
        // every sample exist. The lower bound of 1 keeps a sample on areas too narrow for the
        // margin.
        m_GridWidth = std::max(1, (width - 3) / cellSize + 1);
        m_GridHeight = std::max(1, (height - 3) / cellSize + 1);
        // Centred, with a pixel of margin for the neighbour differences where there is room.
        m_FirstColumn = std::max(0, (width - cellSize * (m_GridWidth - 1) - 3) / 2 + 1);
        m_FirstRow = std::max(0, (height - cellSize * (m_GridHeight - 1) - 3) / 2 + 1);
    }
    const std::size_t cells = std::size_t(m_GridWidth) * std::size_t(m_GridHeight);
    m_RadiusFactors.resize(cells);
    m_InverseRadiusFactors.resize(cells);
    m_Levels.resize(cells);
    m_CellSize = cellSize;
}

void TvkWarpLevelMap::Build(TvkMultiLevelProgress* progress, const TvkPanoramaWarper& warper, int cellSize,
                            float levelStep, float spacingCap)
{
    const bool capped = spacingCap > 0.0f;
    m_HighestLevel = 0;
    const float inverseStep = 1.0f / levelStep;
    float factors[kHighestLevel + 1];
    factors[0] = 1.0f;
    for (int k = 1; k <= kHighestLevel; ++k)
        factors[k] = factors[k - 1] * 0.5f;
    const int width = warper.GetWidth();
    const int rows = warper.GetRows();
    SetSize(width, rows, cellSize);
    TvkWarpProgressLevel level(progress);
    for (int j = 0; j < m_GridHeight; ++j)
    {
        level.StepToItem(j, m_GridHeight);
        const int y = m_FirstRow + j * cellSize;
        const float* xs = warper.RowX(y);
        const float* ys = warper.RowY(y);
        // Neighbour rows outside the plane stay null, which NearerSquaredSpacing skips.
        const float* aboveX = y >= 1 ? warper.RowX(y - 1) : nullptr;
        const float* aboveY = y >= 1 ? warper.RowY(y - 1) : nullptr;
        const float* belowX = y + 1 < rows ? warper.RowX(y + 1) : nullptr;
        const float* belowY = y + 1 < rows ? warper.RowY(y + 1) : nullptr;
        for (int i = 0; i < m_GridWidth; ++i)
        {
            const int x = m_FirstColumn + i * cellSize;
            // Invisible samples keep spacing 1, so their cells still hold a usable level and a
            // nonzero radius factor.
            float s = 1.0f;
            // Only a centre at or beyond the marker counts as not visible.
            if (!(xs[x] >= kNotVisible))
            {
                const float horizontal =
                    NearerSquaredSpacing(xs[x], ys[x], x > 0 ? xs + x - 1 : nullptr, ys + x - 1,
                                         x < width - 1 ? xs + x + 1 : nullptr, ys + x + 1);
                const float vertical =
                    NearerSquaredSpacing(xs[x], ys[x], aboveX ? aboveX + x : nullptr, aboveY ? aboveY + x : nullptr,
                                         belowX ? belowX + x : nullptr, belowY ? belowY + x : nullptr);
                const float mean = (horizontal + vertical) * 0.5f;
                s = std::sqrt(mean);
                // Applied before the floor of 1, so a cap below 1 still yields 1.
                if (capped && s > spacingCap)
                    s = spacingCap;
                // Where the source is magnified the kernel keeps its full radius instead of
                // shrinking.
                if (s < 1.0f)
                    s = 1.0f;
            }
            const float scaled = s * inverseStep;
            const int levelIndex = std::clamp(LevelForSpacing(scaled), 0, kHighestLevel);
            // Converts the spacing to pixels of the chosen level: spacing 5 with a level step of 1
            // picks level 2 and gives 5 x 0.25 = 1.25.
            const float radiusFactor = factors[levelIndex] * s;
            const std::size_t cell = std::size_t(j) * m_GridWidth + i;
            m_RadiusFactors[cell] = radiusFactor;
            m_InverseRadiusFactors[cell] = 1.0f / radiusFactor;
            m_Levels[cell] = static_cast<std::uint8_t>(levelIndex);
            m_HighestLevel = std::max(m_HighestLevel, levelIndex);
        }
    }
}

void TvkWarpLevelMap::StartRow(int row, int firstColumn)
{
    const int c = m_CellSize;
    // With cells of 8 and first row 1, row 4 uses sample row 1 and row 5 already uses row 9. The
    // inner maximum keeps the clamp range valid for an empty grid.
    const int k = std::clamp((c / 2 + row - m_FirstRow) / c, 0, std::max(0, m_GridHeight - 1));
    m_Cursor = std::size_t(k) * m_GridWidth;
    // Columns left of the first sample also count towards cell 0.
    m_PixelsLeft = m_FirstColumn + c - firstColumn;
    if (m_PixelsLeft < 1)
    {
        // With cells of 8 and first sample column 1, starting at column 20 gives -11, so the
        // cursor skips 2 cells and 5 pixels remain, columns 20 to 24.
        const int m = 1 - m_PixelsLeft / c;
        m_PixelsLeft += m * c;
        m_Cursor += m;
    }
}

TvkWarpLevelCell TvkWarpLevelMap::GetCell(int i, int j) const
{
    const std::size_t cell = std::size_t(j) * m_GridWidth + i;
    return {m_RadiusFactors[cell], m_InverseRadiusFactors[cell], m_Levels[cell]};
}
