// The line pipeline: nodes that push bitmap rows to their consumers, with source and destination nodes.
#pragma once

#include "TvkByteBuffer.h"
#include "TvkMemBitmap.h"
#include "TvkPixelFormat.h"
#include "TvkRect.h"

#include <cstdint>
#include <vector>

class TvkMultiLevelProgress;

// The last rows a filter node has received, newest first: GetLine(0) is the newest row,
// GetLine(-1) the one before it. Rows start on 16-byte boundaries.
class TvkBitmapLineRing
{
public:
    TvkBitmapLineRing() = default;
    TvkBitmapLineRing(const TvkBitmapLineRing&) = delete;
    TvkBitmapLineRing& operator=(const TvkBitmapLineRing&) = delete;
    ~TvkBitmapLineRing() { Free(); }

    // No memory and no rows, without freeing what was held (a node's constructor).
    void Reset();
    // numLines rows of rowBytes each; the same shape as now keeps memory and rows.
    void Allocate(int numLines, int rowBytes);
    // index 0 is the newest row, -(NumLines() - 1) the oldest; others fail an assertion.
    std::uint8_t* GetLine(int index);
    // Moves on by one row; the new newest row receives row's bytes when row is not null.
    void Push(const void* row);
    void Free();
    int NumLines() const { return m_NumLines; }

private:
    void CheckIndex(int index) const;

    int m_NumLines = 0;
    int m_RowBytes = 0;
    int m_Stride = 16;
    int m_Newest = 0;
    std::uint8_t* m_Rows = nullptr;
};

// A node of a push-model graph of rows. Before rows flow, Start fixes from the sinks back
// which rectangle each node needs (GetRequiredInputRect) and must deliver (GetOutputRect, the
// union of its consumers' needs); while they flow every node answers each row with the next
// row it needs, so rows nobody needs are never read. Rows travel with their pixel format and
// whether colour is premultiplied by alpha. A graph runs on one thread.
class TvkBitmapStreamer
{
public:
    TvkBitmapStreamer() = default;
    TvkBitmapStreamer(const TvkBitmapStreamer&) = delete;
    TvkBitmapStreamer& operator=(const TvkBitmapStreamer&) = delete;
    virtual ~TvkBitmapStreamer();

    // The input rectangle needed for the output rectangle; by default the output itself.
    virtual TvkRect GetRequiredInputRect();
    // The format and premultiplied state wanted for input rows, called with the incoming
    // row's own; by default rows are taken as they come.
    virtual void GetInputPixelFormat(TvkPixelFormat& format, bool& premultiplied);
    // Consumes input row y, which covers exactly the required input rectangle's columns; next
    // comes preset to y + 1 and may be set to the input row needed next.
    virtual void ProcessLine(int input, const std::uint8_t* row, const TvkPixelFormat& format, bool premultiplied,
                             int y, int& next);
    virtual int NumInputs();
    // Once at the end of the first Start, and when the last Stop returns the count to 0.
    virtual void Begin();
    virtual void End();

    void AddConsumer(TvkBitmapStreamer* consumer, int input);
    void RemoveConsumers();
    // Counted: only the first Start fixes the rectangles and starts the consumers, and only
    // the Stop that returns the count to 0 ends the node and stops them. The index is not used.
    void Start(int input);
    void Stop(int input);
    bool IsStarted() const { return m_StartCount > 0; }
    // The union of the consumers' required rectangles (empty ones ignored).
    TvkRect GetOutputRect();
    // Hands row y, holding columns x0 to x1 - 1, to every consumer; the smallest next row they
    // need (y + 1 without consumers).
    int PushLine(const std::uint8_t* row, const TvkPixelFormat& format, bool premultiplied, int y, int x0, int x1);
    // Takes one input row: rows above the next needed one are ignored, a row past it throws
    // "Line skipped!", rows below the required rectangle are ignored; others are brought to
    // the wanted format and columns (zeros outside the row) and processed.
    int ReceiveLine(int input, const std::uint8_t* row, const TvkPixelFormat& format, bool premultiplied, int y,
                    int x0, int x1);
    // Runs this node as the only filter between a source node on source and a destination
    // node on destination, which keeps its size and format.
    void ProcessBitmap(const TvkMemBitmap& source, const TvkMemBitmap& destination, TvkMultiLevelProgress* progress);

protected:
    std::vector<TvkBitmapStreamer*> m_Consumers;
    std::vector<int> m_ConsumerInputs;
    int m_StartCount = 0;
    int m_NumInputs = 0;
    TvkRect m_RequiredInputRect;
    TvkRect m_OutputRect;
    // Rows that must be converted or padded, used from a 16-byte boundary; grows only.
    TvkByteBuffer m_LineBuffer;
    TvkByteBuffer m_ConvertBuffer;
    std::vector<int> m_NextRequiredLines;

private:
    // The row in the wanted format over the required columns, in m_LineBuffer.
    const std::uint8_t* PrepareRow(const std::uint8_t* row, const TvkPixelFormat& format, bool premultiplied,
                                   int x0, int x1, const TvkPixelFormat& wanted, bool wantPremultiplied);
};

// Reads the rows of a bitmap and pushes them; rows outside the bitmap go as empty rows,
// which consumers receive as zeros. Holds its own handle of the bitmap.
class TvkSourceBitmapStreamer : public TvkBitmapStreamer
{
public:
    TvkSourceBitmapStreamer() = default;
    explicit TvkSourceBitmapStreamer(const TvkMemBitmap& bitmap) : m_Bitmap(bitmap) {}
    void SetBitmap(const TvkMemBitmap& bitmap) { m_Bitmap = bitmap; }

    int NumInputs() override;
    // Starts the graph, pushes the rows of the output rectangle under a read bracket of the
    // bitmap (one progress step per row), and stops the graph, also when an error passes.
    void Run(TvkMultiLevelProgress* progress);

private:
    TvkMemBitmap m_Bitmap;
};

// Writes the rows it receives into a bitmap, in the bitmap's format, under a write bracket
// held from Begin to End. Holds its own handle of the bitmap.
class TvkDestBitmapStreamer : public TvkBitmapStreamer
{
public:
    TvkDestBitmapStreamer() = default;
    explicit TvkDestBitmapStreamer(const TvkMemBitmap& bitmap) : m_Bitmap(bitmap) {}
    void SetBitmap(const TvkMemBitmap& bitmap) { m_Bitmap = bitmap; }

    TvkRect GetRequiredInputRect() override;
    void GetInputPixelFormat(TvkPixelFormat& format, bool& premultiplied) override;
    void ProcessLine(int input, const std::uint8_t* row, const TvkPixelFormat& format, bool premultiplied, int y,
                     int& next) override;
    void Begin() override;
    void End() override;

private:
    TvkMemBitmap m_Bitmap;
};
