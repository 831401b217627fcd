// The single-step pyramid level operations: reduce with an optional band, expand with an
// optional band, and the row-wise band difference and sum of two bitmaps.
#include "TvkGaussianPyramid.h"

#include "RowBlur.h"
#include "TvkBitmapSize.h"
#include "TvkMemBitmapImpl.h"
#include "TvkPyramidLevelSupport.h"
#include "TvkRowBands.h"
#include "TvkPyramidRowKernels.h"
#include "TvkSlabRows.h"
#include "TvkStretchedRowKernels.h"

#include <algorithm>
#include <vector>

using namespace pyramidlevel;

namespace
{
// The dithering of every expand and band sum starts from the same state: a panorama must not
// change with the clock or with which worker reached an operation first.
constexpr std::uint32_t kDitherStart = 12345;

// Horizontal filtering of one row of a level: stretched with a stretch mode, fixed otherwise.
struct HorizontalFilter
{
    const TvkPyramidProjectionParams& params;
    TvkByteBuffer scratch1;
    TvkByteBuffer scratch2;

    bool Stretched() const { return params.horzstretchmode != vkhsNone; }

    void Reduce(const void* row, void* line, const TvkPixelFormat& sourceFormat, const TvkPixelFormat& lineFormat,
                int sx, int sw, int dx, int dw, int r)
    {
        if (Stretched())
            ReduceRowStretched(row, line, sourceFormat, &lineFormat, sx, sw, dx, dw, params.full360width,
                               RowStretch(r, params), scratch1, scratch2);
        else
            ReduceRow(row, line, sourceFormat, lineFormat, sx, sw, dx, dw, params.full360width);
    }

    // From the coarse level (full turn coarseWidth) into row r of the finer one.
    void Expand(const void* line, void* row, const TvkPixelFormat& lineFormat, const TvkPixelFormat& rowFormat,
                int cx, int cw, int fx, int fw, int coarseWidth, int r)
    {
        if (Stretched())
            ExpandRowStretched(line, row, lineFormat, &rowFormat, cx, cw, fx, fw, coarseWidth, RowStretch(r, params),
                               scratch1, scratch2);
        else
            ExpandRow(line, row, lineFormat, rowFormat, cx, cw, fx, fw, coarseWidth);
    }
};

// The steps of a row pass go in bands of this many; an expand's band first runs the steps
// before it that fill its vertical ring (weights over three coarse rows).
constexpr int kBandSteps = 16;
constexpr int kRingSteps = 2;

// The line store's generator as the rows above row first of a pass storing width pixels a row
// left it.
std::uint32_t DitherStateAtRow(const TvkPixelFormat& from, const TvkPixelFormat& to, int first, int width)
{
    if (!LineStoreDithers(from, to))
        return kDitherStart;
    return SkipDitherStates(kDitherStart, static_cast<std::uint64_t>(first) * static_cast<std::uint64_t>(width));
}

// The geometry of one reduce pass. Step n of the pass filters source rows 2 (dy + n) - 3 and
// 2 (dy + n) - 2 and writes reduced row dy + n - 2; its vertical sum reaches the rows of the two
// steps before it.
struct ReducePass
{
    const TvkPixelFormat& sourceFormat;
    const TvkPixelFormat& workFormat;
    const TvkPixelFormat& destinationFormat;
    const TvkPyramidProjectionParams& params;
    int sx, sy, sw, sh;
    int dx, dy, dw, dh;

    // The source row that row j (0 or 1) of step n reads, or -1 when it is absent.
    int SourceRow(int n, int j, bool& mirrored) const
    {
        return ResolveMirroredRow(2 * (dy + n - 2) + 1 + j - sy, sh, params, mirrored);
    }
    // The steps until the first band row of a step lies below the source.
    int StepCount() const
    {
        const std::int64_t rows = std::int64_t{sh} + sy + 6 - 2 * std::int64_t{dy};
        return rows <= 0 ? 0 : static_cast<int>((rows + 1) / 2);
    }
    // The percentage of the pass done when step n begins.
    double StepProgress(int n) const
    {
        const int firstBandRow = 2 * dy - 6;
        const int firstRow = 2 * (dy + n - 2) - 2;
        return std::min(100.0, 100.0 * (firstRow - firstBandRow + 1) / (std::int64_t{sy} + sh - firstBandRow));
    }
};

// What one thread of a reduce pass works with: the filtered rows of a step, the ring of its
// vertical sum and the row that takes results outside the destination.
struct ReduceWorker
{
    explicit ReduceWorker(const ReducePass& pass)
        : lines{WorkLine(pass.dw, pass.workFormat), WorkLine(pass.dw, pass.workFormat)},
          mirrorLine(pass.dw, pass.workFormat), scratchRow(pass.dw, pass.destinationFormat), filter{pass.params, {}, {}}
    {
    }

    // Filters the source rows of step n (rowOf(row) giving source row row) into lines and adds
    // them to the vertical sum, which writes into out, or into the scratch row when out is null.
    template <typename RowOf>
    void Step(const ReducePass& pass, int n, bool reset, const RowOf& rowOf, std::uint8_t* out)
    {
        const std::uint8_t* reduced[2] = {nullptr, nullptr};
        for (int j = 0; j < 2; ++j)
        {
            bool mirrored = false;
            const int row = pass.SourceRow(n, j, mirrored);
            if (row < 0)
                continue;
            std::uint8_t* target = mirrored ? mirrorLine.Data() : lines[j].Data();
            filter.Reduce(rowOf(row), target, pass.sourceFormat, pass.workFormat, pass.sx, pass.sw, pass.dx, pass.dw,
                          2 * (pass.dy + n - 2) + 1 + j - pass.sy);
            if (mirrored)
                MirrorLine(mirrorLine.Data(), lines[j].Data(), pass.workFormat, pass.dw);
            reduced[j] = lines[j].Data();
        }
        VerticalReduceStep(reset, &reduceIndex, &oddIndex, reduced[0], reduced[1], out ? out : scratchRow.Data(),
                           pass.workFormat, pass.destinationFormat, pass.dw, reduceRing);
    }

    WorkLine lines[2];
    WorkLine mirrorLine;
    WorkLine scratchRow;
    HorizontalFilter filter;
    TvkByteBuffer reduceRing;
    std::int32_t reduceIndex = 0;
    std::int32_t oddIndex = 0;
};

// The reduce in one walk down the rows, one row mapped at a time, with the band (source minus
// the expanded result) when given.
void ReduceRowByRow(const ReducePass& pass, TvkMemBitmap& source, TvkMemBitmap& destination, TvkMemBitmap* band,
                    const TvkPixelFormat& bandFormat, TvkMultiLevelProgress* progress)
{
    TvkMemBitmap bandHandle = band ? *band : TvkMemBitmap();
    TvkBitmapAccess bandWriting(bandHandle, TvkBitmapAccess::Write);
    ReduceWorker worker(pass);
    TvkByteBuffer expandRing;
    std::int32_t expandIndex = 0;
    const int coarseWidth = static_cast<int>((std::int64_t{pass.params.full360width} + 1) / 2);
    const auto rowOf = [&](int row) {
        source.KeepLineMapped(row);
        return source.GetLine(row);
    };
    for (int n = 0; n < pass.StepCount(); ++n)
    {
        StepTo(progress, pass.StepProgress(n));
        const int k = pass.dy + n - 2;
        std::uint8_t* out = worker.scratchRow.Data();
        if (k >= pass.dy && k < std::int64_t{pass.dy} + pass.dh)
        {
            destination.KeepLineMapped(k - pass.dy);
            out = destination.GetLine(k - pass.dy);
        }
        worker.Step(pass, n, n == 0, rowOf, out);
        if (!band)
            continue;
        VerticalExpandStep(n == 0, &expandIndex, out, worker.lines[0].Data(), worker.lines[1].Data(),
                           pass.destinationFormat, pass.workFormat, pass.dw, expandRing);
        for (int j = 0; j < 2; ++j)
        {
            const int b = 2 * k - 2 + j - pass.sy;
            if (b < 0 || b >= pass.sh)
                continue;
            bandHandle.KeepLineMapped(b);
            std::uint8_t* bandRow = bandHandle.GetLine(b);
            worker.filter.Expand(worker.lines[j].Data(), bandRow, pass.workFormat, bandFormat, pass.dx, pass.dw,
                                 pass.sx, pass.sw, coarseWidth, b);
            source.KeepLineMapped(b);
            LaplacianLine(source.GetLine(b), bandRow, bandRow, pass.sourceFormat, bandFormat, bandFormat, pass.sw,
                          true);
        }
    }
    bandWriting.Close();
}

// The reduce without a band, its steps split into bands over up to threads workers; a band
// first runs the two steps before it again to fill its vertical sum, so every row comes out
// as in one walk. Untiled bitmaps only.
void ReduceInRowBands(const ReducePass& pass, TvkMemBitmap& source, TvkMemBitmap& destination,
                      TvkMultiLevelProgress* progress, int threads)
{
    // Steps past the last destination row write nothing.
    const int steps = std::min(pass.StepCount(), pass.dh + 2);
    SlabRows sourceRows(source, pass.sh);
    SlabRows destinationRows(destination, pass.dh);
    const auto prepare = [&](int first, int end) {
        StepTo(progress, pass.StepProgress(first));
        sourceRows.Release();
        destinationRows.Release();
        for (int n = std::max(first - kRingSteps, 0); n < end; ++n)
            for (int j = 0; j < 2; ++j)
            {
                bool mirrored = false;
                const int row = pass.SourceRow(n, j, mirrored);
                if (row >= 0)
                    sourceRows.Map(row);
            }
        destinationRows.MapRange(first - 2, end - 2);
    };
    const auto reduce = [&](int first, int end) {
        ReduceWorker worker(pass);
        const int start = std::max(first - kRingSteps, 0);
        for (int n = start; n < end; ++n)
        {
            const int row = n - 2;
            std::uint8_t* out = n >= first && row >= 0 && row < pass.dh ? destinationRows[row] : nullptr;
            worker.Step(pass, n, n == start, [&](int r) { return sourceRows[r]; }, out);
        }
    };
    const std::int64_t stepBytes = 2 * RowBytesOf(source) + RowBytesOf(destination);
    RunRowBands(steps, kBandSteps, stepBytes, threads, prepare, reduce);
}

// One expand step of a coarse level into the rows of a finer one. Each expanded row is stored
// as it is, or with a band added before it is stored, or stored in a line of its own and taken
// from the minuend's row into the destination: a band difference that never holds the expanded
// level as a bitmap, its rows the ones that storing the level and reading it back would give.
struct ExpandPass
{
    enum Kind
    {
        StoreOnly,
        AddBand,
        SubtractFromMinuend,
    };

    TvkMemBitmap& source;
    TvkMemBitmap& destination;
    Kind kind;
    // The band added, or the minuend; a null handle when the expand is stored as it is.
    TvkMemBitmap other;
    // Where the expanded rows are stored: the destination's format, or the line the minuend's
    // difference reads.
    TvkPixelFormat storeFormat;
    const TvkPyramidProjectionParams& params;

    void Run(TvkPyramidOrigin sourceOrigin, TvkPyramidOrigin destinationOrigin, TvkMultiLevelProgress* progress,
             int threads) const;
};

void ExpandPass::Run(TvkPyramidOrigin sourceOrigin, TvkPyramidOrigin destinationOrigin,
                     TvkMultiLevelProgress* progress, int threads) const
{
    const TvkPixelFormat sourceFormat = source.GetPixelFormat();
    const TvkPixelFormat workFormat(sourceFormat.NumChannels(), vkpf32BitFloat);
    const TvkPixelFormat destinationFormat = destination.GetPixelFormat();
    const bool hasOther = kind != StoreOnly;
    const TvkPixelFormat otherFormat = hasOther ? other.GetPixelFormat() : workFormat;
    const int sx = sourceOrigin.x, sy = sourceOrigin.y;
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dx = destinationOrigin.x, dy = destinationOrigin.y;
    const int width = destination.GetWidth(), height = destination.GetHeight();
    const int coarseWidth = static_cast<int>((std::int64_t{params.full360width} + 1) / 2);
    // Between equal float formats the line store multiplies by 1 and stores: it copies every
    // value that arithmetic made, so a float level takes the expanded floats straight into its
    // rows. A float band's alpha passes the band sum untouched, and the store would quiet a
    // signalling NaN in it, so a sum with a float band still goes through the store.
    const bool storedAsExpanded =
        storeFormat == workFormat && (kind != AddBand || otherFormat.DataType() != vkpf32BitFloat);

    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);
    TvkMemBitmap otherHandle = other;
    TvkBitmapAccess otherReading(otherHandle, TvkBitmapAccess::Read);
    TvkProgressLevelScope level(progress, 0);

    // Step n reads coarse row firstCoarse + n and writes fine rows firstFine + 2n and the next.
    const int firstCoarse = static_cast<int>(std::floor((dy - 2) / 2.0));
    const int firstFine = 2 * firstCoarse - 2;
    const int steps = static_cast<int>((std::int64_t{dy} + height - firstFine + 1) / 2);
    SlabRows coarseRows(source, sh);
    std::vector<std::uint8_t*> coarseOfStep(static_cast<std::size_t>(std::max(steps, 0)));
    std::vector<char> mirroredStep(coarseOfStep.size());
    SlabRows fineRows(destination, height);
    SlabRows otherRows(otherHandle, hasOther ? height : 0);
    const auto prepare = [&](int first, int end) {
        StepTo(progress, 100.0 * first / steps);
        coarseRows.Release();
        fineRows.Release();
        for (int n = std::max(first - kRingSteps, 0); n < end; ++n)
        {
            bool mirrored = false;
            const int row = ResolveMirroredRow(firstCoarse + n - sy, sh, params, mirrored);
            if (row >= 0)
                coarseRows.Map(row);
            coarseOfStep[static_cast<std::size_t>(n)] = row >= 0 ? coarseRows[row] : nullptr;
            mirroredStep[static_cast<std::size_t>(n)] = mirrored;
        }
        fineRows.MapRange(firstFine + 2 * first - dy, firstFine + 2 * end - dy);
        if (hasOther)
        {
            otherRows.Release();
            otherRows.MapRange(firstFine + 2 * first - dy, firstFine + 2 * end - dy);
        }
    };
    const auto expand = [&](int first, int end) {
        WorkLine lines[2] = {WorkLine(sw, workFormat), WorkLine(sw, workFormat)};
        WorkLine reversed(sw, sourceFormat);
        WorkLine fineLine(storedAsExpanded ? 0 : width, workFormat);
        WorkLine otherLine(hasOther ? width : 0, otherFormat);
        WorkLine storedLine(kind == SubtractFromMinuend ? width : 0, storeFormat);
        HorizontalFilter filter{params, {}, {}};
        TvkByteBuffer expandRing;
        std::int32_t expandIndex = 0;
        std::uint32_t ditherState =
            DitherStateAtRow(workFormat, storeFormat, std::clamp(firstFine + 2 * first - dy, 0, height), width);
        const int start = std::max(first - kRingSteps, 0);
        for (int n = start; n < end; ++n)
        {
            const std::uint8_t* coarse = coarseOfStep[static_cast<std::size_t>(n)];
            if (coarse && mirroredStep[static_cast<std::size_t>(n)])
            {
                MirrorLine(coarse, reversed.Data(), sourceFormat, sw);
                coarse = reversed.Data();
            }
            // The steps before the band only fill the ring.
            const bool writes = n >= first;
            VerticalExpandStep(n == start, &expandIndex, coarse, writes ? lines[0].Data() : nullptr,
                               writes ? lines[1].Data() : nullptr, sourceFormat, workFormat, sw, expandRing);
            for (int j = 0; writes && j < 2; ++j)
            {
                const int g = firstFine + 2 * n + j - dy;
                if (g < 0 || g >= height)
                    continue;
                std::uint8_t* stored = kind == SubtractFromMinuend ? storedLine.Data() : fineRows[g];
                std::uint8_t* expanded = storedAsExpanded ? stored : fineLine.Data();
                filter.Expand(lines[j].Data(), expanded, workFormat, workFormat, sx, sw, dx, width, coarseWidth, g);
                if (kind == AddBand)
                    LaplacianLine(otherRows.Read(g, otherLine), expanded, expanded, otherFormat, workFormat,
                                  workFormat, width, false);
                if (!storedAsExpanded)
                    ConvertFloatLine(expanded, stored, workFormat, storeFormat, width, &ditherState);
                if (kind == SubtractFromMinuend)
                    LaplacianLine(otherRows.Read(g, otherLine), stored, fineRows[g], otherFormat, storeFormat,
                                  destinationFormat, width, true);
            }
        }
    };
    const std::int64_t stepBytes = 2 * RowBytesOf(destination) + 2 * RowBytesOf(otherHandle) + RowBytesOf(source);
    RunRowBands(steps, kBandSteps, stepBytes, threads, prepare, expand);
    otherReading.Close();
    writing.Close();
    reading.Close();
}
}

void ReducePyramidRect(int& x, int& y, int& width, int& height, const TvkPyramidProjectionParams& params)
{
    int firstColumn = 0, columnCount = 0, firstRow = 0, rowCount = 0;
    GetReducedColumnRange(x, width, height, firstColumn, columnCount, params);
    GetReducedRowRange(y, height, firstRow, rowCount, params);
    x = firstColumn;
    width = columnCount;
    y = firstRow;
    height = rowCount;
}

void TvkGaussianPyramid::ReduceBitmap(TvkMemBitmap& source, TvkMemBitmap& destination, TvkMemBitmap* band,
                                      bool keepFormat, TvkMultiLevelProgress* progress, TvkPyramidOrigin sourceOrigin,
                                      TvkPyramidOrigin& destinationOrigin, const TvkPyramidProjectionParams& params,
                                      int threads)
{
    const TvkPixelFormat sourceFormat = source.GetPixelFormat();
    const int channels = CheckedChannels(sourceFormat);
    const TvkPixelFormat destinationFormat = keepFormat ? destination.GetPixelFormat() : sourceFormat;
    const TvkPixelFormat workFormat(CheckedChannels(destinationFormat), vkpf32BitFloat);
    const TvkPixelFormat bandFormat(channels, band && keepFormat ? band->GetPixelFormat().DataType()
                                                                 : sourceFormat.DataType());
    RequireSeparate(destination, source, "destination != source");
    if (band)
    {
        RequireSeparate(*band, source, "band != source");
        RequireSeparate(*band, destination, "band != destination");
    }
    const int sx = sourceOrigin.x, sy = sourceOrigin.y;
    const int sw = source.GetWidth(), sh = source.GetHeight();
    // Rows of no pixels map to no memory: every pass over them would read through null rows.
    RequirePixels(sw, sh);
    int dx = sx, dy = sy, dw = sw, dh = sh;
    ReducePyramidRect(dx, dy, dw, dh, params);
    destinationOrigin = {dx, dy};
    const ReducePass pass{sourceFormat, workFormat, destinationFormat, params, sx, sy, sw, sh, dx, dy, dw, dh};

    destination.SetSizeAndFormat(dw, dh, destinationFormat, false);
    if (band)
        band->SetSizeAndFormat(sw, sh, bandFormat, false);
    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);
    TvkProgressLevelScope level(progress, 0);
    if (band || threads <= 1 || source.IsTiled() || destination.IsTiled())
        ReduceRowByRow(pass, source, destination, band, bandFormat, progress);
    else
        ReduceInRowBands(pass, source, destination, progress, threads);
    writing.Close();
    reading.Close();
}

void TvkGaussianPyramid::ExpandBitmap(TvkMemBitmap& source, TvkMemBitmap& destination, const TvkMemBitmap* band,
                                      bool keepFormat, TvkPyramidOrigin sourceOrigin,
                                      TvkPyramidOrigin destinationOrigin, int width, int height,
                                      const TvkPyramidProjectionParams& params, TvkMultiLevelProgress* progress,
                                      int threads)
{
    RequirePixels(width, height);
    const int channels = CheckedChannels(source.GetPixelFormat());
    if (band)
    {
        if (band->GetWidth() != width || band->GetHeight() != height)
            ThrowTranslated("ExpandBitmap: 错误的拉普拉斯尺寸");
        if (band->GetPixelFormat().NumChannels() != channels)
            ThrowTranslated("ExpandBitmap: 错误的拉普拉期数字通道");
        RequireSeparate(destination, *band, "destination != band");
    }
    RequireSeparate(destination, source, "destination != source");
    const TvkPixelFormat destinationFormat(channels, keepFormat ? destination.GetPixelFormat().DataType()
                                                                : source.GetPixelFormat().DataType());
    destination.SetSizeAndFormat(width, height, destinationFormat, false);
    const ExpandPass pass{source, destination, band ? ExpandPass::AddBand : ExpandPass::StoreOnly,
                          band ? *band : TvkMemBitmap(), destinationFormat, params};
    pass.Run(sourceOrigin, destinationOrigin, progress, threads);
}

void TvkGaussianPyramid::SubtractExpandedBitmap(TvkMemBitmap& source, TvkMemBitmap& minuend, TvkMemBitmap& destination,
                                                TvkPyramidOrigin sourceOrigin, TvkPyramidOrigin destinationOrigin,
                                                const TvkPyramidProjectionParams& params,
                                                TvkMultiLevelProgress* progress, int threads)
{
    RequirePixels(minuend.GetWidth(), minuend.GetHeight());
    const int channels = CheckedChannels(source.GetPixelFormat());
    RequireSeparate(destination, source, "destination != source");
    RequireSeparate(destination, minuend, "destination != minuend");
    destination.SetSize(minuend.GetWidth(), minuend.GetHeight());
    // The format the expand would have been stored in before the difference read it back.
    const TvkPixelFormat expandedFormat(channels, minuend.GetPixelFormat().DataType());
    const ExpandPass pass{source, destination, ExpandPass::SubtractFromMinuend, minuend, expandedFormat, params};
    pass.Run(sourceOrigin, destinationOrigin, progress, threads);
}

void TvkGaussianPyramid::AddOrSubtractBitmap(TvkMemBitmap& source1, TvkMemBitmap& source2, TvkMemBitmap& destination,
                                             bool subtract, bool dither, TvkMultiLevelProgress* progress,
                                             int threads)
{
    const int width = source1.GetWidth();
    const int height = source1.GetHeight();
    if (source2.GetWidth() != width)
        ThrowAssertionFailure("source2bmp->GetWidth() == width", __FILE__, __LINE__);
    if (source2.GetHeight() != height)
        ThrowAssertionFailure("source2bmp->GetHeight() == height", __FILE__, __LINE__);
    RequireSeparate(destination, source1, "destination != source1");
    RequireSeparate(destination, source2, "destination != source2");
    destination.SetSize(width, height);
    const TvkPixelFormat format1 = source1.GetPixelFormat();
    const TvkPixelFormat format2 = source2.GetPixelFormat();
    const TvkPixelFormat destinationFormat = destination.GetPixelFormat();
    const bool throughFloat = dither && destinationFormat.DataType() != vkpf32BitFloat;
    const TvkPixelFormat outputFormat = throughFloat ? TvkPixelFormat(destinationFormat.NumChannels(), vkpf32BitFloat)
                                                     : destinationFormat;
    TvkBitmapAccess reading1(source1, TvkBitmapAccess::Read);
    TvkBitmapAccess reading2(source2, TvkBitmapAccess::Read);
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);
    TvkProgressLevelScope level(progress, height);
    SlabRows rows1(source1, height);
    SlabRows rows2(source2, height);
    SlabRows outRows(destination, height);
    const auto prepare = [&](int first, int end) {
        level.StepToItem(first);
        for (SlabRows* rows : {&rows1, &rows2, &outRows})
        {
            rows->Release();
            rows->MapRange(first, end);
        }
    };
    const auto combine = [&](int first, int end) {
        WorkLine floatLine(throughFloat ? width : 0, outputFormat);
        WorkLine line1(width, format1);
        WorkLine line2(width, format2);
        std::uint32_t ditherState = DitherStateAtRow(outputFormat, destinationFormat, first, width);
        for (int i = first; i < end; ++i)
        {
            std::uint8_t* out = outRows[i];
            LaplacianLine(rows1.Read(i, line1), rows2.Read(i, line2), throughFloat ? floatLine.Data() : out, format1,
                          format2, outputFormat, width, subtract);
            if (throughFloat)
                ConvertFloatLine(floatLine.Data(), out, outputFormat, destinationFormat, width, &ditherState);
        }
    };
    const std::int64_t rowBytes = RowBytesOf(source1) + RowBytesOf(source2) + RowBytesOf(destination);
    RunRowBands(height, 2 * kBandSteps, rowBytes, threads, prepare, combine);
    writing.Close();
    reading2.Close();
    reading1.Close();
}
