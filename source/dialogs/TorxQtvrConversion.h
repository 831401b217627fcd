// What the QuickTime VR and cube-face converter does with its inputs, apart from its window:
// output names, the checks before converting and the conversion loop.
#pragma once

#include "TorxQtvrConverterSettings.h"

#include <wx/string.h>

#include <vector>

class TvkMemBitmap;
class TvkMultiLevelProgress;

// The cube's faces in their fixed order; file-name parts, never translated.
inline constexpr const char* kCubeFaceNames[6] = {"front", "right", "back", "left", "top", "bottom"};

// Automatic face sizes, and fixed JPEG ones, stay below JPEG's 25000 pixels per side.
inline constexpr int kStripFaceLimit = 4166;
inline constexpr int kFaceFileLimit = 25000;

// "mov" for the movie, else the face format's "tif", "jpg", "exr" or "hdr".
wxString GetQtvrOutputExtension(const TorxQtvrConverterSettings& settings);
// The files one input becomes: the movie, the strip or the six faces in face order.
std::vector<wxString> GetQtvrOutputFileNames(const TorxQtvrConverterSettings& settings, const wxString& input);
// The JPEG limit of a fixed face size; throws before anything is written.
void CheckQtvrJpegFaceSize(const TorxQtvrConverterSettings& settings);
// Refuses an output that is one of the inputs, or that two different inputs would both write.
void CheckQtvrOutputClashes(const TorxQtvrConverterSettings& settings, const std::vector<wxString>& inputs);
// Refuses clashing outputs, then asks before outputs that exist as files are replaced;
// anything but OK throws TvkAbort.
void CheckQtvrOverwrite(const TorxQtvrConverterSettings& settings, const std::vector<wxString>& inputs);
// The face size a panorama of that width gets: automatic (rounded, limited for files) or fixed.
int GetQtvrFaceSize(const TorxQtvrConverterSettings& settings, double panoramaWidth);

// Converts every input in order; outputs of inputs done before a failure or a cancel stay.
void ConvertQtvrInputs(TvkMultiLevelProgress* progress, const TorxQtvrConverterSettings& settings,
                       const std::vector<wxString>& inputs);
// The strip or the six face files of one panorama.
void ConvertToCubeFaces(TvkMultiLevelProgress* progress, const TorxQtvrConverterSettings& settings,
                        TvkMemBitmap& panorama, int faceSize, const wxString& input);
