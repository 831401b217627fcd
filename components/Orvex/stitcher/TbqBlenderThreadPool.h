// The blend stage of a stitch: one job per exposure group turns the group's warped layers
// into one panorama-size plane, kept as linear float (HDR) and at the output bit depth (LDR).
#pragma once

#include "TbqThreadSafeString.h"
#include "TorxCurve.h"
#include "TvkMemBitmap.h"
#include "TvkRect.h"
#include "TvkThreadPool.h"

#include <wx/string.h>

#include <vector>

class TvkIncrementalBlender;

// Built by the stitch, read by the blend jobs; each job writes only its own group's slots.
struct TbqBlendJobContext
{
    // Stitched-image positions of each exposure group.
    std::vector<std::vector<int>> groups;
    // The warped layer of every stitched image, at its rectangle.
    std::vector<TvkMemBitmap>* ldrLayers = nullptr;
    // Per group: data type (0 8-bit, 1 16-bit, 2 float), works in linear float, 2^EV.
    std::vector<int> groupWorkingTypes;
    std::vector<char> groupWorksInFloat;
    std::vector<float> groupExposureFactors;
    // Per stitched image.
    std::vector<TvkRect> imageRects;
    // Per group, with the own blender; empty with an outside one.
    std::vector<TvkIncrementalBlender*> groupBlenders;
    // The row workers of each group's collapse: the groups share the stitch's threads.
    int collapseThreads = 1;
    // 0 own, 1 Enblend, 2 Seamweave.
    int blenderKind = 0;
    bool fullSizeLayers = false;
    // Read on worker threads.
    TbqThreadSafeString seamweaveOptions;
    TbqThreadSafeString enblendOptions;
    TbqThreadSafeString seamweaveApp;
    TbqThreadSafeString enblendApp;
    // The working folder of an outside blender: the swap folder with the most room.
    TbqThreadSafeString workingFolder;
    bool fullCircle = false;
    int outputWidth = 0;
    int outputHeight = 0;
    // Output bit-depth code of the LDR file format.
    int ldrBitDepth = 0;
    TorxCurvePtr inverseResponseCurve;
    TorxCurvePtr responseCurve;
    bool wantsLdrPlanes = false;
    bool wantsHdrPlanes = false;
    bool showConsole = false;
    // One slot per group each, sized by the stitch.
    std::vector<TvkMemBitmap>* ldrPlanes = nullptr;
    std::vector<TvkMemBitmap>* hdrPlanes = nullptr;
};

// One job per exposure group. With the own blender the groups blend in parallel, one pool
// thread each, their collapses splitting rows over the shared row workers; an outside blender
// runs with one thread, so only one outside program runs at a time.
class TbqBlenderThreadPool : public TvkSequentialThreadPool
{
public:
    // The context must outlive the pool's run.
    explicit TbqBlenderThreadPool(const TbqBlendJobContext& context);
    ~TbqBlenderThreadPool() override;

    // Fills the group's LDR and HDR plane slots as far as they are wanted.
    void DoJob(const int& group, TvkMultiLevelProgress* progress) override;

private:
    const TbqBlendJobContext& m_Context;
};
