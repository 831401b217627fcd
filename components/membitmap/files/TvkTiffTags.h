// The TIFF tags and compression codes that the TIFF reader and writer use.
#pragma once

namespace tifftags
{
// Names the numbers that identify TIFF directory entries and compression methods; as unscoped
// enums with int beneath, they convert to int without a cast.
enum TvkTiffTag : int
{
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kOrientation = 274,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kXResolution = 282,
    kYResolution = 283,
    kPlanarConfiguration = 284,
    kResolutionUnit = 296,
    kSoftware = 305,
    kPredictor = 317,
    kTileWidth = 322,
    kExtraSamples = 338,
    kSampleFormat = 339,
    kICCProfile = 34675,
};

// Deflate data occurs under two codes, 8 and 32946, so a reader has to accept both.
enum TvkTiffCompression : int
{
    kNoCompression = 1,
    kLZW = 5,
    kDeflate = 8,
    kPackBits = 32773,
    kOldDeflate = 32946,
};
}
