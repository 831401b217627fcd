// Private to the pyramid row kernels: each family written once over the working-pixel
// operations of a route (TvkWorkingPixelPlain.h, TvkWorkingPixelSse2.h) and instantiated for
// every pair of pixel kinds in the fixed order.
//
// Both routes take the same steps in the same order on single-precision values, so they agree
// bit for bit except where Unpremultiply divides: the plain route multiplies by the
// reciprocal, the SSE2 one divides.
#pragma once

#include "TvkException.h"
#include "TvkPixelKind.h"
#include "TvkPyramidProjectionParams.h"
#include "TvkPyramidRowKernels.h"
#include "TvkWorkingPixel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace pyramidrow
{
using workingpixel::LoadRuleOf;
using workingpixel::SampleRule;
using workingpixel::WrapPosition;

// One table per family: member [8 * first kind + second kind] in the fixed kind order.
template <class Member>
using PairTable = std::array<Member, kPixelKindCount * kPixelKindCount>;

template <class Family, std::size_t... Pairs>
constexpr PairTable<typename Family::Member> PairTableOf(std::index_sequence<Pairs...>)
{
    return {&Family::template Run<static_cast<TvkPixelKind>(Pairs / kPixelKindCount),
                                  static_cast<TvkPixelKind>(Pairs % kPixelKindCount)>...};
}

template <class Family>
constexpr PairTable<typename Family::Member> PairTableOf()
{
    return PairTableOf<Family>(std::make_index_sequence<kPixelKindCount * kPixelKindCount>{});
}

template <class Member>
Member PairMember(const PairTable<Member>& table, const TvkPixelFormat& first, const TvkPixelFormat& second)
{
    return table[kPixelKindCount * static_cast<int>(KindOf(first)) + static_cast<int>(KindOf(second))];
}

// The format a member works on; an Any record the system never passes is refused before any
// pixel is touched.
template <TvkPixelKind Kind>
TvkPixelFormat CheckedMemberFormat(const TvkPixelFormat& actual)
{
    if constexpr (Kind == TvkPixelKind::Any)
        TVK_ASSERT(actual.IsValid());
    return MemberFormat<Kind>(actual);
}

// Factor of a store: integer destinations take the full scale when samples were normalised.
inline float StoreScaleOf(TvkPixelDataType destinationType, bool convert)
{
    return convert && destinationType != vkpf32BitFloat ? FullScaleOf(destinationType) : 1.0f;
}

// Loads from one kind and stores into another, with the pyramid's conversion rules: samples
// are normalised when the data types differ.
template <class Ops, TvkPixelKind From, TvkPixelKind To>
struct FilterIo
{
    FilterIo(const TvkPixelFormat& anyFrom, const TvkPixelFormat& anyTo)
        : from(CheckedMemberFormat<From>(anyFrom)), to(CheckedMemberFormat<To>(anyTo)),
          rule(LoadRuleOf(from, from.DataType() != to.DataType())),
          storeScale(StoreScaleOf(to.DataType(), from.DataType() != to.DataType()))
    {
    }

    // The premultiplied working pixel of index of a row of width pixels; transparent outside.
    // Load and Store are forced inline: out of line, the members' identical bodies are folded
    // into one that reads the formats from the object for every pixel of every kind.
    [[gnu::always_inline]]
    typename Ops::Pixel Load(const std::uint8_t* row, std::int64_t index, std::int64_t width) const
    {
        if (index < 0 || index >= width)
            return Ops::Zero();
        return Ops::Premultiply(Ops::Read(row + index * from.BytesPerPixel(), from, rule));
    }

    // A weighted sum divided by its alpha, alpha by the weights' total, stored at index.
    [[gnu::always_inline]]
    void Store(std::uint8_t* row, std::int64_t index, typename Ops::Pixel sum, float reciprocalWeight) const
    {
        Ops::StoreFinished(row + index * to.BytesPerPixel(), to,
                           Ops::ScaleAlpha(Ops::Unpremultiply(sum), reciprocalWeight), storeScale);
    }

    TvkPixelFormat from, to;
    SampleRule rule;
    float storeScale;
};

// Consecutive source indices from start; with a period above 0 they run modulo it.
class WrapWalk
{
public:
    WrapWalk(std::int64_t start, std::int64_t period)
        : m_Index(period > 0 ? WrapPosition(start, period) : start), m_Period(period)
    {
    }
    std::int64_t Index() const { return m_Index; }
    void Next()
    {
        if (++m_Index == m_Period && m_Period > 0)
            m_Index = 0;
    }

private:
    std::int64_t m_Index;
    std::int64_t m_Period;
};

// The nine arguments of the horizontal reduce and expand: source columns sourceX onwards,
// destination columns destinationX onwards.
struct RowArgs
{
    const std::uint8_t* source;
    std::uint8_t* destination;
    const TvkPixelFormat& sourceFormat;
    const TvkPixelFormat& destinationFormat;
    std::int64_t sourceX, sourceWidth, destinationX, count, wrap;
};

inline std::int64_t FloorHalf(std::int64_t value)
{
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

template <class Ops>
struct ReduceFamily
{
    using Member = void (*)(const RowArgs&);

    // One walk over the source: each output takes two new reads. The reads at odd places of
    // a window are held times 4, since both outputs that use them weigh them 4.
    template <TvkPixelKind From, TvkPixelKind To>
    static void Run(const RowArgs& args)
    {
        if (args.count <= 0)
            return;
        const FilterIo<Ops, From, To> io(args.sourceFormat, args.destinationFormat);
        WrapWalk walk(2 * args.destinationX - args.sourceX - 2, args.wrap);
        const auto read = [&]() {
            const auto pixel = io.Load(args.source, walk.Index(), args.sourceWidth);
            walk.Next();
            return pixel;
        };
        auto p0 = read();
        auto q1 = Ops::Scale(read(), 4.0f);
        auto p2 = read();
        for (std::int64_t i = 0; i < args.count; ++i)
        {
            const auto q3 = Ops::Scale(read(), 4.0f);
            const auto p4 = read();
            const auto sum = Ops::Add(Ops::Add(Ops::Add(Ops::Add(p0, q1), Ops::Scale(p2, 6.0f)), q3), p4);
            io.Store(args.destination, i, sum, 0.0625f);
            p0 = p2;
            q1 = q3;
            p2 = p4;
        }
    }
};

template <class Ops>
struct ExpandFamily
{
    using Member = void (*)(const RowArgs&);

    // Two destination pixels per source pixel read, over a window of three: the even pixel is
    // centred on the middle one, the odd pixel lies between the middle and the newest.
    template <TvkPixelKind From, TvkPixelKind To>
    static void Run(const RowArgs& args)
    {
        const FilterIo<Ops, From, To> io(args.sourceFormat, args.destinationFormat);
        const std::int64_t first = FloorHalf(args.destinationX - 3);
        std::int64_t d = 2 * first - args.destinationX;
        WrapWalk walk(first + 1 - args.sourceX, args.wrap);
        auto oldest = Ops::Zero(), middle = Ops::Zero();
        while (d < args.count)
        {
            const auto newest = io.Load(args.source, walk.Index(), args.sourceWidth);
            walk.Next();
            if (d >= 0)
                io.Store(args.destination, d, Ops::Add(Ops::Add(Ops::Scale(middle, 6.0f), newest), oldest), 0.125f);
            if (++d >= args.count)
                break;
            if (d >= 0)
                io.Store(args.destination, d, Ops::Add(newest, middle), 0.5f);
            ++d;
            oldest = middle;
            middle = newest;
        }
    }
};

// The soft knee of the Laplacian levels for one working scale S: identity up to u, beyond it
// the compress slope t (offset c2) and its inverse, the expand slope v (offset c1). Each
// constant is worked out in double from the single-precision knee and rounded once.
struct LaplacianCurve
{
    explicit LaplacianCurve(float S)
    {
        const double fullScale = S;
        const double u = static_cast<float>(fullScale * 0.3700000047683716);
        const double slope = (fullScale * 0.5 - u) / (fullScale - u);
        const double inverseSlope = (fullScale - u) / (fullScale * 0.5 - u);
        knee = static_cast<float>(u);
        t = static_cast<float>(slope);
        c2 = static_cast<float>(u - u * slope);
        v = static_cast<float>(inverseSlope);
        c1 = static_cast<float>(u - u * inverseSlope);
    }

    float knee, t, c2, v, c1;
};

struct LaplacianArgs
{
    const std::uint8_t* a;
    const std::uint8_t* b;
    std::uint8_t* d;
    const TvkPixelFormat& formatA;
    const TvkPixelFormat& formatB;
    const TvkPixelFormat& formatD;
    std::int64_t width;
    bool difference;
};

template <class Ops>
struct LaplacianFamily
{
    using Member = void (*)(const LaplacianArgs&);

    // Colours combine without premultiplying; alpha comes from A. The curves are the
    // branch-free forms C(x) = max(t x - c2, min(t x + c2, x)) and
    // E(x) = min(v x - c1, max(v x + c1, x)), the same in both routes.
    template <TvkPixelKind KindA, TvkPixelKind KindB>
    static void Run(const LaplacianArgs& args)
    {
        if (args.width <= 0)
            return;
        const TvkPixelFormat formatA = CheckedMemberFormat<KindA>(args.formatA);
        const TvkPixelFormat formatB = CheckedMemberFormat<KindB>(args.formatB);
        const TvkPixelFormat& formatD = args.formatD;
        TVK_ASSERT(formatD.IsValid());
        const bool convert =
            formatA.DataType() != formatB.DataType() || formatA.DataType() != formatD.DataType();
        const float S = convert ? 1.0f : FullScaleOf(formatD.DataType());
        const LaplacianCurve curve(S);
        const float mid = GetLaplacianOffset(args.difference ? formatD : formatA) * S;
        const SampleRule ruleA = LoadRuleOf(formatA, convert), ruleB = LoadRuleOf(formatB, convert);
        const float storeScale = StoreScaleOf(formatD.DataType(), convert);
        const auto midValue = Ops::Splat(mid);
        const auto c1 = Ops::Splat(curve.c1), c2 = Ops::Splat(curve.c2);
        for (std::int64_t i = 0; i < args.width; ++i)
        {
            const auto a = Ops::Read(args.a + i * formatA.BytesPerPixel(), formatA, ruleA);
            const auto b = Ops::Read(args.b + i * formatB.BytesPerPixel(), formatB, ruleB);
            typename Ops::Pixel result;
            if (args.difference)
            {
                const auto x = Ops::Sub(a, b);
                const auto tx = Ops::Scale(x, curve.t);
                result = Ops::Add(midValue, Ops::Max(Ops::Sub(tx, c2), Ops::Min(Ops::Add(tx, c2), x)));
            }
            else
            {
                const auto x = Ops::Sub(a, midValue);
                const auto vx = Ops::Scale(x, curve.v);
                result = Ops::Add(b, Ops::Min(Ops::Sub(vx, c1), Ops::Max(Ops::Add(vx, c1), x)));
            }
            Ops::StoreFinished(args.d + i * formatD.BytesPerPixel(), formatD, Ops::WithAlphaOf(result, a),
                               storeScale);
        }
    }
};

struct LineStoreArgs
{
    const std::uint8_t* source;
    std::uint8_t* destination;
    const TvkPixelFormat& sourceFormat;
    const TvkPixelFormat& destinationFormat;
    std::int64_t count;
    std::uint32_t* randomState;
};

// The offset of one dithered pixel, in [-0.5, 0.5]: the state less 2^30 as a signed value,
// rounded once to float, times 2^-31.
inline float DitherOffset(std::uint32_t state)
{
    return static_cast<float>(static_cast<std::int32_t>(state - 0x40000000u)) * 0x1p-31f;
}

template <class Ops>
struct LineStoreFamily
{
    using Member = void (*)(const LineStoreArgs&);

    // Scales from the source's full scale to the destination's; into a narrower integer type
    // the colours get one offset per pixel before the saturating store, alpha none.
    template <TvkPixelKind To, TvkPixelKind From>
    static void Run(const LineStoreArgs& args)
    {
        if (args.count <= 0)
            return;
        const TvkPixelFormat from = CheckedMemberFormat<From>(args.sourceFormat);
        const TvkPixelFormat to = CheckedMemberFormat<To>(args.destinationFormat);
        const float fullFrom = FullScaleOf(from.DataType());
        const float k = static_cast<float>(double{FullScaleOf(to.DataType())} / double{fullFrom});
        const bool dither = LineStoreDithers(from, to);
        const SampleRule rule{1.0f, fullFrom};
        std::uint32_t state = dither ? *args.randomState : 0;
        for (std::int64_t i = 0; i < args.count; ++i)
        {
            auto pixel = Ops::Scale(Ops::Read(args.source + i * from.BytesPerPixel(), from, rule), k);
            if (dither)
            {
                state = NextDitherState(state);
                pixel = Ops::WithAlphaOf(Ops::Add(pixel, Ops::Splat(DitherOffset(state))), pixel);
            }
            Ops::StoreFinished(args.destination + i * to.BytesPerPixel(), to, pixel, 1.0f);
        }
        if (dither)
            *args.randomState = state;
    }
};

// The ring of a vertical step in its scratch: slots of count working pixels from the first
// 16-byte boundary. The reset call sizes it; a later call that needs more is refused rather
// than writing past the buffer.
inline float* RingOf(TvkByteBuffer& scratch, bool reset, std::int64_t count, int slots)
{
    const std::int64_t bytes = std::max<std::int64_t>(count, 0) * 16 * slots + 16;
    if (reset)
    {
        workingpixel::ReserveScratch(scratch, bytes);
        std::memset(scratch.Data(), 0, static_cast<std::size_t>(bytes));
    }
    TVK_ASSERT(bytes <= scratch.Count());
    const auto address = reinterpret_cast<std::uintptr_t>(scratch.Data());
    return reinterpret_cast<float*>(scratch.Data() + (-address & 15u));
}

// Converts a row into premultiplied working pixels times factor (zeros for a missing row),
// and finishes weighted sums of working pixels into rows; both per pixel kind.
template <class Ops>
struct VerticalRows
{
    template <TvkPixelKind Kind>
    static void Convert(const std::uint8_t* row, const TvkPixelFormat& anyFormat, bool convert, std::int64_t count,
                        float factor, float* slot)
    {
        const TvkPixelFormat format = CheckedMemberFormat<Kind>(anyFormat);
        const SampleRule rule = LoadRuleOf(format, convert);
        for (std::int64_t i = 0; i < count; ++i)
        {
            const auto pixel = row ? Ops::Premultiply(Ops::Read(row + i * format.BytesPerPixel(), format, rule))
                                   : Ops::Zero();
            Ops::Store(slot + 4 * i, Ops::Scale(pixel, factor));
        }
    }

    template <TvkPixelKind Kind, class Sum>
    static void Finish(std::uint8_t* row, const TvkPixelFormat& anyFormat, bool convert, std::int64_t count,
                       float reciprocalWeight, const Sum& sum)
    {
        const TvkPixelFormat format = CheckedMemberFormat<Kind>(anyFormat);
        const float storeScale = StoreScaleOf(format.DataType(), convert);
        for (std::int64_t i = 0; i < count; ++i)
        {
            Ops::StoreFinished(row + i * format.BytesPerPixel(), format,
                               Ops::ScaleAlpha(Ops::Unpremultiply(sum(4 * i)), reciprocalWeight), storeScale);
        }
    }
};

// Calls visit with the kind as a compile-time constant.
template <class Visit>
void WithKind(TvkPixelKind kind, const Visit& visit)
{
    switch (kind)
    {
    case TvkPixelKind::RGB8:
        return visit(std::integral_constant<TvkPixelKind, TvkPixelKind::RGB8>{});
    case TvkPixelKind::RGBA8:
        return visit(std::integral_constant<TvkPixelKind, TvkPixelKind::RGBA8>{});
    case TvkPixelKind::RGB16:
        return visit(std::integral_constant<TvkPixelKind, TvkPixelKind::RGB16>{});
    case TvkPixelKind::RGBA16:
        return visit(std::integral_constant<TvkPixelKind, TvkPixelKind::RGBA16>{});
    case TvkPixelKind::RGB32F:
        return visit(std::integral_constant<TvkPixelKind, TvkPixelKind::RGB32F>{});
    case TvkPixelKind::RGBA32F:
        return visit(std::integral_constant<TvkPixelKind, TvkPixelKind::RGBA32F>{});
    case TvkPixelKind::Mono32F:
        return visit(std::integral_constant<TvkPixelKind, TvkPixelKind::Mono32F>{});
    default:
        return visit(std::integral_constant<TvkPixelKind, TvkPixelKind::Any>{});
    }
}

template <class Ops>
void ConvertIntoSlot(const void* row, const TvkPixelFormat& format, bool convert, std::int64_t count, float factor,
                     float* slot)
{
    WithKind(KindOf(format), [&](auto kind) {
        VerticalRows<Ops>::template Convert<kind.value>(static_cast<const std::uint8_t*>(row), format, convert, count,
                                                        factor, slot);
    });
}

template <class Ops, class Sum>
void FinishRow(void* row, const TvkPixelFormat& format, bool convert, std::int64_t count, float reciprocalWeight,
               const Sum& sum)
{
    WithKind(KindOf(format), [&](auto kind) {
        VerticalRows<Ops>::template Finish<kind.value>(static_cast<std::uint8_t*>(row), format, convert, count,
                                                       reciprocalWeight, sum);
    });
}

template <class Ops>
void VerticalReduceWith(bool reset, std::int32_t* ringIndex, std::int32_t* oddIndex, const void* oddRow,
                        const void* evenRow, void* out, const TvkPixelFormat& srcFormat,
                        const TvkPixelFormat& outFormat, std::int64_t count, TvkByteBuffer& scratch)
{
    TVK_ASSERT(srcFormat.IsValid() && outFormat.IsValid());
    float* ring = RingOf(scratch, reset, count, 5);
    if (reset)
        *ringIndex = *oddIndex = 0;
    const auto slot = [&](int index) { return ring + 4 * count * index; };
    const int ringAt = *ringIndex, oddAt = *oddIndex;
    float* e0 = slot(ringAt);
    const float* e1 = slot((ringAt + 2) % 3);
    const float* e2 = slot((ringAt + 1) % 3);
    float* oddNow = slot(3 + oddAt);
    const float* oddBefore = slot(4 - oddAt);
    const bool convert = srcFormat.DataType() != outFormat.DataType();
    ConvertIntoSlot<Ops>(oddRow, srcFormat, convert, count, 4.0f, oddNow);
    ConvertIntoSlot<Ops>(evenRow, srcFormat, convert, count, 1.0f, e0);
    FinishRow<Ops>(out, outFormat, convert, count, 0.0625f, [&](std::int64_t at) {
        const auto centre = Ops::Scale(Ops::Load(e1 + at), 6.0f);
        return Ops::Add(Ops::Add(Ops::Add(Ops::Add(centre, Ops::Load(e0 + at)), Ops::Load(e2 + at)),
                                 Ops::Load(oddNow + at)),
                        Ops::Load(oddBefore + at));
    });
    *ringIndex = (ringAt + 1) % 3;
    *oddIndex = 1 - oddAt;
}

template <class Ops>
void VerticalExpandWith(bool reset, std::int32_t* ringIndex, const void* src, void* outEven, void* outOdd,
                        const TvkPixelFormat& srcFormat, const TvkPixelFormat& outFormat, std::int64_t count,
                        TvkByteBuffer& scratch)
{
    TVK_ASSERT(srcFormat.IsValid() && outFormat.IsValid());
    float* ring = RingOf(scratch, reset, count, 3);
    if (reset)
        *ringIndex = 0;
    const auto slot = [&](int index) { return ring + 4 * count * index; };
    const int ringAt = *ringIndex;
    float* e0 = slot(ringAt);
    const float* e1 = slot((ringAt + 2) % 3);
    const float* e2 = slot((ringAt + 1) % 3);
    const bool convert = srcFormat.DataType() != outFormat.DataType();
    ConvertIntoSlot<Ops>(src, srcFormat, convert, count, 1.0f, e0);
    if (outEven)
        FinishRow<Ops>(outEven, outFormat, convert, count, 0.125f, [&](std::int64_t at) {
            return Ops::Add(Ops::Add(Ops::Scale(Ops::Load(e1 + at), 6.0f), Ops::Load(e0 + at)), Ops::Load(e2 + at));
        });
    if (outOdd)
        FinishRow<Ops>(outOdd, outFormat, convert, count, 0.5f,
                       [&](std::int64_t at) { return Ops::Add(Ops::Load(e0 + at), Ops::Load(e1 + at)); });
    *ringIndex = (ringAt + 1) % 3;
}

// One route's tables and entries.
template <class Ops>
struct PyramidRoute
{
    static constexpr auto kReduce = PairTableOf<ReduceFamily<Ops>>();
    static constexpr auto kExpand = PairTableOf<ExpandFamily<Ops>>();
    static constexpr auto kLaplacian = PairTableOf<LaplacianFamily<Ops>>();
    static constexpr auto kLineStore = PairTableOf<LineStoreFamily<Ops>>();

    static void Reduce(const RowArgs& args)
    {
        PairMember(kReduce, args.sourceFormat, args.destinationFormat)(args);
    }
    static void Expand(const RowArgs& args)
    {
        PairMember(kExpand, args.sourceFormat, args.destinationFormat)(args);
    }
    static void Laplacian(const LaplacianArgs& args) { PairMember(kLaplacian, args.formatA, args.formatB)(args); }
    static void LineStore(const LineStoreArgs& args)
    {
        PairMember(kLineStore, args.destinationFormat, args.sourceFormat)(args);
    }
};
}
