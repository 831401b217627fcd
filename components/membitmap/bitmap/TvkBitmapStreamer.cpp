// The line pipeline: nodes that push bitmap rows to their consumers, with source and destination nodes.
#include "TvkBitmapStreamer.h"

#include "ConvertLine.h"
#include "TvkMemBitmapImpl.h"
#include "TvkByteBuffer.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

namespace
{
// The bounding box of a and b; an empty rectangle adds nothing.
TvkRect Union(const TvkRect& a, const TvkRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    // Sums are taken in 64 bits because x + width can pass INT_MAX; a side too long for an int is
    // cut to INT_MAX.
    const std::int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const std::int64_t right = std::max(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t bottom = std::max(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    const auto size = [](std::int64_t v) { return static_cast<int>(std::min<std::int64_t>(v, INT_MAX)); };
    return TvkRect{static_cast<int>(left), static_cast<int>(top), size(right - left), size(bottom - top)};
}

// The 16-byte boundary at or after the start of buffer, which holds at least bytes + 16 bytes.
std::uint8_t* AlignedStart(TvkByteBuffer& buffer, std::int64_t bytes)
{
    if (bytes + 16 > INT32_MAX)
        ThrowBitmapSizeTooLarge();
    TvkArrayBuffer::Reserve(buffer, static_cast<std::int32_t>(bytes + 16));
    const auto address = reinterpret_cast<std::uintptr_t>(buffer.Data());
    // The outer remainder leaves an address already on a boundary where it is instead of moving it
    // by 16; one 8 bytes past a boundary moves by 8.
    return buffer.Data() + ((16 - address % 16) % 16);
}
}

TvkBitmapStreamer::~TvkBitmapStreamer() = default;

TvkRect TvkBitmapStreamer::GetRequiredInputRect()
{
    return IsStarted() ? m_OutputRect : GetOutputRect();
}

void TvkBitmapStreamer::GetInputPixelFormat(TvkPixelFormat&, bool&)
{
}

void TvkBitmapStreamer::ProcessLine(int, const std::uint8_t*, const TvkPixelFormat&, bool, int, int&)
{
}

int TvkBitmapStreamer::NumInputs()
{
    return 1;
}

void TvkBitmapStreamer::Begin()
{
}

void TvkBitmapStreamer::End()
{
}

void TvkBitmapStreamer::AddConsumer(TvkBitmapStreamer* consumer, int input)
{
    // The two vectors stay parallel, entry by entry. The consumer is not owned, so it must outlive
    // its place here.
    m_Consumers.push_back(consumer);
    m_ConsumerInputs.push_back(input);
}

void TvkBitmapStreamer::RemoveConsumers()
{
    m_Consumers.clear();
    m_ConsumerInputs.clear();
}

void TvkBitmapStreamer::Start(int)
{
    if (m_StartCount == 0)
    {
        // Counts only consumers whose Start returned: if the third throws, the second and then the
        // first are stopped, while the third has already undone its own start.
        std::size_t started = 0;
        try
        {
            for (; started < m_Consumers.size(); ++started)
                m_Consumers[started]->Start(m_ConsumerInputs[started]);
            // The consumers are started, so the rectangles they need are fixed.
            m_OutputRect = GetOutputRect();
            // m_StartCount is still 0 here, so the default GetRequiredInputRect asks the consumers
            // again rather than reading m_OutputRect.
            m_RequiredInputRect = GetRequiredInputRect();
            m_NumInputs = NumInputs();
            // Each input first waits for the top row of the required rectangle; a source node,
            // having no inputs, gets an empty list.
            m_NextRequiredLines.assign(static_cast<std::size_t>(std::max(m_NumInputs, 0)), m_RequiredInputRect.y);
            // Begin comes last because an override may size its buffers from the rectangles just
            // fixed.
            Begin();
        }
        catch (...)
        {
            // Consumers already started (a destination holding its write bracket) end again.
            while (started > 0)
            {
                --started;
                try
                {
                    m_Consumers[started]->Stop(m_ConsumerInputs[started]);
                }
                catch (...)
                {
                }
            }
            throw;
        }
    }
    // Raised only after everything succeeded, so a failed Start leaves the count at 0 and a Stop
    // after it returns at once.
    ++m_StartCount;
}

void TvkBitmapStreamer::Stop(int)
{
    if (m_StartCount == 0 || --m_StartCount > 0)
        return;
    // Every consumer is stopped even when one step fails; the first failure goes on.
    std::exception_ptr failure;
    try
    {
        // The consumers are still started while End runs, so rows an override pushes from it are
        // not ignored.
        End();
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    for (std::size_t i = 0; i < m_Consumers.size(); ++i)
    {
        try
        {
            m_Consumers[i]->Stop(m_ConsumerInputs[i]);
        }
        catch (...)
        {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

TvkRect TvkBitmapStreamer::GetOutputRect()
{
    TvkRect output;
    for (TvkBitmapStreamer* consumer : m_Consumers)
        output = Union(output, consumer->GetRequiredInputRect());
    return output;
}

int TvkBitmapStreamer::PushLine(const std::uint8_t* row, const TvkPixelFormat& format, bool premultiplied, int y,
                                int x0, int x1)
{
    if (m_Consumers.empty())
        return y + 1;
    int next = INT_MAX;
    for (std::size_t i = 0; i < m_Consumers.size(); ++i)
        next = std::min(next, m_Consumers[i]->ReceiveLine(m_ConsumerInputs[i], row, format, premultiplied, y, x0, x1));
    // A finished consumer answers INT_MAX and drops out of the minimum. With answers 12 and 15 the
    // producer goes on at 12, and the second consumer ignores rows 12 to 14.
    return next;
}

int TvkBitmapStreamer::ReceiveLine(int input, const std::uint8_t* row, const TvkPixelFormat& format,
                                   bool premultiplied, int y, int x0, int x1)
{
    if (!IsStarted())
        return y + 1;
    const int needed = m_NextRequiredLines.at(static_cast<std::size_t>(input));
    const TvkRect& required = m_RequiredInputRect;
    // Another consumer of the same producer may need this row; repeating the old answer leaves
    // this input's wait unchanged.
    if (y < needed)
        return needed;
    if (y > needed)
        throw TvkException("Line skipped!");
    // A finished input must not hold its producer back when other consumers of that
    // producer still need rows: it asks for no row ever again.
    if (y >= std::int64_t{required.y} + required.height)
    {
        m_NextRequiredLines[static_cast<std::size_t>(input)] = INT_MAX;
        return INT_MAX;
    }
    // Starts as the incoming form, so a node that does not override GetInputPixelFormat gets its
    // rows unconverted.
    TvkPixelFormat wanted = format;
    bool wantPremultiplied = premultiplied;
    GetInputPixelFormat(wanted, wantPremultiplied);
    const bool sameForm = wanted == format && wantPremultiplied == premultiplied;
    const std::uint8_t* prepared;
    // The row is used in place when its form matches and it covers the required columns: with
    // required.x 10, x0 0 and 4 bytes per pixel the pointer moves on 40 bytes. An empty row fails
    // the column test when the required width is above 0, and goes to PrepareRow.
    if (sameForm && x0 <= required.x && std::int64_t{x1} >= std::int64_t{required.x} + required.width)
        prepared = row + static_cast<std::ptrdiff_t>(required.x - x0) * format.BytesPerPixel();
    else
        prepared = PrepareRow(row, format, premultiplied, x0, x1, wanted, wantPremultiplied);
    int next = y + 1;
    ProcessLine(input, prepared, wanted, wantPremultiplied, y, next);
    m_NextRequiredLines[static_cast<std::size_t>(input)] = next;
    return next;
}

const std::uint8_t* TvkBitmapStreamer::PrepareRow(const std::uint8_t* row, const TvkPixelFormat& format,
                                                  bool premultiplied, int x0, int x1, const TvkPixelFormat& wanted,
                                                  bool wantPremultiplied)
{
    const TvkRect& required = m_RequiredInputRect;
    const int wantedBytes = wanted.BytesPerPixel();
    const std::int64_t rowBytes = std::int64_t{required.width} * wantedBytes;
    std::uint8_t* line = AlignedStart(m_LineBuffer, rowBytes);
    // Columns the row does not hold stay 0: a row of columns 0 to 99 against required columns 95
    // to 104 fills five pixels and leaves five zero.
    std::memset(line, 0, static_cast<std::size_t>(rowBytes));
    const int first = std::max(x0, required.x);
    const int end = static_cast<int>(std::min<std::int64_t>(x1, std::int64_t{required.x} + required.width));
    // Returns before row is used, so a null row without columns yields a line of zeros.
    if (first >= end)
        return line;
    const std::uint8_t* from = row + static_cast<std::ptrdiff_t>(first - x0) * format.BytesPerPixel();
    std::uint8_t* to = line + static_cast<std::ptrdiff_t>(first - required.x) * wantedBytes;
    // At most one of the two flags below is set: the first for straight to premultiplied, the
    // second for the reverse, neither when only the format differs.
    if (wanted == format && wantPremultiplied == premultiplied)
        std::memcpy(to, from, static_cast<std::size_t>(end - first) * wantedBytes);
    else
        ConvertLine(from, to, format, wanted, end - first, !premultiplied && wantPremultiplied,
                    premultiplied && !wantPremultiplied, m_ConvertBuffer);
    return line;
}

void TvkBitmapStreamer::ProcessBitmap(const TvkMemBitmap& source, const TvkMemBitmap& destination,
                                      TvkMultiLevelProgress* progress)
{
    TvkSourceBitmapStreamer sourceNode(source);
    TvkDestBitmapStreamer destinationNode(destination);
    // Consumers added earlier are dropped and not restored afterwards.
    RemoveConsumers();
    sourceNode.AddConsumer(this, 0);
    AddConsumer(&destinationNode, 0);
    try
    {
        sourceNode.Run(progress);
    }
    catch (...)
    {
        // destinationNode is a local, so its pointer must leave m_Consumers before this call ends,
        // on failure too.
        RemoveConsumers();
        throw;
    }
    RemoveConsumers();
}

int TvkSourceBitmapStreamer::NumInputs()
{
    return 0;
}

void TvkSourceBitmapStreamer::Run(TvkMultiLevelProgress* progress)
{
    // Stands outside the try because a failed Start has already stopped what it started, so no
    // Stop may follow it.
    Start(0);
    try
    {
        TvkBitmapAccess reading(m_Bitmap, TvkBitmapAccess::Read);
        const TvkRect output = m_OutputRect;
        if (output.height > 0)
        {
            TvkProgressLevelScope level(progress, 1);
            const TvkPixelFormat format = m_Bitmap.GetPixelFormat();
            const int width = m_Bitmap.GetWidth(), height = m_Bitmap.GetHeight();
            const std::int64_t end = std::int64_t{output.y} + output.height;
            // The loop has no step of its own: the answer of PushLine moves y, which passes over
            // rows no consumer needs.
            for (int y = output.y; y < end;)
            {
                // With 200 output rows, the row at offset 49 reports 25.0.
                if (progress)
                    progress->StepTo((std::int64_t{y} - output.y + 1) * 100.0 / output.height);
                // A filter may require rows above or below the bitmap; GetLine is called only for
                // those inside.
                if (y >= 0 && y < height && width > 0)
                {
                    m_Bitmap.KeepLineMapped(y);
                    y = PushLine(m_Bitmap.GetLine(y), format, false, y, 0, width);
                }
                else
                    y = PushLine(nullptr, format, false, y, 0, 0);
            }
        }
        // The read bracket was opened after Start, and it closes before Stop lets the destination
        // end its write bracket.
        reading.Close();
    }
    catch (...)
    {
        try
        {
            Stop(0);
        }
        catch (...)
        {
        }
        throw;
    }
    Stop(0);
}

TvkRect TvkDestBitmapStreamer::GetRequiredInputRect()
{
    // Asking for the whole bitmap makes rows arrive exactly as wide as it is, which the copy in
    // ProcessLine relies on.
    return TvkRect{0, 0, m_Bitmap.GetWidth(), m_Bitmap.GetHeight()};
}

void TvkDestBitmapStreamer::GetInputPixelFormat(TvkPixelFormat& format, bool& premultiplied)
{
    // Asking for the bitmap's own format leaves any conversion to ReceiveLine, so ProcessLine can
    // copy bytes.
    format = m_Bitmap.GetPixelFormat();
    premultiplied = false;
}

void TvkDestBitmapStreamer::ProcessLine(int, const std::uint8_t* row, const TvkPixelFormat& format, bool, int y,
                                        int&)
{
    m_Bitmap.KeepLineMapped(y);
    std::memcpy(m_Bitmap.GetLine(y), row, static_cast<std::size_t>(m_Bitmap.GetWidth()) * format.BytesPerPixel());
}

void TvkDestBitmapStreamer::Begin()
{
    m_Bitmap.BeginWrite();
}

void TvkDestBitmapStreamer::End()
{
    m_Bitmap.EndWrite();
}
