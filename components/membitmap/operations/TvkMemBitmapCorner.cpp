// The corner response of a mono float image: Prewitt gradients, their products smoothed by
// [1 7 1] x [1 7 1], and (Ixx Iyy - Ixy²) / (Ixx + Iyy), in small separable steps.
#include "TvkMemBitmap.h"

#include "TvkMemBitmapImpl.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace
{
// The weights apply to the previous, the centre and the next sample. The vertical divisor also
// makes up for a preceding horizontal step, which does not divide.
struct TvkFilter3Kernel
{
    float k0, k1, k2;
    float divisor; // vertical steps only
};

// The difference form's 0 is a real multiplication, so a NaN or infinite centre spreads.
constexpr TvkFilter3Kernel KernelOf(TvkFilter3Kind kind, bool vertical)
{
    switch (kind)
    {
    case TvkFilter3Kind::Difference:
        return {-1.0f, 0.0f, 1.0f, vertical ? 3.0f : 1.0f};
    case TvkFilter3Kind::Box:
        return {1.0f, 1.0f, 1.0f, vertical ? 3.0f : 1.0f};
    default:
        // 81 is (1 + 7 + 1) squared: a constant 1 becomes 9 after the horizontal step and 9 * 9 /
        // 81 = 1 after the vertical one.
        return {1.0f, 7.0f, 1.0f, vertical ? 81.0f : 1.0f};
    }
}

// FloatRow reinterprets the row's bytes as floats, so inputs must pass this check before their
// rows are read.
void RequireMonoFloat(std::initializer_list<const TvkMemBitmap*> bitmaps)
{
    for (const TvkMemBitmap* bitmap : bitmaps)
        if (bitmap->GetPixelFormat() != pfFloat)
            throw TvkException(TranslateText(wxString::FromUTF8("像素格式应该是 pfFloat!")));
}

// The steps read every input over the first one's rows and columns, so all must share its size.
void RequireSameSize(std::initializer_list<const TvkMemBitmap*> bitmaps)
{
    const TvkMemBitmap& first = **bitmaps.begin();
    for (const TvkMemBitmap* bitmap : bitmaps)
        TVK_ASSERT(bitmap->GetWidth() == first.GetWidth() && bitmap->GetHeight() == first.GetHeight());
}

// Opens a step's brackets (the first bitmap written, the others read, or all written) and maps
// every row of each; closes them again, inputs first, also when an exception passes.
class TvkStepAccess
{
public:
    // The filters hold pointers to several rows and bitmaps at once and do not map rows one by
    // one, so all rows are mapped here up front.
    TvkStepAccess(TvkMemBitmap& output, std::initializer_list<TvkMemBitmap*> others, bool writeAll)
    {
        m_Output.emplace(output, TvkBitmapAccess::Write);
        output.MapAllLines();
        m_Others.reserve(others.size());
        for (TvkMemBitmap* other : others)
        {
            m_Others.emplace_back(std::make_unique<TvkBitmapAccess>(
                *other, writeAll ? TvkBitmapAccess::Write : TvkBitmapAccess::Read));
            other->MapAllLines();
        }
    }

    void Close()
    {
        for (auto& other : m_Others)
            other->Close();
        m_Output->Close();
    }

private:
    // Members are destroyed in reverse order, so m_Others closes before m_Output when an exception
    // skips Close. Keep this order of declaration.
    std::optional<TvkBitmapAccess> m_Output;
    std::vector<std::unique_ptr<TvkBitmapAccess>> m_Others;
};

float* FloatRow(TvkMemBitmap& bitmap, int y)
{
    return reinterpret_cast<float*>(bitmap.GetLine(y));
}
}

// The result is not divided, so box and smoothing outputs are larger than the input until
// Filter3VertFrom scales them.
void TvkMemBitmap::Filter3HorzFrom(TvkMemBitmap& input, TvkFilter3Kind kind)
{
    RequireOtherRecord(input);
    RequireMonoFloat({&input});
    const int width = input.GetWidth(), height = input.GetHeight();
    SetSizeAndFormat(width, height, pfFloat, false);
    if (width < 3 || height == 0)
        return;
    const TvkFilter3Kernel k = KernelOf(kind, false);
    TvkStepAccess access(*this, {&input}, false);
    for (int y = 0; y < height; ++y)
    {
        const float* in = FloatRow(input, y);
        float* out = FloatRow(*this, y);
        // The outer columns lack a neighbour on one side and are set to zero instead of being
        // extrapolated.
        out[0] = out[width - 1] = 0.0f;
        for (int x = 1; x < width - 1; ++x)
            out[x] = k.k0 * in[x - 1] + k.k1 * in[x] + k.k2 * in[x + 1];
    }
    access.Close();
}

void TvkMemBitmap::Filter3VertFrom(TvkMemBitmap& input, TvkFilter3Kind kind)
{
    RequireOtherRecord(input);
    RequireMonoFloat({&input});
    const int width = input.GetWidth(), height = input.GetHeight();
    SetSizeAndFormat(width, height, pfFloat, false);
    if (height < 3 || width == 0)
        return;
    const TvkFilter3Kernel k = KernelOf(kind, true);
    TvkStepAccess access(*this, {&input}, false);
    for (int y = 0; y < height; ++y)
    {
        float* out = FloatRow(*this, y);
        // The first and last row have no row above or below, so they are zero like the outer
        // columns of the horizontal step.
        if (y == 0 || y == height - 1)
        {
            std::fill(out, out + width, 0.0f);
            continue;
        }
        const float *above = FloatRow(input, y - 1), *in = FloatRow(input, y), *below = FloatRow(input, y + 1);
        for (int x = 0; x < width; ++x)
        {
            const float sum = k.k0 * above[x] + k.k1 * in[x] + k.k2 * below[x];
            out[x] = sum / k.divisor;
        }
    }
    access.Close();
}

// Overwrites its inputs to save two bitmaps: afterwards gx and gy hold their squares and this
// bitmap holds their product. The three must be different records, or one result would destroy
// another's input.
void TvkMemBitmap::CreateGradientProducts(TvkMemBitmap& gx, TvkMemBitmap& gy)
{
    RequireOtherRecord(gx);
    RequireOtherRecord(gy);
    gx.RequireOtherRecord(gy);
    RequireMonoFloat({&gx, &gy});
    RequireSameSize({&gx, &gy});
    const int width = gx.GetWidth(), height = gx.GetHeight();
    SetSizeAndFormat(width, height, pfFloat, false);
    if (width == 0 || height == 0)
        return;
    // gx and gy are changed as well, so all three are opened for writing.
    TvkStepAccess access(*this, {&gx, &gy}, true);
    for (int y = 0; y < height; ++y)
    {
        float *product = FloatRow(*this, y), *x2 = FloatRow(gx, y), *y2 = FloatRow(gy, y);
        for (int x = 0; x < width; ++x)
        {
            // The product must be taken before the squares replace its factors: 2 and 3 give 6,
            // then 4 and 9.
            product[x] = x2[x] * y2[x];
            x2[x] *= x2[x];
            y2[x] *= y2[x];
        }
    }
    access.Close();
}

// Divides the determinant of the smoothed products by their sum. For xx 4 and yy 9, an xy of 6
// gives (36 - 36) / 13 = 0, as along a straight edge, while an xy of 0 gives 36 / 13, about 2.77.
void TvkMemBitmap::CreateCornerMeasure(TvkMemBitmap& ixx, TvkMemBitmap& iyy, TvkMemBitmap& ixy)
{
    for (TvkMemBitmap* input : {&ixx, &iyy, &ixy})
        RequireOtherRecord(*input);
    RequireMonoFloat({&ixx, &iyy, &ixy});
    RequireSameSize({&ixx, &iyy, &ixy});
    const int width = ixx.GetWidth(), height = ixx.GetHeight();
    SetSizeAndFormat(width, height, pfFloat, false);
    if (width == 0 || height == 0)
        return;
    TvkStepAccess access(*this, {&ixx, &iyy, &ixy}, false);
    for (int y = 0; y < height; ++y)
    {
        float* out = FloatRow(*this, y);
        const float *xx = FloatRow(ixx, y), *yy = FloatRow(iyy, y), *xy = FloatRow(ixy, y);
        for (int x = 0; x < width; ++x)
        {
            const float sum = xx[x] + yy[x];
            // Flat areas have a sum of zero; the test returns 0 there instead of the NaN of 0 / 0.
            out[x] = sum == 0.0f ? 0.0f : (xx[x] * yy[x] - xy[x] * xy[x]) / sum;
        }
    }
    access.Close();
}

// Uses this bitmap as the scratch image between steps and at last for the result. Source is read
// twice, the second time after this bitmap has been overwritten, so it must be another record.
void TvkMemBitmap::CreateCornerResponse(TvkMemBitmap& source)
{
    RequireOtherRecord(source);
    TvkMemBitmap gx, gy, product;
    // Each gradient is a difference along one axis and a box along the other. Both come out at the
    // same scale: a ramp rising by 1 per pixel gives 2 in its direction.
    Filter3HorzFrom(source, TvkFilter3Kind::Difference);
    gx.Filter3VertFrom(*this, TvkFilter3Kind::Box);
    Filter3HorzFrom(source, TvkFilter3Kind::Box);
    gy.Filter3VertFrom(*this, TvkFilter3Kind::Difference);
    product.CreateGradientProducts(gx, gy);
    for (TvkMemBitmap* image : {&gx, &gy, &product})
    {
        // The horizontal result goes into this bitmap and the vertical step writes it back to the
        // image it came from, so one scratch bitmap serves all three.
        Filter3HorzFrom(*image, TvkFilter3Kind::Smoothing);
        image->Filter3VertFrom(*this, TvkFilter3Kind::Smoothing);
    }
    // gx and gy hold the smoothed squares by now, no longer the gradients.
    CreateCornerMeasure(gx, gy, product);
}
