// The last two stages of a stitch: HDR merge, exposure fusion, tone mapping and the 16-bit
// form of HDR data, then writing every requested output, each to its own file or as layers
// of one Photoshop document.
#pragma once

#include "TorxStitchOutputFlags.h"
#include "TvkExifWriteInfo.h"
#include "TvkICCProfile.h"
#include "TvkMemBitmap.h"
#include "TvkRect.h"

#include <wx/string.h>

#include <vector>

class TorxProject;
struct TbqStitcherSettings;

// The stitch's working data that these stages read and change. Bitmaps that no later output
// needs are emptied as the stages go.
struct TbqStitchOutputData
{
    // The working project; the caller holds its read lock for the whole call.
    TorxProject* project = nullptr;
    // Against which relative output names are resolved.
    wxString projectFile;
    // Progress (may be null), thread count and the second new-bitmap flag.
    const TbqStitcherSettings* settings = nullptr;
    // After the HDR-off and fusion adjustments.
    TorxStitchOutputFlags flags;
    bool hdrEnabled = false;
    // The warped layers went through a blender.
    bool blendingDone = false;
    // Output bit-depth codes (0 8-bit, 1 16-bit, 2 float) of the LDR and HDR file formats.
    int ldrBitDepth = 0;
    int hdrBitDepth = 0;
    // The project image index of every stitched image, and its rectangle in the panorama.
    std::vector<int> stitchedImages;
    std::vector<TvkRect> imageRects;
    // Stitched-image positions of each exposure group, and the group's exposure value (EV).
    std::vector<std::vector<int>> groups;
    std::vector<double> groupExposureValues;
    // Added to every group's EV where the EV scales radiance (DisplayMidGreyEv), not to the
    // EVs that name outputs.
    double radianceEv = 0;
    // One slot per stitched image, at its rectangle.
    std::vector<TvkMemBitmap> ldrLayers;
    std::vector<TvkMemBitmap> hdrLayers;
    // One slot per exposure group, panorama size.
    std::vector<TvkMemBitmap> ldrPlanes;
    std::vector<TvkMemBitmap> hdrPlanes;
    // The merged float panorama and the fused or tone-mapped one.
    TvkMemBitmap hdrResult;
    TvkMemBitmap ldrResult;
    // Common to the source images; given to every written file.
    TvkICCProfile outputProfile;
    // The caller takes the HDR result (no kind 4 file) or the LDR planes (no kind 2 files);
    // what it takes is kept through both stages, unencoded, whatever the file flags say.
    bool hdrResultTaken = false;
    bool planesTaken = false;
    // Where in the caller's progress level the merge, the fusion or tone mapping and the
    // 16-bit conversion end (percent); writing ends at 100.
    double mergeProgressEnd = 0.0;
    double toneMapProgressEnd = 0.0;
    double conversionProgressEnd = 0.0;
    // Filled by the writing: every file saved under its final name, in order.
    std::vector<wxString> writtenFiles;
};

// HDR merge, fusion or tone mapping and the 16-bit conversion, as the flags ask, with the
// planes and results that no later stage needs dropped on the way. Opens the profiler section
// "HDR stuff (convert, fuse, tonemap)".
void MergeFuseAndToneMap(TbqStitchOutputData& data);

// Writes every output of the project's output list; files already complete stay when a later
// one fails. Opens the profiler section "Write files".
void WriteOutputFiles(TbqStitchOutputData& data);

// The EXIF values common to the contributing images (project image indices): exposure time,
// f-number and ISO when all agree, colour space and interoperability when all agree, the
// earliest capture date, and the GPS position averaged on the circle. The caller holds the
// project's read lock.
void BuildOutputExifData(TorxProject& project, TvkExifSaveInfo& exif, const std::vector<int>& images);
