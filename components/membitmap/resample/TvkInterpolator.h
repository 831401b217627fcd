// The interpolation kernel of every resampling step: its kinds, weights, weight tables and samplers.
#pragma once

#include "TbqSmartPointer.h"
#include "TvkPixelKind.h"

#include <cstdint>

class TvkMemBitmap;

// The codes the warper and its sample kernels take.
enum TvkInterpolatorKind : std::int32_t
{
    vkipNearest = 0,
    vkipBilinear = 1,
    vkipLanczos2 = 2,
    vkipLanczos3 = 3,
    vkipLanczos4 = 4,
    vkipBicubicSoft = 5,
    vkipBicubicNormal = 6,
    vkipBicubicSharp = 7,
};

// 1 at exactly 0, else sin(pi x) / (pi x).
double Sinc(double x);
// Cubic convolution with parameter a at t = |2r|; 0 from t = 2 on.
double KeysCubic(double r, double a);

// A radial kernel: its weight by normalised distance r (the kernel ends at r = 1) and two
// tables of that weight by squared distance, entry i holding the weight at r = sqrt(i / N).
// Configured once by its owner, then only read, so sampling threads may share it.
class TvkInterpolator
{
public:
    // The table size of every kind that has tables.
    static constexpr int kTableSize = 250;

    // Nearest, no clamping, empty tables; SetKind comes before any sampling.
    TvkInterpolator();

    // Kinds 0 and 1 empty the tables, kinds 2 to 7 rebuild them with kTableSize entries;
    // with clamp, negative weights are stored as 0. Any other kind throws "插补器不被支持"
    // and leaves the interpolator as it was.
    void SetKind(int kind, bool clamp);
    // The kernel's radius in source pixels at scale 1; 1 for every kind outside 2 to 7.
    static double GetRadius(int kind);
    // The weight of the current kind at normalised distance r: 0 from r = 1 on.
    double Weight(double r) const;
    // Resizes both tables to count entries and fills them from Weight.
    void BuildTables(int count);

    TvkInterpolatorKind GetKind() const { return m_Kind; }
    bool ClampsNegativeWeights() const { return m_ClampNegative; }
    // sqrt(entry count) of the float table, 0 without tables: times a distance scale it turns
    // squared pixel distances into table indices.
    float GetTableScale() const { return m_TableScale; }
    const TbqSmartArray<float>& GetFloatTable() const { return m_FloatTable; }
    // The float weights times 127, rounded; read by the plain samplers' integer path.
    const TbqSmartArray<std::int32_t>& GetIntegerTable() const { return m_IntegerTable; }

    // One destination pixel from the untiled source, open for reading, at source position
    // (x, y) (pixel centres at half-integers): the kernel summed over the square window of
    // half-side radius, with distanceScale turning pixel distances into normalised ones, stored
    // in the destination's format. The Any sides take their formats from the arguments. Source
    // rows are mapped on demand and never unmapped. The 64 members sit in the sampler tables.
    template <TvkPixelKind Source, TvkPixelKind Destination>
    static void SampleSSE(const TvkInterpolator& interpolator, TvkMemBitmap& source,
                          const TvkPixelFormat& sourceFormat, float x, float y, float radius, float distanceScale,
                          std::uint8_t* destination, const TvkPixelFormat& destinationFormat);
    // The plain route's form of SampleSSE, with the same arguments: nearest converts the source
    // pixel straight into the destination format, and 8-bit colour sources with a radius below
    // 15 sum the integer table.
    template <TvkPixelKind Source, TvkPixelKind Destination>
    static void SampleX87(const TvkInterpolator& interpolator, TvkMemBitmap& source,
                          const TvkPixelFormat& sourceFormat, float x, float y, float radius, float distanceScale,
                          std::uint8_t* destination, const TvkPixelFormat& destinationFormat);

private:
    TvkInterpolatorKind m_Kind = vkipNearest;
    float m_TableScale = 0.0f;
    bool m_ClampNegative = false;
    // Declared in this order so the integer table goes first on destruction.
    TbqSmartArray<float> m_FloatTable;
    TbqSmartArray<std::int32_t> m_IntegerTable;
};
