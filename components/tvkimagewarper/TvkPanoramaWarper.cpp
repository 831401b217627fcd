// The warper's planes and the adaptive source-coordinate grid of a strip.
#include "TvkPanoramaWarper.h"

#include "TbqAlignedMemory.h"
#include "TvkException.h"
#include "TvkTranslation.h"
#include "TvkWarpProgress.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace
{
// Works out, for each pixel of a panorama strip, where in the source picture it comes from. The
// planes first hold panorama pixel centres and are then overwritten in place with source
// positions, so filling must come before transforming. Small strips are mapped pixel by pixel;
// otherwise a second warper holds a coarse node grid, whose bad nodes select the pixels to
// recompute exactly once the strip has been interpolated. An x for which the comparison with
// kNotVisible fails means no source position, and values are interpolated only between two visible
// nodes.
bool IsVisible(float x)
{
    return x < kNotVisible;
}

// Below three node rows or columns no inner node exists to be tested, so an edge of the
// visible area between the outer nodes would go unnoticed; such strips are mapped exactly.
constexpr int kFewestNodes = 3;

// Puts the last node at the largest multiple of step not above pixels + 2. With step 8, 100 pixels
// give 110 / 8 = 13 nodes, the last at 96, so pixels 97 to 99 have no node after them; 102 pixels
// give 14 nodes, the last at 104, outside the strip.
int NodeCount(int pixels, int step)
{
    return static_cast<int>((std::int64_t{pixels} + step + 2) / step);
}
}

TvkPanoramaWarper::~TvkPanoramaWarper()
{
    Free();
}

// Zeroing the size along with the pointer keeps the warper consistently empty when Allocate throws
// after this call, and makes the next SetSize with a real size allocate again.
void TvkPanoramaWarper::Free()
{
    if (m_Planes)
        AlignedFree(m_Planes);
    m_Planes = nullptr;
    m_Width = m_Rows = 0;
    m_RowStride = m_PlaneStride = 0;
}

void TvkPanoramaWarper::SetSize(int width, int rows)
{
    if (width != m_Width || rows != m_Rows)
        Allocate(width, rows, 4);
}

void TvkPanoramaWarper::Allocate(int width, int rows, int elementSize)
{
    Free();
    if (width <= 0 || rows <= 0)
        return;
    // Rounds a plane up to a multiple of 16 bytes, so that the y plane and the next row start
    // aligned too: 5 floats take 20 bytes, and (19 & ~15) + 16 = 32.
    const std::int64_t planeStride = ((std::int64_t{width} * elementSize - 1) & ~std::int64_t{15}) + 16;
    // The kernels address a plane with int offsets.
    if (planeStride > INT_MAX)
        throw TvkException(TranslateText(wxString::FromUTF8("内存溢出")));
    const std::size_t total = 2 * static_cast<std::size_t>(planeStride) * static_cast<std::size_t>(rows);
    m_Planes = static_cast<std::uint8_t*>(AlignedMalloc(total, 16));
    // The size is recorded only once the block exists, so a failed allocation leaves the warper
    // empty.
    m_Width = width;
    m_Rows = rows;
    m_PlaneStride = planeStride;
    m_RowStride = 2 * planeStride;
}

void TvkPanoramaWarper::ComputeSourceCoordinates(TvkMultiLevelProgress* progress,
                                                 const TvkPixelToSphere<float>& toSphere,
                                                 const TvkSphereToPixel<float>& toSource, int step, int x0, int y0)
{
    if (m_Width <= 0 || m_Rows <= 0)
        return;
    // With step 8 a width of 13 gives 23 / 8 = 2 nodes and is mapped exactly; 14 gives 24 / 8 = 3
    // and can use the grid.
    if (step <= 1 || NodeCount(m_Width, step) < kFewestNodes || NodeCount(m_Rows, step) < kFewestNodes)
    {
        ComputeEveryPixel(progress, toSphere, toSource, x0, y0);
        return;
    }
    TvkWarpProgressLevel level(progress);
    const int nX = NodeCount(m_Width, step);
    const int nY = NodeCount(m_Rows, step);
    TvkPanoramaWarper grid;
    grid.SetSize(nX, nY);
    level.StepTo(3);
    // The last node is placed at step * (nX - 1) even when that lies outside the strip, so the
    // spacing is step and node j falls on the centre of pixel j * step.
    grid.FillPixelCentres(progress, x0 + 0.5, x0 + 0.5 + double(step) * (nX - 1), y0 + 0.5,
                          y0 + 0.5 + double(step) * (nY - 1));
    level.StepTo(51);
    grid.TransformPlanes(progress, toSphere, toSource);
    level.StepTo(56);
    TvkBitGrid badNodes;
    grid.FindBadNodes(progress, badNodes, m_Quality);
    TvkBitGrid pixels;
    pixels.SetSize(std::int64_t{m_Width} * m_Rows);
    pixels.width = m_Width;
    pixels.height = m_Rows;
    MarkBadCells(badNodes, pixels, step);
    level.StepTo(91);
    // Interpolation also writes to marked pixels, so the exact recomputation has to follow it.
    // That pass also supplies the pixels past the last nodes, for which interpolation has no valid
    // value.
    InterpolateGrid(grid, step);
    level.StepTo(101);
    RecomputeMarkedPixels(progress, toSphere, toSource, pixels, x0, y0);
}

void TvkPanoramaWarper::ComputeEveryPixel(TvkMultiLevelProgress* progress, const TvkPixelToSphere<float>& toSphere,
                                          const TvkSphereToPixel<float>& toSource, int x0, int y0)
{
    TvkWarpProgressLevel level(progress);
    level.StepTo(3);
    FillPixelCentres(progress, x0 + 0.5, x0 + (m_Width - 0.5), y0 + 0.5, y0 + (m_Rows - 0.5));
    level.StepTo(101);
    TransformPlanes(progress, toSphere, toSource);
}

void TvkPanoramaWarper::FillPixelCentres(TvkMultiLevelProgress* progress, double xFirst, double xLast,
                                         double yFirst, double yLast)
{
    std::vector<float> row(m_Width);
    // The max keeps a single column from dividing by zero. Positions are summed in double and
    // narrowed only when stored, so float rounding does not build up along the row.
    const double dx = (xLast - xFirst) / std::max(1, m_Width - 1);
    double x = xFirst;
    for (float& value : row)
    {
        value = static_cast<float>(x);
        x += dx;
    }
    const double dy = (yLast - yFirst) / std::max(1, m_Rows - 1);
    TvkWarpProgressLevel level(progress);
    double y = yFirst;
    for (int r = 0; r < m_Rows; ++r, y += dy)
    {
        level.StepToItem(r, m_Rows);
        std::copy(row.begin(), row.end(), RowX(r));
        std::fill_n(RowY(r), m_Width, static_cast<float>(y));
    }
}

// Reads panorama positions and writes source positions into the same cells, so it may run only
// once per fill. Points already not visible are skipped and keep their values.
void TvkPanoramaWarper::TransformPlanes(TvkMultiLevelProgress* progress, const TvkPixelToSphere<float>& toSphere,
                                        const TvkSphereToPixel<float>& toSource)
{
    TvkWarpProgressLevel level(progress);
    for (int r = 0; r < m_Rows; ++r)
    {
        level.StepToItem(r, m_Rows);
        float* xs = RowX(r);
        float* ys = RowY(r);
        for (int c = 0; c < m_Width; ++c)
        {
            if (!IsVisible(xs[c])) // NaN included
                continue;
            float X, Y, Z, sx, sy;
            if (toSphere.Map(xs[c], ys[c], X, Y, Z) && toSource.Map(X, Y, Z, sx, sy))
            {
                xs[c] = sx;
                ys[c] = sy;
            }
            else
            {
                xs[c] = kNotVisible;
                ys[c] = 0.0f;
            }
        }
    }
}

// The band is centred on the midpoint of a and c, its half width t times their distance but at
// least 2. For t = 0.45, a = 100 and c = 120 it runs from 101 to 119. If just one of a and c is
// 1e10, it runs from about 5e8 to 9.5e9, so b is bad whether it is an ordinary pixel position or
// 1e10; this is how an edge of the visible area gets noticed.
bool IsBadNode(float a, float b, float c, float t)
{
    if (a >= kNotVisible && b >= kNotVisible && c >= kNotVisible)
        return false;
    const float lo = std::min(a, c);
    const float hi = std::max(a, c);
    const float mid = (lo + hi) * 0.5f;
    float dev = (hi - lo) * t;
    if (dev < 2.0f)
        dev = 2.0f;
    const float below = mid - dev;
    const float above = mid + dev;
    return b < below || b > above;
}

void TvkPanoramaWarper::FindBadNodes(TvkMultiLevelProgress* progress, TvkBitGrid& bad, float quality) const
{
    const int nX = m_Width;
    const int nY = m_Rows;
    bad.SetSize(std::int64_t{nX} * nY);
    bad.width = nX;
    bad.height = nY;
    // The default quality of 0.9 gives 0.45. From 0.5 on, the band would reach both neighbours,
    // and an edge between a visible and an invisible one could pass unmarked.
    const float t = quality * 0.5f;
    TvkWarpProgressLevel level(progress);
    for (int i = 0; i < nY; ++i)
    {
        level.StepToItem(i, nY);
        const float* x = RowX(i);
        const float* y = RowY(i);
        for (int j = 2; j < nX; ++j)
            if (IsBadNode(x[j - 2], x[j - 1], x[j], t) || IsBadNode(y[j - 2], y[j - 1], y[j], t))
                bad.Set(bad.Index(j - 1, i));
        // The column test judges node row i - 1 and needs rows i - 2 to i, so it starts at the
        // third row. Outer nodes are tested only along their own edge, the four corners not at
        // all.
        if (i < 2)
            continue;
        const float* upperX = RowX(i - 2);
        const float* upperY = RowY(i - 2);
        const float* middleX = RowX(i - 1);
        const float* middleY = RowY(i - 1);
        for (int j = 0; j < nX; ++j)
            if (IsBadNode(upperX[j], middleX[j], x[j], t) || IsBadNode(upperY[j], middleY[j], y[j], t))
                bad.Set(bad.Index(j, i - 1));
    }
}

void TvkPanoramaWarper::MarkBadCells(const TvkBitGrid& bad, TvkBitGrid& pixels, int step) const
{
    const std::int64_t width = m_Width;
    const std::int64_t rows = m_Rows;
    auto markRows = [&](std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                        std::int64_t lastColumn) {
        // Ranges are half open and cut to the strip, because the cells around outer nodes reach
        // beyond it.
        for (std::int64_t r = std::max<std::int64_t>(0, firstRow); r < std::min(rows, lastRow); ++r)
            pixels.SetRange(r * width + std::max<std::int64_t>(0, firstColumn),
                            r * width + std::min(width, lastColumn));
    };
    for (int i = 0; i < bad.height; ++i)
    {
        const std::int64_t rowStart = bad.Index(0, i);
        const std::int64_t rowEnd = rowStart + bad.width;
        for (std::int64_t at = bad.FindNext(rowStart, true); at < rowEnd;)
        {
            // The bits of successive node rows adjoin, so a run may continue into the next row; it
            // is cut here and the rest is handled with that row.
            const std::int64_t end = std::min(rowEnd, bad.FindNext(at, false));
            const std::int64_t g0 = at - rowStart;
            const std::int64_t g1 = end - rowStart;
            // Covers the cells touching the run without the node rows and columns that bound them.
            // With step 8, a lone bad node in column 3, row 2 marks pixel columns 17 to 31 and
            // rows 9 to 23.
            markRows(std::int64_t{step} * (i - 1) + 1, std::int64_t{step} * (i + 1), step * (g0 - 1) + 1, step * g1);
            // The nodes themselves are exact already.
            const std::int64_t nodeRow = std::int64_t{step} * i;
            // No later range marks these pixels again, since each stops short of the neighbouring
            // node rows and of the nodes next to its run. The bounds are needed because the last
            // nodes may lie outside the strip.
            if (nodeRow < rows)
                for (std::int64_t g = g0; g < g1 && step * g < width; ++g)
                    pixels.Clear(nodeRow * width + step * g);
            at = bad.FindNext(end, true);
        }
    }
    // The pixels that no node column or node row reaches.
    markRows(0, rows, std::int64_t{step} * (bad.width - 1) + 1, width);
    // With step 8 and 100 rows the last node row is 96, so rows 97 to 99 are marked; with 102 rows
    // it is 104 and nothing is left to mark.
    markRows(std::int64_t{step} * (bad.height - 1) + 1, rows, 0, width);
}

void TvkPanoramaWarper::InterpolateNodeRow(const float* nodeX, const float* nodeY, float* outX, float* outY,
                                           int nodeCount, int width, int step)
{
    const float inv = 1.0f / static_cast<float>(step);
    outX[0] = nodeX[0];
    outY[0] = nodeY[0];
    for (int j = 1; j < nodeCount; ++j)
    {
        const std::int64_t first = std::int64_t{j - 1} * step;
        // One invisible end makes the whole gap invisible. Where the edge of the visible area runs
        // through it, a neighbouring bad node has marked the gap for exact recomputation.
        const bool visible = IsVisible(nodeX[j]) && IsVisible(nodeX[j - 1]);
        const float dxn = (nodeX[j] - nodeX[j - 1]) * inv;
        const float dyn = (nodeY[j] - nodeY[j - 1]) * inv;
        float x = nodeX[j - 1];
        float y = nodeY[j - 1];
        for (int k = 1; k <= step; ++k)
        {
            const std::int64_t p = first + k;
            // Reached when the last node lies past the strip. When it lies inside, the pixels
            // after it are not written here.
            if (p >= width)
                return;
            // Copying the node keeps rounding from the sums out of it, and preserves a visible
            // node beside an invisible one.
            if (k == step)
            {
                outX[p] = nodeX[j];
                outY[p] = nodeY[j];
            }
            else if (!visible)
            {
                outX[p] = kNotVisible;
                outY[p] = 0.0f;
            }
            else
            {
                x += dxn;
                y += dyn;
                outX[p] = x;
                outY[p] = y;
            }
        }
    }
}

void TvkPanoramaWarper::InterpolateBetweenRows(float* const* rowsX, float* const* rowsY, const float* lowerX,
                                               const float* lowerY, int width, int step)
{
    const float inv = 1.0f / static_cast<float>(step);
    // Runs over the full width, including columns right of the last node, whose values mean
    // nothing until the exact pass replaces them.
    for (int c = 0; c < width; ++c)
    {
        const float upperX = rowsX[0][c];
        const float upperY = rowsY[0][c];
        const bool visible = IsVisible(upperX) && IsVisible(lowerX[c]);
        const float dx = (lowerX[c] - upperX) * inv;
        const float dy = (lowerY[c] - upperY) * inv;
        float x = upperX;
        float y = upperY;
        for (int k = 1; k < step; ++k)
        {
            x += dx;
            y += dy;
            if (!rowsX[k])
                continue;
            rowsX[k][c] = visible ? x : kNotVisible;
            rowsY[k][c] = visible ? y : 0.0f;
        }
    }
}

void TvkPanoramaWarper::InterpolateGrid(const TvkPanoramaWarper& grid, int step)
{
    const int nX = std::min(grid.m_Width, NodeCount(m_Width, step));
    const int nY = std::min(grid.m_Rows, NodeCount(m_Rows, step));
    std::vector<float> scratchX, scratchY;
    std::vector<float*> rowsX(step), rowsY(step);
    for (int i = 0; i < nY; ++i)
    {
        // Step 2 over 100 rows gives node rows up to 102: row 100 goes to the scratch row, and at
        // 102 the loop ends.
        const std::int64_t g = std::int64_t{i} * step;
        // With a node row below the strip the next one has nothing left to fill, and would
        // overwrite the scratch row it is to interpolate from.
        if (i > 0 && g - step >= m_Rows)
            break;
        float* targetX;
        float* targetY;
        if (g < m_Rows)
        {
            targetX = RowX(static_cast<int>(g));
            targetY = RowY(static_cast<int>(g));
        }
        else
        {
            scratchX.resize(m_Width);
            scratchY.resize(m_Width);
            targetX = scratchX.data();
            targetY = scratchY.data();
        }
        // The node row must be complete before the rows above it are filled from it; in the next
        // round it serves as the upper row.
        InterpolateNodeRow(grid.RowX(i), grid.RowY(i), targetX, targetY, nX, m_Width, step);
        if (i == 0)
            continue;
        const int upper = static_cast<int>(g - step);
        rowsX[0] = RowX(upper);
        rowsY[0] = RowY(upper);
        for (int k = 1; k < step; ++k)
        {
            // With step 8 and 102 rows, the last round lies between node rows 96 and 104: rows 97
            // to 101 are filled, and 102 and 103 get null.
            const bool inside = upper + k < m_Rows;
            rowsX[k] = inside ? RowX(upper + k) : nullptr;
            rowsY[k] = inside ? RowY(upper + k) : nullptr;
        }
        InterpolateBetweenRows(rowsX.data(), rowsY.data(), targetX, targetY, m_Width, step);
    }
}

void TvkPanoramaWarper::RecomputeMarkedPixels(TvkMultiLevelProgress* progress,
                                              const TvkPixelToSphere<float>& toSphere,
                                              const TvkSphereToPixel<float>& toSource, const TvkBitGrid& pixels,
                                              int x0, int y0)
{
    const std::int64_t n = pixels.CountSet();
    if (n <= 0)
        return;
    // A nearly square block, so the transform runs over full rows.
    const std::int64_t m = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::sqrt(double(n))));
    TvkPanoramaWarper packed;
    // Ten marked pixels give m = 3 and 9 / 3 + 1 = 4 rows, the last holding one pixel and two
    // spare cells.
    packed.SetSize(static_cast<int>(m), static_cast<int>((n - 1) / m + 1));
    // Visits the marked pixels in row-major order, run by run.
    auto forEachMarked = [&](auto visit) {
        // k counts the marked pixels in visiting order and so fixes the packed cell: k = 7 with m
        // = 3 is row 2, column 1. Both passes must see the same bits, or results would go back to
        // the wrong pixels.
        std::int64_t k = 0;
        for (std::int64_t at = pixels.FindNext(0, true); at < pixels.GetCount();)
        {
            const std::int64_t end = pixels.FindNext(at, false);
            for (std::int64_t i = at; i < end; ++i, ++k)
                visit(static_cast<int>(i % m_Width), static_cast<int>(i / m_Width), static_cast<int>(k / m),
                      static_cast<int>(k % m));
            at = pixels.FindNext(end, true);
        }
    };
    forEachMarked([&](int c, int r, int packedRow, int packedColumn) {
        packed.RowX(packedRow)[packedColumn] = static_cast<float>(c + 0.5 + x0);
        packed.RowY(packedRow)[packedColumn] = static_cast<float>(r + 0.5 + y0);
    });
    const int lastRow = packed.m_Rows - 1;
    // No marked pixel fills the spare cells of the last row, yet the transform reads full rows;
    // zeros give it defined input, and the results there are not copied back.
    for (std::int64_t k = n - std::int64_t{lastRow} * m; k < m; ++k)
        packed.RowX(lastRow)[k] = packed.RowY(lastRow)[k] = 0.0f;
    packed.TransformPlanes(progress, toSphere, toSource);
    forEachMarked([&](int c, int r, int packedRow, int packedColumn) {
        RowX(r)[c] = packed.RowX(packedRow)[packedColumn];
        RowY(r)[c] = packed.RowY(packedRow)[packedColumn];
    });
}
