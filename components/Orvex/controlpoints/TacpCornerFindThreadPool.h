// The worker pool that renders every image's strips and finds and describes its corners, one job per image.
#pragma once

#include "TvkThreadPool.h"

#include <vector>

class TacpGenerator;
class TacpImageCornerFinder;

class TacpCornerFindThreadPool : public TvkSequentialThreadPool
{
public:
    // Nothing is owned; the generator's settings are only read.
    TacpCornerFindThreadPool(const TacpGenerator& generator, const std::vector<TacpImageCornerFinder*>& finders,
                             int sampleCount, const double* xOffsets, const double* yOffsets);

    void DoJob(const int& job, TvkMultiLevelProgress* progress) override;
    // "分析图像 1, 2 和 5 (共 12 个图像)" for the running jobs 0, 1 and 4 of 12.
    void GetStatusText(wxString& text, const std::vector<int>& runningJobs) override;

private:
    // The threads an image may use: its own and the workers no image keeps busy.
    int ThreadsPerImage();

    const TacpGenerator& m_Generator;
    std::vector<TacpImageCornerFinder*> m_Finders;
    int m_SampleCount;
    const double* m_XOffsets;
    const double* m_YOffsets;
};
