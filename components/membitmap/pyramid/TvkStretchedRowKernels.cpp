// The plain route of the stretched row kernels: each working pixel as four floats.
#include "TvkStretchedRowImpl.h"
#include "TvkWorkingPixelPlain.h"

#include "TvkTranslation.h"

namespace
{
using namespace stretchedrow;

// Adds to the shared pixel operations the one thing FilterStretchedWith also asks of its Ops: a
// load table to index by KindOf(sourceFormat). The table's entries are instantiated with this very
// struct, so LoadMembers is only declared here and defined once kPlainLoads exists.
struct PlainPixelOps : workingpixel::PlainPixelOps
{
    static const TvkRowLoadTable& LoadMembers();
};

// Entry k is the loader for the kind whose value is k, so a kind cast to int is a valid index.
constexpr TvkRowLoadTable kPlainLoads = RowLoadTableOf<PlainPixelOps>();

const TvkRowLoadTable& PlainPixelOps::LoadMembers()
{
    return kPlainLoads;
}

template <TvkPixelKind Kind>
constexpr TvkRowLoadMember kPlainLoad = kPlainLoads[static_cast<int>(Kind)];

}

// External linkage comes from the extern declarations in the header; without them a
// namespace-scope const would be local to this file.
const TvkRowLoadMember LoadPremultipliedRowRGB8 = kPlainLoad<TvkPixelKind::RGB8>;
const TvkRowLoadMember LoadPremultipliedRowRGBA8 = kPlainLoad<TvkPixelKind::RGBA8>;
const TvkRowLoadMember LoadPremultipliedRowRGB16 = kPlainLoad<TvkPixelKind::RGB16>;
const TvkRowLoadMember LoadPremultipliedRowRGBA16 = kPlainLoad<TvkPixelKind::RGBA16>;
const TvkRowLoadMember LoadPremultipliedRowRGB32F = kPlainLoad<TvkPixelKind::RGB32F>;
const TvkRowLoadMember LoadPremultipliedRowRGBA32F = kPlainLoad<TvkPixelKind::RGBA32F>;
const TvkRowLoadMember LoadPremultipliedRowMono32F = kPlainLoad<TvkPixelKind::Mono32F>;
const TvkRowLoadMember LoadPremultipliedRowAny = kPlainLoad<TvkPixelKind::Any>;

const TvkRowLoadTable& PlainRowLoadMembers()
{
    return kPlainLoads;
}

void BoxSumRow(const float* source, float* destination, int w, int a, int c0, int n, int S, const float* initial)
{
    // The source and destination must not overlap, since pixels leaving the window are read again
    // after outputs are written. With w = 4 and c0 = 0, output 0 sums positions -2 to 1.
    BoxSumWith<PlainPixelOps>(source, destination, w, a, c0, n, S, PlainPixelOps::Load(initial));
}

void UpsampleRow(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                 const TvkPixelFormat& destinationFormat, int n, bool wrap)
{
    UpsampleWith<PlainPixelOps>(source, destination, sourceFormat, destinationFormat, n, wrap);
}

void HorizontalFilterStretched(const void* source, void* destination, std::int32_t sourceChannels,
                               TvkPixelDataType sourceDataType, std::int32_t destinationChannels,
                               TvkPixelDataType destinationDataType, float factor, int passes, int sourceWidth,
                               int centre, int outputCount, int wrapWidth, TvkByteBuffer& scratch)
{
    // Each pass takes its odd width from what is left of factor * passes: factor 5.5 over three
    // passes gives widths 5, 5 and 7, and the sums are divided by 175.
    FilterStretchedWith<PlainPixelOps>(source, destination, sourceChannels, sourceDataType, destinationChannels,
                                       destinationDataType, factor, passes, sourceWidth, centre, outputCount,
                                       wrapWidth, scratch);
}

namespace workingpixel
{
void ReserveScratch(TvkByteBuffer& buffer, std::int64_t size)
{
    // Compared before the cast, which would otherwise narrow the size. The filter asks for 32
    // bytes per pixel plus 16, so a row of 67108864 pixels throws.
    if (size > INT32_MAX)
        throw TvkException(TranslateText(wxString::FromUTF8("内存溢出")));
    TvkArrayBuffer::Reserve(buffer, static_cast<std::int32_t>(size));
}
}
