// The channel data of Photoshop documents: one bitmap channel or one constant channel, raw or PackBits.
#pragma once

#include <cstdint>

class Tvk64BitStream;
class TvkMemBitmap;
class TvkMultiLevelProgress;

// Depth codes of the file's samples: 0 8 bits, 1 16 bits big-endian, 2 IEEE single big-endian.
int PSDBytesPerSample(std::uint32_t depth);

// The bitmap channel behind colour channel k (0..2): a grey image fills red, green and blue alike.
int PSDColourChannel(const TvkMemBitmap& bitmap, int k);

// The samples of one channel of a bitmap row (pixels of channelCount samples in the bitmap's
// data type) in the file's depth: integers scale by 257 up and round down by the 16 -> 8 rule,
// floats saturate (NaN giving 0) and round half to even, integers become floats by 1/255 and 1/65535.
void PSDConvertChannel(const std::uint8_t* line, int dataType, int channelCount, int channel, int width,
                       std::uint32_t depth, std::uint8_t* destination);

// Writes every row of the bitmap's channel (untiled bitmaps only) in bands of about 500000
// samples, packing each row with PackBits when packBits is set and storing its packed length
// in rowCounts[y]. Opens and closes its own read bracket and progress level. Returns the bytes
// written.
std::int64_t PSDWriteBitmapChannel(Tvk64BitStream& stream, TvkMemBitmap& bitmap, int channel, bool packBits,
                                   std::int32_t* rowCounts, std::uint32_t depth, TvkMultiLevelProgress* progress);

// Writes height rows of width samples of value (clamped to 0..1, in 8 or 16 bits); with
// PackBits the row is packed once and every rowCounts[y] gets its length. Returns the bytes written.
std::int64_t PSDWriteConstantChannel(Tvk64BitStream& stream, int width, int height, double value, bool packBits,
                                     std::int32_t* rowCounts, std::uint32_t depth);
