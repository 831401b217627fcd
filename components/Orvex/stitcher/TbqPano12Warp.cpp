// The warp of one source image through the library's "MakePano", strip by strip.
#include "TbqPano12Library.h"
#include "TbqPanoToolsWarp.h"

#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRounding.h"
#include "TvkTranslation.h"
#include "TvkWarpImageParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Warps one source image into a panorama of the destination's size through the library's MakePano.
// WarpImage turns the source bitmap into a library record in the destination's pixel layout,
// clears the alpha outside the crop and hands over to WarpStrips. WarpStrips works out which part
// of the panorama's crop falls inside the output, has RemapStrip render it a few rows at a time
// into one reused buffer, and copies the rows into the bitmap. Lengths in the parameters are in
// description pixels, so they are divided by RecordScale before the library sees them.
constexpr int kMaxStripPixelsVisible = 50000;
// Bounds the strip buffer, which spans the full crop width even where few of its columns are
// visible; the limit above counts visible pixels alone.
constexpr int kMaxStripPixelsCrop = 500000;

// Insert the image into the panorama, supplied preferences, only pixels with alpha count, the
// library may resize.
constexpr int kInsertMode = _hostCanResize | _honor_valid | _usedata;

// Description pixels per record pixel, above 1 when the bitmap was made smaller.
double RecordScale(const TbqPano12Image& image, const TvkWarpImageParams& params)
{
    // The square root of the area ratio gives one factor for both axes: a 4000 x 3000 description
    // over a 2000 x 1500 record gives 2.
    return std::sqrt(params.width * params.height /
                     (static_cast<double>(image.m_Record.width) * image.m_Record.height));
}

// The library's image format of a panorama projection; the warper's own projections that the
// library does not know are refused.
int ToLibraryPanoramaFormat(TvkWarpProjection projection)
{
    switch (projection)
    {
    case vkwpRectilinear:
        return _rectilinear;
    case vkwpCylindrical:
        return _panorama;
    case vkwpFullFrameFisheye:
        return _fisheye_ff;
    case vkwpEquirectangular:
        return _equirectangular;
    case vkwpTransverseCylindrical:
        return _trans_panorama;
    case vkwpMercator:
        return _mercator;
    case vkwpTransverseMercator:
        return _trans_mercator;
    case vkwpStereographic:
        return _stereographic;
    default:
        throw TvkException(TranslateText(wxT("全景图工具不支持此全景图投影")));
    }
}

// Writes lens distortion, shift and shear into the library's record, with the same polynomial for
// all three colours. Shifts and shears are pixel lengths and shrink with the record; the
// polynomial works on a relative radius and needs no scaling.
void SetCorrection(cPrefs& correction, const TvkWarpImageParams& params, double scale)
{
    const double a = params.lensA, b = params.lensB, c = params.lensC;
    correction.radial = a != 0 || b != 0 || c != 0;
    const double radius = FindCorrectionRadius(a, b, c);
    for (int colour = 0; colour < 3; ++colour)
    {
        double* coefficients = correction.radial_params[colour];
        // The linear term makes the four coefficients add up to 1, so radius 1 maps to itself
        // whatever a, b and c are.
        coefficients[0] = 1 - a - b - c;
        coefficients[1] = c;
        coefficients[2] = b;
        coefficients[3] = a;
        coefficients[4] = radius;
        // With a scale of 2, a shift of 10 description pixels becomes 5 record pixels.
        correction.vertical_params[colour] = params.shiftE / scale;
        correction.horizontal_params[colour] = params.shiftD / scale;
    }
    correction.vertical = params.shiftE != 0;
    correction.horizontal = params.shiftD != 0;
    correction.shear = params.shearG != 0 || params.shearT != 0;
    correction.shear_x = params.shearG / scale;
    correction.shear_y = params.shearT / scale;
    correction.magic = 20;
}

// Record pixels (alpha first when there is alpha) into bitmap pixels (alpha last).
void CopyToBitmapOrder(const std::uint8_t* from, std::uint8_t* to, int pixels, int channels, int sampleBytes)
{
    const std::size_t pixelBytes = static_cast<std::size_t>(channels) * sampleBytes;
    if (channels != 4)
    {
        std::memcpy(to, from, pixelBytes * pixels);
        return;
    }
    // Alpha is one sample wide, so it moves from the front to the back as 1 or 2 bytes: A,1,2,3
    // becomes 1,2,3,A. The colour samples keep their order.
    const std::size_t alphaBytes = static_cast<std::size_t>(sampleBytes);
    for (int i = 0; i < pixels; ++i, from += pixelBytes, to += pixelBytes)
    {
        std::memcpy(to, from + alphaBytes, pixelBytes - alphaBytes);
        std::memcpy(to + pixelBytes - alphaBytes, from, alphaBytes);
    }
}
} // namespace

// Finds the radius where the correction polynomial stops rising, beyond which it would fold back
// on itself. It searches outwards for a sign change of the slope, then refines with Newton's
// method; 1000 stands for no such radius. For b = -0.02 with a = c = 0, the slope 1.02 - 0.06 r²
// changes sign between about 2.98 and 6.95, and the result is about 4.12.
double FindCorrectionRadius(double a, double b, double c)
{
    const double linear = 1 - a - b - c;
    auto slope = [&](double r) { return ((4 * a * r + 3 * b) * r + 2 * c) * r + linear; };
    auto curvature = [&](double r) { return (12 * a * r + 6 * b) * r + 2 * c; };
    constexpr double kNoRadius = 1000;
    // Ten multiplications by this factor take point from 1 to 1001, so the intervals roughly
    // double in width and the last ends at radius 1000.
    const double growth = std::pow(1001.0, 0.1);
    double point = 1;
    double low = 0;
    for (int step = 0; step < 10; ++step)
    {
        point *= growth;
        const double high = point - 1;
        if ((slope(low) < 0) != (slope(high) < 0))
        {
            double r = (low + high) / 2;
            for (int iteration = 0; iteration < 100; ++iteration)
            {
                const double value = slope(r);
                if (std::fabs(value) < 0.00001)
                    return r;
                const double derivative = curvature(r);
                // A flat slope gives Newton's step no direction and would divide by zero.
                if (derivative == 0)
                    return kNoRadius;
                r -= value / derivative;
            }
            return kNoRadius;
        }
        low = high;
    }
    return kNoRadius;
}

void TbqPano12Library::MaskOutsideCrop(TbqPano12Image& image, const TvkWarpImageParams& sourceParams)
{
    // 32 and 64 bits mean four samples of 8 or 16 bits, with alpha first; other depths have no
    // alpha to clear.
    const int bits = static_cast<int>(image.m_Record.bitsPerPixel);
    if ((bits != 32 && bits != 64) || !image.Pixels())
        return;
    const float scale = static_cast<float>(RecordScale(image, sourceParams));
    const float left = static_cast<float>(sourceParams.cropLeft) / scale;
    const float top = static_cast<float>(sourceParams.cropTop) / scale;
    const float right = static_cast<float>(sourceParams.cropRight) / scale;
    const float bottom = static_cast<float>(sourceParams.cropBottom) / scale;
    const float centreX = (left + right) / 2;
    const float centreY = (top + bottom) / 2;
    // The circle's radius is half the crop's width; the crop's height only helps to place the
    // centre.
    const float radiusSquared = (right - centreX) * (right - centreX);
    const bool circle = sourceParams.projection == vkwpCircularFisheye;
    const std::size_t pixelBytes = static_cast<std::size_t>(bits) / 8;
    const std::size_t alphaBytes = bits / 32;
    for (int i = 0; i < static_cast<int>(image.m_Record.height); ++i)
    {
        std::uint8_t* pixel = image.Row(i);
        const float y = static_cast<float>(i);
        for (int j = 0; j < static_cast<int>(image.m_Record.width); ++j, pixel += pixelBytes)
        {
            const float x = static_cast<float>(j);
            // Right and bottom edges are exclusive, but a point exactly on the circle stays. For a
            // crop from 0 to 100, column 100 is cleared in the rectangular case, while in the
            // circular case x = 0 at the centre's height has 2500 against 2500 and is kept.
            const bool outside = circle ? (x - centreX) * (x - centreX) + (y - centreY) * (y - centreY) > radiusSquared
                                        : x < left || x >= right || y < top || y >= bottom;
            if (outside)
                std::memset(pixel, 0, alphaBytes);
        }
    }
}

void TbqPano12Library::RemapStrip(TbqPano12Image& source, TbqPano12Image& destination,
                                  const TvkWarpImageParams& sourceParams, const TvkWarpImageParams& panorama,
                                  const TvkRect& window)
{
    if (destination.m_Record.width < 1 || destination.m_Record.height < 1 || source.m_Record.width < 2 ||
        source.m_Record.height < 2)
        return;
    const double scale = RecordScale(source, sourceParams);
    aPrefs adjust;
    std::memset(&adjust, 0, sizeof adjust);
    // Held to the end of the method, so the library cannot be unloaded by another thread between a
    // lookup and the call through its pointer.
    std::lock_guard lock(GetPano12Lock());
    reinterpret_cast<decltype(SetAdjustDefaults)*>(GetFunction("SetAdjustDefaults"))(&adjust);
    adjust.magic = 50;
    adjust.mode = _insert;
    Image& image = adjust.im;
    image.width = source.m_Record.width;
    image.height = source.m_Record.height;
    // Apart from the circular fisheye, the source projection's number goes to the library
    // unchanged, so the enum values used for sources must agree with the library's. The panorama's
    // projection is translated below instead.
    image.format = sourceParams.projection == vkwpCircularFisheye ? int{_fisheye_ff} : int{sourceParams.projection};
    image.hfov = sourceParams.hfov;
    image.yaw = sourceParams.yaw;
    image.pitch = sourceParams.pitch;
    image.roll = sourceParams.roll;
    SetCorrection(image.cP, sourceParams, scale);
    if (sourceParams.IsCropped())
    {
        image.selection.left = RoundToInt(sourceParams.cropLeft / scale);
        image.selection.top = RoundToInt(sourceParams.cropTop / scale);
        image.selection.right = RoundToInt(sourceParams.cropRight / scale);
        image.selection.bottom = RoundToInt(sourceParams.cropBottom / scale);
        image.cP.cutFrame = 1;
    }
    Image& pano = adjust.pano;
    pano.width = destination.m_Record.width;
    pano.height = destination.m_Record.height;
    // An unsupported projection raises here, before MakePano is reached.
    pano.format = ToLibraryPanoramaFormat(panorama.projection);
    pano.hfov = panorama.hfov;
    pano.cP.magic = 20;
    if (!window.IsEmpty())
    {
        pano.selection.left = window.x;
        pano.selection.top = window.y;
        pano.selection.right = window.x + window.width;
        pano.selection.bottom = window.y + window.height;
    }
    // The library renders only the destination record's own selection, into its data from the
    // selection's top row; without it every row of the height would be written, far below a
    // destination whose data holds one strip.
    destination.m_Record.selection = pano.selection;
    TrformStr transformation;
    FillTransformation(transformation, source, destination, _adjust, kInsertMode, &adjust);
    try
    {
        reinterpret_cast<decltype(MakePano)*>(GetFunction("MakePano"))(&transformation, &adjust);
    }
    catch (...)
    {
        // The window owner is cleared on both ways out, including when the lookup of MakePano
        // raises.
        SetWindowOwner(nullptr);
        throw;
    }
    SetWindowOwner(nullptr);
    // MakePano's outcome is read from the record; turning zero into an exception makes WarpStrips
    // stop at this strip.
    if (transformation.success == 0)
        throw TvkException(TranslateText(wxT("pano12: 插入失败")));
}

void TbqPano12Library::WarpStrips(TbqPano12Image& source, TvkMemBitmap& destination,
                                  const TvkWarpImageParams& sourceParams, const TvkWarpImageParams& panorama,
                                  TvkMultiLevelProgress* progress)
{
    TvkProgressLevelScope level(progress, 0);
    // Read before the bitmap is resized, because the caller chooses the output format through the
    // destination it passes in.
    const TvkPixelFormat format = destination.GetPixelFormat();
    const int channels = format.NumChannels();
    const int sampleBytes = format.BytesPerSample();
    const int panoramaWidth = static_cast<int>(panorama.width + 0.5);
    destination.SetSizeAndFormat(panoramaWidth, static_cast<int>(panorama.height + 0.5), format, false);
    const int cropWidth = static_cast<int>(panorama.cropRight - panorama.cropLeft + 0.5);
    const int cropHeight = static_cast<int>(panorama.cropBottom - panorama.cropTop + 0.5);
    if (cropWidth <= 0 || cropHeight <= 0)
        return;

    // Output column 0 is crop column m, output row 0 crop row u; dx output columns on the left lie
    // before the crop.
    int m = static_cast<int>(0.5 - panorama.cropLeft);
    // First crop column past the output's right edge. With cropLeft -100, cropRight 1100 and a
    // panorama 1000 wide, the crop is 1200 wide, m is 100 and xEnd is 1100, leaving 1000 visible
    // columns.
    int xEnd = static_cast<int>(m + panorama.width + 0.5);
    int u = static_cast<int>(0.5 - panorama.cropTop);
    const int yEnd = static_cast<int>(u + panorama.height + 0.5);
    int dx = 0;
    if (m < 0)
    {
        dx = -m;
        m = 0;
    }
    if (u < 0)
        u = 0;
    if (cropWidth < xEnd)
        xEnd = cropWidth;
    const int visibleRows = std::min(cropHeight, yEnd) - u;
    const int visibleColumns = xEnd - m;
    if (visibleRows <= 0 || visibleColumns <= 0)
        return;
    // The tightest of the three limits wins, but at least one row remains for very wide crops.
    // With 1000 visible columns and a crop width of 1200, the limits are 50 and 416, so a strip
    // has 50 rows.
    const int rows =
        std::max(1, std::min({visibleColumns < 1 ? kMaxStripPixelsVisible : kMaxStripPixelsVisible / visibleColumns,
                              kMaxStripPixelsCrop / cropWidth, visibleRows}));
    // Rounds up: 120 visible rows in strips of 50 make 3 strips, the last with 20 rows.
    const int strips = (visibleRows - 1) / rows + 1;

    TvkWarpImageParams cropPanorama = panorama;
    cropPanorama.width = cropWidth;
    cropPanorama.height = cropHeight;
    TbqPano12Image strip;
    strip.m_Record.bitsPerPixel = static_cast<std::uint32_t>(channels * sampleBytes * 8);
    strip.m_Record.width = static_cast<std::uint32_t>(cropWidth);
    strip.m_Record.height = static_cast<std::uint32_t>(rows);
    // Allocated while the height is still the strip's row count; the height raised later in the
    // loop is only what the library is told.
    strip.AllocData();

    const std::size_t pixelBytes = static_cast<std::size_t>(channels) * sampleBytes;
    // Keeps the copy inside the line buffer, which has panoramaWidth - dx pixels left after the
    // offset.
    const int copied = std::max(0, std::min(visibleColumns, panoramaWidth - dx));
    std::vector<std::uint8_t> line(static_cast<std::size_t>(panoramaWidth) * pixelBytes);
    destination.BeginWrite();
    try
    {
        for (int i = 0; i < strips; ++i)
        {
            level.StepTo(100.0 * (i + 1) / strips);
            const int y0 = i * rows;
            const int stripRows = std::min(visibleRows, y0 + rows) - y0;
            // The library takes the strip for the whole crop height; its selection keeps the
            // rendering inside the rows the data holds.
            strip.m_Record.height = static_cast<std::uint32_t>(cropHeight);
            try
            {
                // The window starts at column 0 rather than m, so buffer columns equal crop
                // columns and the copy below can find output column 0 at offset m.
                RemapStrip(source, strip, sourceParams, cropPanorama, TvkRect{0, y0 + u, xEnd, stripRows});
            }
            catch (...)
            {
                strip.m_Record.height = static_cast<std::uint32_t>(rows);
                throw;
            }
            // The record must describe the rows its data really holds again before they are read
            // and before the next strip.
            strip.m_Record.height = static_cast<std::uint32_t>(rows);
            for (int r = 0; r < stripRows; ++r)
            {
                // The line is reused, so it is cleared for each row; columns the crop does not
                // cover then come out as zero.
                std::fill(line.begin(), line.end(), std::uint8_t{0});
                CopyToBitmapOrder(strip.Row(r) + static_cast<std::size_t>(m) * pixelBytes,
                                  line.data() + static_cast<std::size_t>(dx) * pixelBytes, copied, channels,
                                  sampleBytes);
                destination.WriteLine(y0 + r, line.data());
            }
        }
    }
    catch (...)
    {
        // Ends the write opened by BeginWrite before passing on a failure from rendering or
        // copying.
        destination.EndWrite();
        throw;
    }
    destination.EndWrite();
}

void TbqPano12Library::WarpImage(const TvkMemBitmap& source, TvkMemBitmap& destination,
                                 const TvkWarpImageParams& sourceParams, const TvkWarpImageParams& panorama,
                                 TvkMultiLevelProgress* progress)
{
    TbqPano12Image sourceImage;
    // The source takes the destination's channel count and sample type, which the strip record in
    // WarpStrips uses as well, so both records given to MakePano match.
    sourceImage.FromBitmap(&source, 0, 0, 0, 0, destination.GetPixelFormat().NumChannels(),
                           destination.GetPixelFormat().DataType());
    // Has to come before the strips are rendered, since the library decides by the source's alpha
    // which pixels count.
    MaskOutsideCrop(sourceImage, sourceParams);
    WarpStrips(sourceImage, destination, sourceParams, panorama, progress);
}
