// The developer's check of the swap-backed bitmap store: a bitmap of megabyte rows written
// through, then one row mapped again.
#pragma once

class TvkMemBitmap;
class TvkProgressReceiver;

// 262144 four-channel 8-bit pixels (one megabyte) per row, rows rows: every row kept mapped in
// turn with the byte 124 written at every 4000th byte, progress (row + 1) * 100 / rows after
// each. progress may be null; no rows write nothing, fewer throw the bitmap's size message.
void WriteMemoryTestRows(TvkMemBitmap& bitmap, int rows, TvkProgressReceiver* progress);

// All rows released, the seconds it takes to map row 0 again for reading; 0 without rows.
double TimeRemappingFirstRow(TvkMemBitmap& bitmap);
