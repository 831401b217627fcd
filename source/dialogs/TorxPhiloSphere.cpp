// The PhiloSphere's sizes, faces, triangle masks and guide lines.
#include "TorxPhiloSphere.h"

#include "TbqFileUtilities.h"
#include "TvkInterpolator.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRectPyramid.h"
#include "TvkTranslation.h"
#include "TvkWarpDriver.h"
#include "TvkWarpJob.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace
{
// Where a face's tile sits: x = column x h + t, y = row x h + t + the row's offset.
enum Offset
{
    // Squares fill their grid cell exactly and need no shift.
    kNone,
    kApexUp,   // - w
    kApexDown, // - m + w
};

enum Shape
{
    kSquare,
    kTriangleUp,
    kTriangleDown,
};

// One face of the solid: the direction its view looks in, and the cell of the net it is pasted
// into.
struct Face
{
    // 1 or 2, the image that carries the face.
    int image;
    Shape shape;
    // Yaw and pitch of the view's centre, in degrees.
    double yaw;
    double pitch;
    // Grid cell in units of the face size h, counted from the margin.
    int column;
    int row;
    Offset offset;
    // Percent reached once the face's view is rendered. The work is split into 27 equal steps,
    // loading first and then 26 faces, so entry n holds 100 * (n + 1) / 27 truncated: 7 for the
    // first, 100 for the last.
    int progress;
};

constexpr double kTrianglePitch = 35.3643;
// The angle one edge spans from the solid's centre on a square face; eight such squares close a
// ring of 360 degrees.
constexpr double kSquareFov = 45;
// Triangles lie farther from the centre than squares, so the same edge spans less. With half an
// edge as 1, the distance is 2.5485 and 2 * atan(1 / 2.5485) gives about 42.85 degrees. Both tile
// kinds therefore show one edge across their width.
constexpr double kTriangleFov = 42.8481;

// In drawing order: the triangles first, so that the squares cover what lies beyond each
// triangle's base.
constexpr Face kFaces[26] = {
    {1, kTriangleUp, -225, kTrianglePitch, 0, 1, kApexUp, 7},
    {1, kTriangleUp, -135, kTrianglePitch, 2, 1, kApexUp, 11},
    {1, kTriangleUp, -45, kTrianglePitch, 4, 1, kApexUp, 14},
    {1, kTriangleDown, -225, -kTrianglePitch, 0, 2, kApexDown, 18},
    {1, kTriangleDown, -135, -kTrianglePitch, 2, 2, kApexDown, 22},
    {1, kTriangleDown, -45, -kTrianglePitch, 4, 2, kApexDown, 25},
    {2, kTriangleUp, 45, kTrianglePitch, 1, 2, kApexUp, 29},
    {2, kTriangleDown, 45, -kTrianglePitch, 1, 3, kApexDown, 33},
    {1, kSquare, -225, 0, 0, 1, kNone, 37},
    {1, kSquare, -180, 0, 1, 1, kNone, 40},
    {1, kSquare, -135, 0, 2, 1, kNone, 44},
    {1, kSquare, -90, 0, 3, 1, kNone, 48},
    {1, kSquare, -45, 0, 4, 1, kNone, 51},
    {1, kSquare, -180, 45, 1, 0, kNone, 55},
    {1, kSquare, -90, 45, 3, 0, kNone, 59},
    {1, kSquare, -180, -45, 1, 2, kNone, 62},
    {1, kSquare, -90, -45, 3, 2, kNone, 66},
    {2, kSquare, 0, 0, 0, 2, kNone, 70},
    {2, kSquare, 45, 0, 1, 2, kNone, 74},
    {2, kSquare, 90, 0, 2, 2, kNone, 77},
    {2, kSquare, 0, 45, 0, 1, kNone, 81},
    {2, kSquare, 90, 45, 2, 1, kNone, 85},
    {2, kSquare, 0, -45, 0, 3, kNone, 88},
    {2, kSquare, 90, -45, 2, 3, kNone, 92},
    {2, kSquare, 0, 90, 0, 0, kNone, 96},
    {2, kSquare, 0, -90, 0, 4, kNone, 100},
};

// Cuts toward zero; callers that want rounding add 0.5 to their non-negative value first.
int Trunc(double value)
{
    return static_cast<int>(value);
}

// Closes the write bracket however the block is left.
class WriteBracket
{
public:
    explicit WriteBracket(TvkMemBitmap& bitmap) : m_Bitmap(bitmap) { m_Bitmap.BeginWrite(); }
    ~WriteBracket() { m_Bitmap.EndWrite(); }
    WriteBracket(const WriteBracket&) = delete;
    WriteBracket& operator=(const WriteBracket&) = delete;

private:
    TvkMemBitmap& m_Bitmap;
};

// Sets the colour samples of pixels [from, to) of a row to full scale; alpha stays.
void WhitenPixels(std::uint8_t* row, const TvkPixelFormat& format, int from, int to)
{
    const int channels = format.NumChannels();
    // Alpha is taken to be the last channel of a pixel.
    const int colours = format.HasAlpha() ? channels - 1 : channels;
    for (int x = from; x < to; ++x)
        for (int c = 0; c < colours; ++c)
        {
            const int sample = x * channels + c;
            switch (format.DataType())
            {
            case vkpf8BitInt:
                row[sample] = 255;
                break;
            case vkpf16BitInt:
            {
                const std::uint16_t full = 65535;
                // The row is a plain byte pointer, so wider samples are copied in rather than
                // written through a cast pointer.
                std::memcpy(row + 2 * sample, &full, 2);
                break;
            }
            // All remaining sample types are handled as 4-byte floats, with 1.0 as full scale.
            default:
            {
                const float full = 1.0f;
                std::memcpy(row + 4 * sample, &full, 4);
                break;
            }
            }
        }
}

// Draws cutting and folding marks in the margins, at the edges of the face grid. Image 2 has the
// grid turned, three columns by five rows, so its calls mirror those of image 1 with the axes
// swapped.
void DrawGuides(TvkMemBitmap& image1, TvkMemBitmap& image2, int width, const TorxPhiloSphereSizes& s)
{
    const int h = s.face, t = s.margin, band = s.bandHeight;
    // Marks take 80 % of the space they stand in, so they stop short of the faces: 50 of 62 pixels
    // in the margin at W = 2500.
    const int l = Trunc(0.8 * t + 0.5);
    // The gap between a triangle's apex and the outer edge of its cell is h - w, 475 - 411 = 64
    // pixels at W = 2500, which gives marks of 51.
    const int l2 = Trunc(0.8 * (h - s.triangle) + 0.5);
    for (int k = 0; k <= 3; ++k)
    {
        const int y = t + k * h;
        image1.DrawLine(0, y, 1, 0, 0, l, 255);
        image1.DrawLine(width - l, y, 1, 0, 0, l, 255);
        image2.DrawLine(y, 0, 0, 1, 0, l, 255);
        image2.DrawLine(y, width - l, 0, 1, 0, l, 255);
    }
    for (int k = 0; k <= 5; ++k)
    {
        const int x = t + k * h;
        image1.DrawLine(x, 0, 0, 1, 0, l, 255);
        image1.DrawLine(x, band - l, 0, 1, 0, l, 255);
        image2.DrawLine(0, x, 1, 0, 0, l, 255);
        image2.DrawLine(band - l, x, 1, 0, 0, l, 255);
    }
    // Image 1 has its triangles in columns 0, 2 and 4, and these marks point at their apexes from
    // above and below.
    for (int k : {0, 2, 4})
    {
        const int x = t + k * h + s.half;
        image1.DrawLine(x, t, 0, 1, 0, l2, 255);
        image1.DrawLine(x, t + 3 * h - l2, 0, 1, 0, l2, 255);
    }
    // Image 2 has a single pair of triangles, in column 1: one above the middle row of squares and
    // one below it.
    const int x = t + h + s.half;
    image2.DrawLine(x, t + h, 0, 1, 0, l2, 255);
    image2.DrawLine(x, t + 4 * h - l2, 0, 1, 0, l2, 255);
}

// White paper is the ground, so cells without a face print blank.
void PrepareImage(TvkMemBitmap& image, int width, int height)
{
    image.SetSizeAndFormat(width, height, 3, vkpf8BitInt, false);
    image.FillColour(0xFFFFFF);
}
}

// For W = 2500 this gives h = 475, m = 548, w = 411, half = 238, t = 62 and a band height of 1549.
TorxPhiloSphereSizes GetPhiloSphereSizes(int width)
{
    TorxPhiloSphereSizes s{};
    s.face = Trunc(width * 95.0 / 100.0 / 5.0);
    const double single = static_cast<float>(s.face);
    // The tile is 2 / sqrt(3) of the edge high, twice the distance from the triangle's centre to
    // its apex. The view's centre thus falls on the triangle's centre and the apex on the tile's
    // border, while the strip of m - w beyond the base is surplus.
    s.triangleTile = Trunc(single * 1.15470053837 + 0.5);
    s.triangle = Trunc(single * 0.8660254 + 0.5);
    s.half = Trunc(single * 0.5 + 0.5);
    // Integer division leaves an odd pixel on the far side: 2500 - 2375 = 125 gives 62 in front
    // and 63 behind.
    s.margin = (width - 5 * s.face) / 2;
    s.bandHeight = 3 * s.face + 2 * s.margin;
    return s;
}

// Loads the panorama once, then renders, masks and pastes each face in table order, reusing one
// tile bitmap. The order matters because later squares cover the surplus strips of the triangles.
// The guides come last so that no tile overwrites them.
void RenderPhiloSphere(TvkMultiLevelProgress* progress, const wxString& path, TvkMemBitmap& image1,
                       TvkMemBitmap& image2, const TorxPhiloSphereSettings& settings)
{
    TvkProgressLevelScope level(progress, 1);
    if (progress)
        progress->SetText(TranslateText(wxString::FromUTF8("创建 PhiloSphere...")));
    const int width = settings.outputWidth;
    const TorxPhiloSphereSizes s = GetPhiloSphereSizes(width);
    PrepareImage(image1, width, s.bandHeight);
    PrepareImage(image2, s.bandHeight, width);
    level.StepTo(3);
    TvkMemBitmap panorama;
    panorama.LoadFromFile(path, false);
    TvkMemBitmap tile;
    for (const Face& face : kFaces)
    {
        const bool square = face.shape == kSquare;
        RenderPhiloSphereView(progress, panorama, tile, square ? kSquareFov : kTriangleFov, face.yaw, face.pitch, 0,
                              s.face, square ? s.face : s.triangleTile);
        level.StepTo(face.progress);
        if (!square)
            MaskPhiloSphereTriangle(tile, face.shape == kTriangleDown);
        // Moves the triangle's base onto the edge of the square row. At W = 2500 an upward tile
        // shifts by -411, and a downward one by 411 - 548 = -137, which puts its surplus strip
        // under the square above.
        const int offset = face.offset == kApexUp ? -s.triangle : face.offset == kApexDown ? s.triangle - s.triangleTile : 0;
        TvkMemBitmap& image = face.image == 1 ? image1 : image2;
        image.BlendBitmap(tile, face.column * s.face + s.margin, face.row * s.face + s.margin + offset,
                          TvkRect{0, 0, tile.GetWidth(), tile.GetHeight()}, 255);
    }
    DrawGuides(image1, image2, width, s);
}

void RenderPhiloSphereView(TvkMultiLevelProgress* progress, TvkMemBitmap& panorama, TvkMemBitmap& tile, double fov,
                           double yaw, double pitch, double roll, int width, int height)
{
    // The tile takes over the panorama's pixel format, which is why the masking has to cope with
    // several sample types and with alpha.
    tile.SetSizeAndFormat(width, height, panorama.GetPixelFormat(), false);
    TvkInterpolator interpolator;
    interpolator.SetKind(vkipBicubicNormal, false);
    TvkWarpImageParams source;
    source.width = panorama.GetWidth();
    source.height = panorama.GetHeight();
    source.projection = vkwpEquirectangular;
    source.hfov = 360;
    source.ResetCrop();
    TvkWarpImageParams destination;
    destination.width = width;
    destination.height = height;
    destination.projection = vkwpRectilinear;
    destination.hfov = fov;
    destination.yaw = yaw;
    destination.pitch = pitch;
    destination.roll = roll;
    destination.ResetCrop();
    // The job refers to the pyramid and the interpolator by pointer, so both must live until
    // WarpImage returns.
    TvkRectPyramid pyramid;
    pyramid.SetBaseLevel(panorama);
    TvkWarpJob job;
    job.sourcePyramid = &pyramid;
    job.destination = tile;
    job.interpolator = &interpolator;
    job.samplingRadius = 2.0f;
    WarpImage(progress, destination, source, 4, job);
}

void MaskPhiloSphereTriangle(TvkMemBitmap& tile, bool apexDown)
{
    WriteBracket writing(tile);
    const int tileWidth = tile.GetWidth();
    const int height = tile.GetHeight();
    // Height of the equilateral triangle whose edge is the tile width.
    const double f = tileWidth * 0.8660254;
    for (int i = 0; i < height; ++i)
    {
        // Distance of the row from the apex, so one formula serves both orientations.
        const int g = apexDown ? height - i : i;
        // Width to whiten on each side, shrinking from half the tile at the apex to nothing at the
        // base. With a tile 475 wide and g = 200, a is about 121.7, so pixels 0 to 120 and those
        // from 353 on turn white. Rows past the base give a <= 0 and keep their pixels.
        const double a = (1 - (g + 0.5) / f) * tileWidth * 0.5;
        if (a <= 0)
            continue;
        tile.KeepLineMapped(i);
        std::uint8_t* row = tile.GetLine(i);
        WhitenPixels(row, tile.GetPixelFormat(), 0, std::min(Trunc(a), tileWidth));
        WhitenPixels(row, tile.GetPixelFormat(), std::max(Trunc(tileWidth - a), 0), tileWidth);
    }
    const int apexRow = apexDown ? height - 1 : 0;
    const int c = Trunc(tileWidth * 0.5 + 0.5);
    // Leaves a gap around the apex and at both ends. For a width of 475, d is 23 and c is 238, so
    // the lines start at 23 and 261 and are 192 long.
    const int d = tileWidth / 20;
    tile.DrawLine(d, apexRow, 1, 0, 0, c - 2 * d, 255);
    tile.DrawLine(c + d, apexRow, 1, 0, 0, c - 2 * d, 255);
}

// For example, pano.tif with part 2 gives pano_philo2.jpg.
wxString GetPhiloSpherePartFileName(const wxString& path, int part)
{
    return ReplaceFileExtension(path, "") + wxString::Format("_philo%d.jpg", part);
}
