// Separable blurs of whole bitmaps: vertical passes through column strips, horizontal passes
// row by row (optionally wrapped and stretched by latitude), the vertical running box and the
// unsharp mask.
#include "TvkMemBitmap.h"

#include "RowBlur.h"
#include "TvkBlurStripBudget.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkProgressLoan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace
{
// The budget in bytes for one strip buffer of a vertical pass. It is atomic because
// SetBlurStripBytes can run while another thread blurs. BlurColumns loads it once at its start, so
// a running pass keeps its strip size.
std::atomic<std::int64_t> g_StripBytes{50'000'000};

void StepTo(TvkMultiLevelProgress* progress, double percent)
{
    if (progress)
        progress->StepTo(percent);
}

// |1 / cos(latitude)| of row y, so that a horizontal blur covers the same angle in every row.
double StretchFactor(int mode, double span, int y, int width, int height)
{
    // The width covers span degrees, so one row is span / width degrees. With width 3600, height
    // 1800 and span 360, row 0 gives -900 * 2 / 3600 * pi = -pi / 2, the pole, and row 900 gives
    // 0, the equator.
    const double phi = static_cast<double>(y - height / 2) * 2 / width * (span * M_PI / 360);
    double latitude = phi;
    // Other modes take phi itself as the latitude. Mode 2 suits rows spaced evenly in the tangent
    // of the latitude, and mode 3 is the inverse of the Mercator projection.
    if (mode == 2)
        latitude = std::atan(phi);
    else if (mode == 3)
        latitude = 2 * std::atan(std::exp(phi)) - M_PI / 2;
    const double c = std::cos(latitude);
    // The factor grows without useful limit near the poles, and 1e10 stands in for a division by
    // zero. BlurRows cuts the resulting box to the image width, so the exact size of a huge factor
    // does not matter.
    return c == 0 ? 1e10 : std::abs(1 / c);
}

using TvkBlurBuffer = std::unique_ptr<std::uint8_t[]>;

// The trailing parentheses zero the memory, so the padding after the last pixel has a defined
// value.
TvkBlurBuffer NewBuffer(std::int64_t bytes)
{
    // Kernels may read a whole vector at the last pixel.
    return TvkBlurBuffer(new std::uint8_t[static_cast<std::size_t>(bytes) + 16]());
}
}

void SetBlurStripBytes(std::int64_t bytes)
{
    // Zero or a negative value restores the default of 50 million bytes.
    g_StripBytes = bytes > 0 ? bytes : 50'000'000;
}

// The vertical pass reads this bitmap and fills all targets, then each target is blurred
// horizontally in place. kernels[i] belongs to targets[i], and one target may share this bitmap's
// record.
void TvkMemBitmap::GaussianBlurMultiple(bool ownFormat, int horizontalWrap, int verticalWrap,
                                        const std::vector<TvkGaussKernel>& kernels,
                                        const std::vector<TvkMemBitmap*>& targets, bool keepAlpha, int stretchMode,
                                        double span)
{
    TvkProgressLevelScope level(m_Progress, 1);
    StepTo(m_Progress, 60);
    // Stretching by latitude concerns rows alone, so the vertical pass gets mode 0 and span 0. It
    // runs for all kernels in one call, which lets BlurColumns load each source strip once for all
    // of them.
    BlurPassMultiple(ownFormat, true, verticalWrap, kernels, targets, keepAlpha, 0, 0);
    StepTo(m_Progress, 100);
    TvkProgressLevelScope perKernel(m_Progress, static_cast<int>(kernels.size()));
    for (std::size_t i = 0; i < kernels.size(); ++i)
    {
        perKernel.StepToItem(static_cast<int>(i));
        // The horizontal pass runs as a method of the target and reports to the target's
        // m_Progress, so this bitmap's progress is lent to it for the length of the pass.
        TvkProgressLoan loan(*targets[i], m_Progress);
        targets[i]->BlurPass(ownFormat, false, horizontalWrap, kernels[i], targets[i], keepAlpha, stretchMode, span);
    }
}

void TvkMemBitmap::GaussianBlur(bool ownFormat, int horizontalWrap, int verticalWrap, const TvkGaussKernel& kernel,
                                TvkMemBitmap* target, bool keepAlpha, int stretchMode, double span)
{
    GaussianBlurMultiple(ownFormat, horizontalWrap, verticalWrap, {kernel}, {target}, keepAlpha, stretchMode, span);
}

void TvkMemBitmap::BlurPass(bool ownFormat, bool vertical, int wrap, const TvkGaussKernel& kernel,
                            TvkMemBitmap* target, bool keepAlpha, int stretchMode, double span)
{
    BlurPassMultiple(ownFormat, vertical, wrap, {kernel}, {target}, keepAlpha, stretchMode, span);
}

// Settles formats, sizes and access for one direction, then hands the pixels to BoxBlurVertFrom,
// BlurColumns or BlurRows. The latter two read through the source handle and write kernel k's
// result to target k.
void TvkMemBitmap::BlurPassMultiple(bool ownFormat, bool vertical, int wrap, std::vector<TvkGaussKernel> kernels,
                                    const std::vector<TvkMemBitmap*>& targets, bool keepAlpha, int stretchMode,
                                    double span)
{
    TVK_ASSERT(kernels.size() == targets.size());
    if (targets.empty())
        return;
    // Targets written at once must be different records; one of them may be this bitmap.
    TvkMemBitmap* inPlace = nullptr;
    // Sharing is tested on the record, not on the address of the object, so a second handle to
    // this bitmap's data also counts as in place. As the targets differ from each other, at most
    // one of them can match.
    for (std::size_t i = 0; i < targets.size(); ++i)
    {
        for (std::size_t j = 0; j < i; ++j)
            targets[i]->RequireOtherRecord(*targets[j]);
        if (m_Data.SharesWith(targets[i]->m_Data))
            inPlace = targets[i];
    }
    const TvkPixelFormat sourceFormat = GetPixelFormat();
    // With ownFormat the first target's format is applied to all targets, whatever formats the
    // others had.
    const TvkPixelFormat targetFormat = ownFormat ? targets[0]->GetPixelFormat() : sourceFormat;
    if (inPlace)
        TVK_ASSERT(targetFormat == sourceFormat); // resizing would drop the source
    const int width = GetWidth(), height = GetHeight();

    // A single whole-sized box without wrapping, stretching or format change can use running
    // column sums, whose cost does not grow with the box. In place is ruled out because
    // BoxBlurVertFrom reads a row again to subtract it, after that row's output has been written.
    if (vertical && kernels.size() == 1 && kernels[0].GetPasses() == 1 && kernels[0].GetFraction() == 0 &&
        wrap < 1 && stretchMode == 0 && targetFormat == sourceFormat && !inPlace)
    {
        TvkProgressLoan loan(*targets[0], m_Progress);
        targets[0]->BoxBlurVertFrom(*this, kernels[0].GetSize(), keepAlpha);
        return;
    }

    TvkProgressLevelScope level(m_Progress, 1);
    std::optional<TvkBitmapAccess> reading;
    if (!inPlace)
        reading.emplace(*this, TvkBitmapAccess::Read);
    std::vector<std::unique_ptr<TvkBitmapAccess>> writing;
    for (TvkMemBitmap* target : targets)
    {
        target->SetSizeAndFormat(width, height, targetFormat, false);
        writing.push_back(std::make_unique<TvkBitmapAccess>(*target, TvkBitmapAccess::Write));
    }
    // In place the source's rows are read through the target's handle, which holds the bracket.
    TvkMemBitmap& source = inPlace ? *inPlace : *this;
    // An empty bitmap stops here with its targets already resized. BlurColumns divides by the
    // height, so it must not be reached with zero rows.
    if (width > 0 && height > 0)
    {
        if (vertical)
            source.BlurColumns(targets, kernels, sourceFormat, targetFormat, wrap, keepAlpha, m_Progress);
        else
            source.BlurRows(targets, kernels, sourceFormat, targetFormat, wrap, keepAlpha, stretchMode, span,
                            inPlace != nullptr, m_Progress);
    }
    for (auto& access : writing)
        access->Close();
    if (reading)
        reading->Close();
}

// Convolves each row once per target, so a source row is mapped a single time for all kernels. The
// kernels may be stretched anew for every row.
void TvkMemBitmap::BlurRows(const std::vector<TvkMemBitmap*>& targets, std::vector<TvkGaussKernel>& kernels,
                            const TvkPixelFormat& sourceFormat, const TvkPixelFormat& targetFormat, int wrap,
                            bool keepAlpha, int stretchMode, double span, bool inPlace, TvkMultiLevelProgress* progress)
{
    const int width = GetWidth(), height = GetHeight();
    const std::int64_t lineBytes = std::int64_t{width} * targetFormat.BytesPerPixel();
    // ConvolveLine must not write over the row it reads, so in place its output goes to result
    // first and is then copied to the target. This detour is taken for each target of such a call,
    // also for those that do not share the source's record.
    TvkBlurBuffer scratch = NewBuffer(lineBytes), result = inPlace ? NewBuffer(lineBytes) : nullptr;
    TvkProgressLevelScope level(progress, height);
    for (int y = 0; y < height; ++y)
    {
        level.StepToItem(y);
        KeepLineMapped(y);
        const double factor = stretchMode != 0 ? StretchFactor(stretchMode, span, y, width, height) : 1.0;
        // In place the row is read whole before the result replaces it.
        std::vector<std::uint8_t> sourceRow;
        const std::uint8_t* row = GetLine(y);
        for (std::size_t k = 0; k < targets.size(); ++k)
        {
            TvkMemBitmap& target = *targets[k];
            // The row is copied once, before the first target is written, and row then points to
            // the copy. Without this, kernels after the in-place target would read pixels that are
            // already blurred.
            if (inPlace && sourceRow.empty())
            {
                sourceRow.assign(row, row + std::int64_t{width} * sourceFormat.BytesPerPixel() + 16);
                row = sourceRow.data();
            }
            target.KeepLineMapped(y);
            std::uint8_t* out = inPlace ? result.get() : target.GetLine(y);
            // A copy is stretched, so the next row starts again from the original box size and the
            // factors do not multiply up.
            TvkGaussKernel kernel = kernels[k];
            if (factor != 1.0 && kernel.GetPasses() != 0)
            {
                // The box is split into the nearest whole size and a signed remainder from -0.5 up
                // to 0.5. Size 5 with factor 1.25 gives 6.25, stored as 6 and 0.25; with factor
                // 1.5 it gives 7.5, stored as 8 and -0.5.
                const double stretched = std::min(factor * kernel.GetSize(), static_cast<double>(width));
                const double whole = std::floor(stretched + 0.5);
                kernel.SetBox(static_cast<int>(whole), kernel.GetPasses(), static_cast<float>(stretched - whole));
            }
            ConvolveLine(row, out, scratch.get(), sourceFormat, targetFormat, width, wrap, kernel, keepAlpha);
            if (inPlace)
                std::memcpy(target.GetLine(y), out, static_cast<std::size_t>(lineBytes));
        }
    }
}

// Turns columns into contiguous lines, so that ConvolveLine serves both directions and memory is
// read in order. A strip is loaded whole before any target row is written and strips do not
// overlap, so this also works in place without the row copy that BlurRows needs.
void TvkMemBitmap::BlurColumns(const std::vector<TvkMemBitmap*>& targets, std::vector<TvkGaussKernel>& kernels,
                               const TvkPixelFormat& sourceFormat, const TvkPixelFormat& targetFormat, int wrap,
                               bool keepAlpha, TvkMultiLevelProgress* progress)
{
    const int width = GetWidth(), height = GetHeight();
    const int sourceBytes = sourceFormat.BytesPerPixel(), targetBytes = targetFormat.BytesPerPixel();
    // The larger pixel size counts, so neither strip buffer exceeds the budget unless a single
    // column already does. At 4000 rows and 4 bytes, 50000000 / 4000 / 4 = 3125 columns. A width
    // of 10000 then takes 9999 / 3125 + 1 = 4 strips, the last one 625 columns wide.
    const std::int64_t columns =
        std::max<std::int64_t>(1, g_StripBytes.load() / height / std::max(sourceBytes, targetBytes));
    const std::int64_t perStrip = std::min<std::int64_t>(columns, width);
    const int strips = static_cast<int>((width - 1) / perStrip + 1);
    TvkBlurBuffer sourceStrip = NewBuffer(perStrip * height * sourceBytes);
    TvkBlurBuffer targetStrip = NewBuffer(perStrip * height * targetBytes);
    TvkBlurBuffer scratch = NewBuffer(std::int64_t{height} * targetBytes);
    // One phase for each kernel and a closing one, which is stepped to when the strip is finished.
    const int phases = static_cast<int>(kernels.size()) + 1;
    TvkProgressLevelScope level(progress, strips);
    for (int s = 0; s < strips; ++s)
    {
        level.StepToItem(s);
        const int first = static_cast<int>(s * perStrip);
        const int count = static_cast<int>(std::min<std::int64_t>(perStrip, width - first));
        TvkProgressLevelScope phase(progress, phases);
        // Column j of the strip is one contiguous line: row r at index r.
        for (int y = 0; y < height; ++y)
        {
            // The outer loop runs over rows, so each image line is mapped once per strip rather
            // than once per column.
            KeepLineMapped(y);
            const std::uint8_t* row = GetLine(y) + std::int64_t{first} * sourceBytes;
            for (int j = 0; j < count; ++j)
                std::memcpy(sourceStrip.get() + (std::int64_t{j} * height + y) * sourceBytes, row + j * sourceBytes,
                            sourceBytes);
        }
        for (std::size_t k = 0; k < kernels.size(); ++k)
        {
            phase.StepToItem(static_cast<int>(k));
            // For the convolution a column is a line of height pixels, so wrap here joins the
            // bottom edge to the top. The source strip is left as loaded for the next kernel.
            for (int j = 0; j < count; ++j)
                ConvolveLine(sourceStrip.get() + std::int64_t{j} * height * sourceBytes,
                             targetStrip.get() + std::int64_t{j} * height * targetBytes, scratch.get(), sourceFormat,
                             targetFormat, height, wrap, kernels[k], keepAlpha);
            TvkMemBitmap& target = *targets[k];
            // Transposes the blurred strip back into the target's rows. targetStrip is free for
            // the next kernel afterwards.
            for (int y = 0; y < height; ++y)
            {
                target.KeepLineMapped(y);
                std::uint8_t* row = target.GetLine(y) + std::int64_t{first} * targetBytes;
                for (int j = 0; j < count; ++j)
                    std::memcpy(row + j * targetBytes, targetStrip.get() + (std::int64_t{j} * height + y) * targetBytes,
                                targetBytes);
            }
        }
        phase.StepToItem(phases - 1);
    }
}

// Blurs source into this bitmap, then replaces each blurred sample with the sharpened one. No
// third bitmap is needed, because a blurred sample is read just before it is overwritten.
void TvkMemBitmap::UnsharpMaskFrom(TvkMemBitmap& source, double sigma, double amount, bool ownType, int horizontalWrap,
                                   int verticalWrap, int stretchMode, double span)
{
    RequireOtherRecord(source);
    const TvkPixelFormat from = source.GetPixelFormat();
    TVK_ASSERT(from.NumChannels() > 0);
    // The channel count comes from source in both cases; ownType decides whose data type is kept.
    const TvkPixelFormat format(from.NumChannels(), ownType ? GetPixelFormat().DataType() : from.DataType());
    // This must come before the blur, which is called with ownFormat true and so takes its output
    // format from this bitmap.
    SetSizeAndFormat(source.GetWidth(), source.GetHeight(), format, false);
    TvkProgressLevelScope level(m_Progress, 1);
    StepTo(m_Progress, 80);
    TvkGaussKernel kernel;
    kernel.Create(sigma);
    {
        TvkProgressLoan loan(source, m_Progress);
        source.GaussianBlur(true, horizontalWrap, verticalWrap, kernel, this, true, stretchMode, span);
    }
    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    StepTo(m_Progress, 100);
    {
        const int height = IsEmpty() ? 0 : GetHeight();
        TvkProgressLevelScope rows(m_Progress, height);
        const int channels = format.NumChannels();
        const int alpha = format.HasAlpha() ? channels - 1 : -1;
        const auto factor = static_cast<float>(amount);
        for (int y = 0; y < height; ++y)
        {
            rows.StepToItem(y);
            source.KeepLineMapped(y);
            KeepLineMapped(y);
            const std::uint8_t* o = source.GetLine(y);
            std::uint8_t* b = GetLine(y);
            // The two pointers advance by their own pixel sizes, since the data types may differ.
            for (int x = 0; x < GetWidth(); ++x, o += from.BytesPerPixel(), b += format.BytesPerPixel())
                for (int c = 0; c < channels; ++c)
                {
                    const float original = NormalisedSample(o, from.DataType(), c);
                    const float blurred = NormalisedSample(b, format.DataType(), c);
                    // The difference from the blur is amplified: original 0.6, blurred 0.5 and
                    // amount 2 give 0.8. Where both are equal nothing changes, and alpha is taken
                    // from the source unsharpened.
                    StoreNormalisedSample(b, format.DataType(), c,
                                          c == alpha ? original : original + (original - blurred) * factor);
                }
        }
    }
    writing.Close();
    reading.Close();
}
