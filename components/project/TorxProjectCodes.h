// The codes of a project's settings that its operations test: routes, file types and HDR methods.
#pragma once

// stitcher
constexpr int kOwnStitcher = 0;
constexpr int kWeftmaker = 2;
// blender
constexpr int kOwnBlender = 0;
constexpr int kEnblend = 1;
constexpr int kSeamweave = 2;
// outputSettings.panoramaToolsFileType: one TIFF, one TIFF per image, one TIFF with mask per image
constexpr int kPanoramaToolsTiff = 8;
constexpr int kPanoramaToolsTiffLayers = 9;
constexpr int kPanoramaToolsTiffMaskLayers = 10;
// outputSettings.outputFileType
constexpr int kOwnTypeJpeg = 0;
constexpr int kOwnTypeTiff = 1;
constexpr int kOwnTypePsd = 2;
constexpr int kOwnTypePsb = 3;
constexpr int kOwnTypeMov = 4;
// hdrSettings.fileFormat
constexpr int kHdrFormatTiff = 0;
constexpr int kHdrFormatPsd = 1;
constexpr int kHdrFormatPsb = 2;
constexpr int kHdrFormatRadiance = 4;
// hdrSettings.method
constexpr int kFusion = 1;
// Tone-mapped true HDR, "truehdr" in project files.
constexpr int kTrueHdr = 0;
// Sample depths of the TIFF and PSD records.
constexpr int kFloatDepth = 2;
// TorxPsdParams::layout
constexpr int kFlatLayout = 1;
