// Merges registered exposures of one scene into one float bitmap of scene radiance.
#pragma once

#include <vector>

class TorxCurve;
class TvkMemBitmap;
class TvkMultiLevelProgress;

// Every input pixel contributes with a tent weight that is 1 where the response curve puts its
// largest colour well inside the camera's range and falls to 0 towards the dark and bright
// ends, which are scaled by the bitmap's exposure factor; one weight for its three colours
// keeps the colour where exposures disagree a little. A channel an input holds black takes no
// part. Where no input holds a channel with a weight, the channel is taken from the single most
// suitable input. Neither the curve nor the bitmaps are owned.
class TvkHDRMerger
{
public:
    // A null curve or one of fewer than two samples is the identity.
    TvkHDRMerger(const TorxCurve* responseCurve, bool logarithmicThresholds);

    void AddBitmap(TvkMemBitmap* bitmap, double exposureFactor);

    // The destination becomes a float bitmap of the first input's size, with alpha when any
    // input has alpha. Without inputs it stays as it is. "位图应有相等的尺寸" when the sizes
    // differ, before the destination is touched.
    void Merge(TvkMultiLevelProgress* progress, TvkMemBitmap& destination);

private:
    const TorxCurve* m_ResponseCurve;
    std::vector<TvkMemBitmap*> m_Bitmaps;
    std::vector<double> m_ExposureFactors;
    bool m_LogarithmicThresholds;
};
