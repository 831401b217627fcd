// The corner finder of one image: its equirectangular strips, the mapping back to source pixels, and its corners.
#pragma once

#include "TacpCornerLists.h"
#include "TacpDescriptor.h"
#include "TvkMemBitmap.h"
#include "TvkWarpImageParams.h"

#include <memory>
#include <vector>

class TvkMultiLevelProgress;

// What GetCorners needs besides the strips; the corner-finding pool fills it from the settings.
struct TacpCornerSearch
{
    int cellRadius = 8;
    int border = 16;
    float threshold = 0.00004f;
    int maxCorners = 0;
    TacpDescriptorPattern pattern;
    float ambiguityDistance = 0.3f;
    // Threads that describe the maxima of one strip together; the corners do not depend on it.
    int threads = 1;
};

// Corners are found on strips: horizontal bands of the image re-projected to
// equirectangular, each centred on another pitch, so that every lens is seen with the same
// pixels per degree and little local distortion. Strip i is centred on pitch
// (i - (n - 1) / 2) x step; strip 0 is the lowest band.
class TacpImageCornerFinder
{
public:
    // bitmap: the full-resolution source, sharing its pixels. The description keeps its lens
    // type, hfov, size and crop; orientation and lens coefficients become 0.
    TacpImageCornerFinder(const TvkMemBitmap& bitmap, const TvkWarpImageParams& description);
    TacpImageCornerFinder(const TacpImageCornerFinder&) = delete;
    TacpImageCornerFinder& operator=(const TacpImageCornerFinder&) = delete;

    // Renders the strips, each at most maxAngle degrees high plus border pixels above and
    // below, at the source's scale divided by reduction (at least 1). A description without a
    // usable field of view or crop is refused with "无效的视场: %g" before anything is made.
    // Up to threads threads render the rows of a strip together; the strips do not depend on it.
    void GenerateStrips(double maxAngle, int border, double reduction, int threads = 1);
    // Finds, describes and thins the corners of every strip (replacing any old ones).
    void GetCorners(const TacpCornerSearch& search);

    // The source position of a strip pixel; false when it lies outside the crop or the bitmap.
    bool StripToImage(int stripX, int stripY, int strip, double& x, double& y) const;
    // The strip whose centre line the direction (degrees) lies nearest; -1 without strips.
    int FindBestStrip(double yaw, double pitch) const;
    int FindBestStripForPixel(double x, double y) const;
    void ClearStrips();
    void TruncateCorners(int first);

    // The pitch of strip i's centre, degrees.
    double GetStripPitch(int strip) const;
    int GetStripCount() const { return static_cast<int>(m_Strips.size()); }
    TvkMemBitmap& GetStrip(int strip) { return m_Strips[strip]; }
    double GetSourcePixelsPerDegree() const { return m_SourcePixelsPerDegree; }
    double GetStripPixelsPerDegree() const { return m_StripPixelsPerDegree; }
    double GetStripStep() const { return m_StripStep; }
    const TvkWarpImageParams& GetDescription() const { return m_Description; }
    TacpCornerList& GetCornerList() { return m_Corners; }

    // The job working on the finder; may be null.
    TvkMultiLevelProgress* m_Progress = nullptr;

private:
    struct StripSize
    {
        int width;
        int height;
    };

    void CheckDescription() const;
    // Every strip's size, before any is made; "位图尺寸太大" for sizes beyond a bitmap's or
    // strips far larger than the source bitmap can fill at this reduction.
    std::vector<StripSize> PlanStripSizes(double reduction) const;
    // The source block-averaged by blockSize, or the source itself when blockSize is 1.
    TvkMemBitmap ReducedSource(float blockSize);
    // Horizontal field of view of strip centred on pitch.
    double StripFov(double pitch) const;
    void RenderStrip(int strip, StripSize size, const TvkMemBitmap& source,
                     const TvkWarpImageParams& sourceDescription, double samplingRadius, int threads);
    void FindStripCorners(int strip, const TacpCornerSearch& search);
    // The corner of a maximum, or null when it lies in the border, belongs to another strip or
    // has no descriptor. Only reads the finder, so that threads may describe maxima at once,
    // each through its own handles of the strip's brightness and bitmap.
    std::unique_ptr<TacpCorner> DescribeMaximum(int strip, const TvkLocalMaximum& maximum,
                                                const TacpCornerSearch& search, TvkMemBitmap& brightness,
                                                TvkMemBitmap& stripBitmap);

    TvkMemBitmap m_Bitmap;
    TvkWarpImageParams m_Description;
    double m_StripStep = 0;
    double m_StripHeightAngle = 0;
    double m_CropLeft = 0;
    double m_CropTop = 0;
    int m_CropWidth = 0;
    int m_CropHeight = 0;
    int m_BitmapWidth = 0;
    int m_BitmapHeight = 0;
    // Of the crop, degrees, and the strips planned for it.
    double m_VerticalFov = 0;
    int m_StripCount = 0;
    double m_SourcePixelsPerDegree = 0;
    double m_StripPixelsPerDegree = 0;
    std::vector<TvkMemBitmap> m_Strips;
    TacpCornerList m_Corners;
};
