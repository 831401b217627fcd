// The corner finder of one image: its equirectangular strips and the mapping back to source pixels.
#include "TacpImageCornerFinder.h"

#include "TacpLensGeometry.h"
#include "TvkBilinearWarp.h"
#include "TvkException.h"
#include "TvkInterpolator.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"
#include "TvkWarpDriver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace
{
// Factor from degrees to radians; the members and parameters hold degrees, and only the
// trigonometry converts.
constexpr double kRadians = std::numbers::pi / 180;
// More strips than this only come from a broken field of view.
constexpr double kMaxStrips = 10000;
// Strips at the strip scale show at most the source bitmap: fisheye poles and borders make
// them a few times its size, never more than this many times, plus this many pixels for the
// borders of tiny images. More can only come from a crop far beyond the bitmap, whose strips
// would take minutes to render and show nothing but transparency.
constexpr double kMaxStripAreaPerSourceArea = 16;
constexpr double kStripAreaAllowance = 1 << 20;
// The warp computes exact source positions on a grid of this step and interpolates between.
constexpr int kWarpGridStep = 8;

// trunc(value) when it fits an int32, else 0 (a crop of hostile values is then refused).
int TruncatedOrZero(double value)
{
    // NaN fails both comparisons and gives 0 as well. Testing the range first matters, because
    // converting a double that does not fit an int is undefined.
    return value > INT_MIN && value < INT_MAX ? static_cast<int>(std::trunc(value)) : 0;
}

// A strip side in pixels; "位图尺寸太大" when it is not finite or too long for a bitmap.
int StripSide(double pixels)
{
    const double rounded = std::trunc(pixels + 0.5);
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    if (!(rounded >= 0 && rounded <= INT_MAX))
        throw TvkException(TranslateText(wxString::FromUTF8("位图尺寸太大")));
    return static_cast<int>(rounded);
}
}

// Does not validate: an unusable field of view or crop is only refused when GenerateStrips calls
// CheckDescription.
TacpImageCornerFinder::TacpImageCornerFinder(const TvkMemBitmap& bitmap, const TvkWarpImageParams& description)
    : m_Bitmap(bitmap), m_Description(description)
{
    // With no orientation the strip pitches are relative to the image's own axis. StripToImage
    // likewise works without orientation or lens coefficients, so rendering and mapping back use
    // the same geometry.
    m_Description.yaw = 0;
    m_Description.roll = 0;
    m_Description.pitch = 0;
    m_Description.lensA = 0;
    m_Description.lensB = 0;
    m_Description.lensC = 0;
    m_CropLeft = m_Description.cropLeft;
    m_CropTop = m_Description.cropTop;
    m_CropWidth = TruncatedOrZero(m_Description.cropRight - m_Description.cropLeft);
    m_CropHeight = TruncatedOrZero(m_Description.cropBottom - m_Description.cropTop);
    m_BitmapWidth = m_Bitmap.GetWidth();
    m_BitmapHeight = m_Bitmap.GetHeight();
    const double hfov = m_Description.hfov;
    // A rectilinear image has no constant angle per pixel, so the value at its centre is used: 90
    // degrees over 1000 pixels give about 0.115 degrees per pixel there. A fisheye spreads its
    // angle evenly: 180 degrees over 1000 pixels give 0.18.
    const double degreesPerPixel = m_Description.projection == vkwpRectilinear
                                       ? std::tan(hfov * kRadians / 2) * (360 / std::numbers::pi) / m_CropWidth
                                       : hfov / m_CropWidth;
    m_SourcePixelsPerDegree = 1 / degreesPerPixel;
}

void TacpImageCornerFinder::CheckDescription() const
{
    const double hfov = m_Description.hfov;
    // A rectilinear lens must stay below 180 degrees, where the tangent of the half angle has no
    // finite value. The crop sizes are already truncated, so a crop narrower than one pixel fails
    // here.
    const bool usable = std::isfinite(hfov) && hfov > 0 && !(m_Description.projection == vkwpRectilinear && hfov >= 180) &&
                        m_CropWidth >= 1 && m_CropHeight >= 1 && std::isfinite(m_CropLeft) && std::isfinite(m_CropTop);
    if (!usable)
        throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("无效的视场: %g")), hfov));
}

double TacpImageCornerFinder::GetStripPitch(int strip) const
{
    // Three strips with a step of 30 lie at -30, 0 and 30 degrees, two at -15 and 15. It needs the
    // planned count and step, so GenerateStrips sets both before it plans or renders.
    return (strip - (m_StripCount - 1) / 2.0) * m_StripStep;
}

// The steps depend on their order: the description is checked, the old strips go, the layout and
// all sizes are fixed, and only then is the source reduced and each strip rendered.
void TacpImageCornerFinder::GenerateStrips(double maxAngle, int border, double reduction, int threads)
{
    TvkProgressLevelScope level(m_Progress, 0);
    CheckDescription();
    ClearStrips();
    m_VerticalFov = GetVerticalFov(m_Description.hfov, m_CropWidth, m_CropHeight, m_Description.projection);
    // The added 1 keeps each step below maxAngle: 65 degrees with a maximum of 30 give 3 strips of
    // about 21.7, and exactly 60 also give 3, of 20 each.
    const double count = std::trunc(m_VerticalFov / maxAngle) + 1;
    if (!(count >= 1 && count <= kMaxStrips))
        throw TvkException(
            wxString::Format(TranslateText(wxString::FromUTF8("无效的视场: %g")), m_Description.hfov));
    m_StripCount = static_cast<int>(count);
    m_StripStep = m_VerticalFov / m_StripCount;
    // Neighbouring strips overlap by the border, converted to degrees at the source's scale: a
    // border of 16 at 8 pixels per degree adds 4 degrees in total.
    m_StripHeightAngle = m_StripStep + 2 * border / m_SourcePixelsPerDegree;
    // The strips keep the scale of the whole reduction; a block-averaged source only leaves
    // the warp a smaller part of it.
    m_StripPixelsPerDegree = m_SourcePixelsPerDegree / reduction;
    const std::vector<StripSize> sizes = PlanStripSizes(reduction);
    // From 2.3 on, half of the reduction is done by block averaging: a reduction of 4 uses blocks
    // of 2 and leaves a factor of 2 to the warp.
    const float blockSize = reduction >= 2.3 ? static_cast<float>(static_cast<float>(reduction) * 0.5f) : 1.0f;
    TvkMemBitmap source = ReducedSource(blockSize);
    reduction /= blockSize;
    TvkWarpImageParams sourceDescription = m_Description;
    // The description passed to the warp must match the bitmap it reads, which may now be smaller
    // than m_Bitmap.
    sourceDescription.Rescale(source.GetWidth(), source.GetHeight());
    double samplingRadius = TvkInterpolator::GetRadius(vkipBicubicNormal);
    // A warp that still shrinks the image needs a wider filter to cover the source pixels it
    // skips. A remaining factor of 2 widens the radius 1.5 times; 1.2 gives 0.9 and leaves it
    // alone.
    if (0.75 * reduction > 1)
        samplingRadius *= 0.75 * reduction;
    if (m_Progress)
        m_Progress->StepTo(100);
    TvkProgressLevelScope strips(m_Progress, m_StripCount);
    for (int i = 0; i < m_StripCount; ++i)
    {
        strips.StepToItem(i);
        RenderStrip(i, sizes[i], source, sourceDescription, samplingRadius, threads);
    }
}

std::vector<TacpImageCornerFinder::StripSize> TacpImageCornerFinder::PlanStripSizes(double reduction) const
{
    std::vector<StripSize> sizes;
    const int height = StripSide(m_StripPixelsPerDegree * m_StripHeightAngle);
    double area = 0;
    for (int i = 0; i < m_StripCount; ++i)
    {
        // All strips share one height, but the width follows the pitch, since a band away from the
        // horizon sees another horizontal angle.
        sizes.push_back({StripSide(StripFov(GetStripPitch(i)) * m_StripPixelsPerDegree), height});
        area += static_cast<double>(sizes.back().width) * height;
    }
    const double sourceArea = static_cast<double>(m_BitmapWidth) * m_BitmapHeight;
    // Multiplying by the reduction squared brings the area back to source scale, so the limit does
    // not depend on the reduction: 1000 strip pixels at a reduction of 2 count as 4000.
    if (area * reduction * reduction > kMaxStripAreaPerSourceArea * sourceArea + kStripAreaAllowance)
        throw TvkException(TranslateText(wxString::FromUTF8("位图尺寸太大")));
    return sizes;
}

TvkMemBitmap TacpImageCornerFinder::ReducedSource(float blockSize)
{
    if (blockSize == 1.0f)
        return m_Bitmap;
    if (m_Progress)
        m_Progress->StepTo(20);
    TvkMemBitmap reduced;
    reduced.m_Progress = m_Progress;
    reduced.ScaleFrom(1 / blockSize, m_Bitmap, false);
    // The returned bitmap must not keep pointing at the progress of this job.
    reduced.m_Progress = nullptr;
    return reduced;
}

double TacpImageCornerFinder::StripFov(double pitch) const
{
    const double hfov = m_Description.hfov * kRadians;
    const double halfHeight = m_StripHeightAngle * kRadians / 2;
    const double s = std::fabs(pitch) * kRadians;
    if (m_Description.projection == vkwpRectilinear)
    {
        // The width is taken at the horizon when the strip reaches it, otherwise at the strip's
        // edge nearer the horizon. At pitch 0 the spread is 1 and the result is hfov itself.
        const double spread = s <= halfHeight ? 1 / std::cos(s) : std::cos(s - halfHeight) / std::cos(halfHeight);
        return 2 * std::atan(std::tan(hfov / 2) * spread) / kRadians;
    }
    if (s <= halfHeight)
        return m_Description.hfov;
    // Centred almost on a pole, a strip sees directions all around, and the formula below would
    // divide by nearly zero.
    if (std::fabs(std::cos(s)) < 0.0001)
        return 360;
    // The fisheye image is treated as a circle whose angular radius is half the larger field of
    // view; c is the cosine of half the strip's width. When no such angle exists, the full turn is
    // used.
    const double v = std::max(m_VerticalFov * kRadians, hfov) / 2;
    const double c = std::cos(v) / (std::cos(halfHeight) * std::cos(s)) -
                     std::sin(halfHeight) / (std::sin(s) * std::cos(halfHeight) * std::cos(halfHeight)) +
                     std::cos(s) * std::sin(halfHeight) / (std::cos(halfHeight) * std::sin(s));
    return std::fabs(c) <= 1 ? 2 * std::acos(c) / kRadians : 360;
}

void TacpImageCornerFinder::RenderStrip(int strip, StripSize size, const TvkMemBitmap& source,
                                        const TvkWarpImageParams& sourceDescription, double samplingRadius,
                                        int threads)
{
    const double pitch = GetStripPitch(strip);
    const int width = size.width;
    const int height = size.height;
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, source.GetPixelFormat(), false);
    // Added before the warp writes to bitmap, so this relies on the copy sharing its pixels. An
    // empty strip is added too, which keeps index i in m_Strips equal to strip i.
    m_Strips.push_back(bitmap);
    if (bitmap.IsEmpty())
        return;
    TvkWarpImageParams stripDescription;
    stripDescription.projection = vkwpEquirectangular;
    // The angle the rounded width spans at the strip scale, so that every strip pixel shows
    // the direction StripToImage gives for it.
    stripDescription.hfov = width / m_StripPixelsPerDegree;
    stripDescription.width = width;
    stripDescription.height = height;
    stripDescription.cropRight = width;
    stripDescription.cropBottom = height;
    stripDescription.pitch = pitch;
    TvkBilinearWarp warp(source, bitmap, static_cast<float>(samplingRadius));
    std::vector<TvkWarpJob> jobs{warp.Job()};
    WarpImagesInBands(m_Progress, stripDescription, sourceDescription, kWarpGridStep, threads - 1, jobs);
}

// Turns the pixel into angles from the strip's centre, rotates them by the strip's pitch and
// projects them into the crop. At 5 pixels per degree, x = 600 in a strip 1000 wide is yaw 20.
// Rows count downwards and pitch upwards, hence the reversed subtraction.
bool TacpImageCornerFinder::StripToImage(int stripX, int stripY, int strip, double& x, double& y) const
{
    const TvkMemBitmap& bitmap = m_Strips[strip];
    double yaw = (stripX - bitmap.GetWidth() / 2.0) / m_StripPixelsPerDegree;
    double pitch = (bitmap.GetHeight() / 2.0 - stripY) / m_StripPixelsPerDegree;
    RotatePitch(yaw, pitch, GetStripPitch(strip));
    AnglesToImagePixel(m_Description.projection, yaw, pitch, m_Description.hfov, m_CropWidth, m_CropHeight, x, y);
    x += m_CropLeft;
    y += m_CropTop;
    const bool insideCrop = x >= m_CropLeft && x < m_Description.cropRight && y >= m_CropTop &&
                            y < m_Description.cropBottom;
    // The crop may reach beyond the bitmap, so both are tested. x and y are written even when the
    // result is false.
    return insideCrop && x >= 0 && x < m_BitmapWidth && y >= 0 && y < m_BitmapHeight;
}

int TacpImageCornerFinder::FindBestStrip(double yaw, double pitch) const
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < GetStripCount(); ++i)
    {
        double rotatedYaw = yaw;
        double rotatedPitch = pitch;
        // The opposite rotation to StripToImage: it brings the direction into the strip's own
        // frame, where the pitch left over is its offset from the centre line.
        RotatePitch(rotatedYaw, rotatedPitch, -GetStripPitch(i));
        const double distance = m_Strips[i].GetHeight() / 2.0 - std::fabs(m_SourcePixelsPerDegree * rotatedPitch);
        // The first strip is taken whatever its distance, so a direction outside every strip still
        // gets the nearest one. On a tie the lower strip stays.
        if (best < 0 || distance > bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int TacpImageCornerFinder::FindBestStripForPixel(double x, double y) const
{
    double yaw = 0;
    double pitch = 0;
    // x and y count from the bitmap's corner, while the lens geometry counts from the crop's.
    ImagePixelToAngles(m_Description.projection, x - m_CropLeft, y - m_CropTop, m_Description.hfov, m_CropWidth,
                       m_CropHeight, yaw, pitch);
    return FindBestStrip(yaw, pitch);
}

void TacpImageCornerFinder::ClearStrips()
{
    // The corners survive this, but StripToImage and the strip searches need the strips and cannot
    // be used until GenerateStrips has run again.
    m_Strips.clear();
    m_StripCount = 0;
}

void TacpImageCornerFinder::TruncateCorners(int first)
{
    // Keeps the corners before first; a negative value or one past the end changes nothing. Plain
    // pointers to the removed corners become invalid, so thin the list before the generator
    // collects its entries.
    if (first >= 0 && first < static_cast<int>(m_Corners.size()))
        m_Corners.resize(first);
}
