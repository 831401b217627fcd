// The warper of one strip: source coordinates of every destination pixel on an adaptive grid,
// the coverage and crop masks of a destination, and the row rendering of a warp job.
#pragma once

#include "TvkBitGrid.h"
#include "TvkPixelSphereTransforms.h"
#include "TvkRect.h"

#include <cstddef>
#include <cstdint>

class TvkMemBitmap;
class TvkMultiLevelProgress;
struct TvkWarpJob;

// The source x of a destination pixel that no source pixel reaches; its y is 0. Any x at or
// above it counts as not visible.
inline constexpr float kNotVisible = 1e10f;

// Per destination row a plane of source x values followed by a plane of source y values,
// both 16-byte aligned, in source pixels with pixel centres at +0.5. One thread owns a warper.
class TvkPanoramaWarper
{
public:
    TvkPanoramaWarper() = default;
    ~TvkPanoramaWarper();
    TvkPanoramaWarper(const TvkPanoramaWarper&) = delete;
    TvkPanoramaWarper& operator=(const TvkPanoramaWarper&) = delete;

    // Reallocates only when the size changes; otherwise the planes keep their contents.
    void SetSize(int width, int rows);
    // Planes of elementSize-byte elements; an empty size leaves the warper empty. A plane
    // beyond the int range, or no memory for the block, throws "内存溢出".
    void Allocate(int width, int rows, int elementSize);

    // Fills the planes for a strip whose top-left pixel is (x0, y0) of the panorama: exactly at
    // the nodes of a grid of the step, interpolated between them, and exactly again wherever
    // a node shows that interpolation would be wrong or no node reaches.
    void ComputeSourceCoordinates(TvkMultiLevelProgress* progress, const TvkPixelToSphere<float>& toSphere,
                                  const TvkSphereToPixel<float>& toSource, int step, int x0, int y0);

    // Alpha of the destination pixels of the plane rectangle at (dstX, dstY): full where the
    // source position lies in the source's crop (and circle), else 0. Formats without alpha
    // are left alone.
    void WriteCoverage(TvkMultiLevelProgress* progress, const TvkWarpImageParams& source, TvkMemBitmap& destination,
                       TvkRect rect, int dstX, int dstY) const;
    // Clears the alpha of the destination rectangle's pixels outside a circular-fisheye
    // panorama's crop circle; does nothing for other panoramas and formats without alpha.
    // Destination row 0 shows panorama row destinationRow0.
    static void MaskCircularCrop(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                                 TvkMemBitmap& destination, int x0, int y0, int width, int height,
                                 int destinationRow0 = 0);

    // Renders the job's destination for the plane rectangle {x, y, width, height} at
    // (dstX, dstY) with one row kernel per row; the job's pyramid may gain levels.
    void RenderRows(TvkMultiLevelProgress* progress, int x, int y, int width, int height, int dstX, int dstY,
                    bool skipUncovered, TvkWarpJob& job) const;

    float GetQuality() const { return m_Quality; }
    int GetWidth() const { return m_Width; }
    int GetRows() const { return m_Rows; }
    std::ptrdiff_t GetPlaneStride() const { return m_PlaneStride; }
    std::ptrdiff_t GetRowStride() const { return m_RowStride; }
    float* RowX(int r) { return reinterpret_cast<float*>(m_Planes + r * m_RowStride); }
    float* RowY(int r) { return reinterpret_cast<float*>(m_Planes + r * m_RowStride + m_PlaneStride); }
    const float* RowX(int r) const { return const_cast<TvkPanoramaWarper*>(this)->RowX(r); }
    const float* RowY(int r) const { return const_cast<TvkPanoramaWarper*>(this)->RowY(r); }

    // The steps of ComputeSourceCoordinates.
    void ComputeEveryPixel(TvkMultiLevelProgress* progress, const TvkPixelToSphere<float>& toSphere,
                           const TvkSphereToPixel<float>& toSource, int x0, int y0);
    void FillPixelCentres(TvkMultiLevelProgress* progress, double xFirst, double xLast, double yFirst, double yLast);
    void TransformPlanes(TvkMultiLevelProgress* progress, const TvkPixelToSphere<float>& toSphere,
                         const TvkSphereToPixel<float>& toSource);
    // On the node grid: marks the inner nodes whose neighbours do not predict them.
    void FindBadNodes(TvkMultiLevelProgress* progress, TvkBitGrid& bad, float quality) const;
    // On the strip: marks the pixels of the cells around bad nodes and those no node reaches.
    void MarkBadCells(const TvkBitGrid& bad, TvkBitGrid& pixels, int step) const;
    void InterpolateGrid(const TvkPanoramaWarper& grid, int step);
    static void InterpolateNodeRow(const float* nodeX, const float* nodeY, float* outX, float* outY, int nodeCount,
                                   int width, int step);
    // rowsX[0] and rowsY[0] are the upper node row, rows 1 .. step - 1 those to fill (null
    // for rows outside the strip).
    static void InterpolateBetweenRows(float* const* rowsX, float* const* rowsY, const float* lowerX,
                                       const float* lowerY, int width, int step);
    void RecomputeMarkedPixels(TvkMultiLevelProgress* progress, const TvkPixelToSphere<float>& toSphere,
                               const TvkSphereToPixel<float>& toSource, const TvkBitGrid& pixels, int x0, int y0);

private:
    void Free();

    float m_Quality = 0.9f;
    int m_Width = 0;
    int m_Rows = 0;
    std::ptrdiff_t m_RowStride = 0;
    std::ptrdiff_t m_PlaneStride = 0;
    std::uint8_t* m_Planes = nullptr;
};

// Whether b lies outside the band that a and c predict for it, tolerance t; never when all
// three are not visible.
bool IsBadNode(float a, float b, float c, float t);
