// The photometric samples of the rowA shots at their true orientations: the stored exposure
// factors of truth.txt show in the colours that overlapping shots record.
#include "PhotometricShotsSupport.h"
#include "Random15.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace rowa;

TEST(PhotometricRowA, SamplesShowTheStoredExposureRatios)
{
    const std::vector<Shot> shots = ReadTruth();
    TorxProject project(true);
    AddShots(project, shots, kRowA);
    SetTrueOrientations(project, shots);
    FakeSources sources = LoadShots(project);
    TvkPhotometricOptimizer optimizer(&project, &sources);
    platform::SetRandomStart(1);
    std::vector<TvkPhotometricSample> samples;
    optimizer.CollectSamples(nullptr, samples, 800, 10);
    ASSERT_GE(samples.size(), 50u);
    for (int image = 0; image < 4; ++image)
        EXPECT_GE(phototest::CountObservations(samples, image), 10) << image;

    // Value ratios of neighbours: stored values were multiplied by the factors.
    std::map<std::pair<int, int>, std::vector<double>> ratios;
    for (const auto& sample : samples)
    {
        std::map<int, double> values;
        for (const auto& o : sample.observations)
            values[o.image] = o.red + o.green + o.blue;
        for (int image = 1; image < 4; ++image)
            if (values.count(image - 1) && values.count(image))
                ratios[{image - 1, image}].push_back(values[image] / values[image - 1]);
    }
    for (int image = 1; image < 4; ++image)
    {
        SCOPED_TRACE(image);
        const std::vector<double>& pair = ratios[std::make_pair(image - 1, image)];
        ASSERT_GE(pair.size(), 10u);
        EXPECT_NEAR(Median(pair), shots[image].exposure / shots[image - 1].exposure, 0.02);
    }
}
}
