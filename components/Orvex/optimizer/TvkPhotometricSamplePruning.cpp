// Ordering the photometric samples by fit error and removing those that fit worst.
#include "TvkPhotometricOptimizer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace
{
// A sample never evaluated (or whose residuals were not numbers) counts as fitting
// perfectly, so that pruning leaves it alone.
double ErrorOf(const TvkPhotometricSample& sample)
{
    return std::isnan(sample.error) ? -1.0 : sample.error;
}

std::map<std::int32_t, int> CountObservationsPerImage(const std::vector<TvkPhotometricSample>& samples)
{
    std::map<std::int32_t, int> counts;
    for (const TvkPhotometricSample& sample : samples)
        for (const TvkPhotometricObservation& o : sample.observations)
            ++counts[o.image];
    return counts;
}

using ImagePair = std::pair<std::int32_t, std::int32_t>;

// The pairs of different images that one sample ties together, each once, lower image first.
std::set<ImagePair> ImagePairsOf(const TvkPhotometricSample& sample)
{
    std::set<ImagePair> pairs;
    for (const TvkPhotometricObservation& a : sample.observations)
        for (const TvkPhotometricObservation& b : sample.observations)
            if (a.image < b.image)
                pairs.insert({a.image, b.image});
    return pairs;
}
} // namespace

void SortSamplesByError(const std::vector<TvkPhotometricSample>& samples, std::vector<int>& indexes)
{
    indexes.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        indexes[i] = static_cast<int>(i);
    std::stable_sort(indexes.begin(), indexes.end(), [&samples](int a, int b) {
        return ErrorOf(samples[static_cast<std::size_t>(a)]) < ErrorOf(samples[static_cast<std::size_t>(b)]);
    });
}

void PruneSamples(std::vector<TvkPhotometricSample>& samples, int budget, double keepFraction, int minPerImage)
{
    if (samples.empty())
        return;
    const int n = static_cast<int>(samples.size());
    std::vector<int> order;
    SortSamplesByError(samples, order);
    budget = std::max({budget, static_cast<int>(n * keepFraction + 0.5), 0});
    const std::size_t target = static_cast<std::size_t>(std::max(0, n - budget));

    std::map<std::int32_t, int> counts = CountObservationsPerImage(samples);
    // The samples two images share are all that ties their exposures together; where those
    // are the pairs across an exposure step they fit worst while the camera curve is still
    // rough, and losing them all would split the images into groups levelled apart.
    std::vector<std::set<ImagePair>> pairsOf;
    std::map<ImagePair, int> shared;
    for (const TvkPhotometricSample& sample : samples)
    {
        pairsOf.push_back(ImagePairsOf(sample));
        for (const ImagePair& pair : pairsOf.back())
            ++shared[pair];
    }
    double sum = 0.0;
    for (const TvkPhotometricSample& sample : samples)
        sum += ErrorOf(sample);
    int remaining = n;
    double previousRatio = 0.0;
    std::vector<int> removal;
    // A sample goes only while its error stands well above the mean of those not yet seen.
    for (auto it = order.rbegin(); it != order.rend() && removal.size() < target; ++it)
    {
        const TvkPhotometricSample& sample = samples[static_cast<std::size_t>(*it)];
        const double error = ErrorOf(sample);
        if (error <= 0.0)
            break;
        const double ratio = 2.0 * (sum / remaining) / error;
        if (ratio > 0.9 || (ratio > 0.7 && ratio < previousRatio))
            break;
        const std::set<ImagePair>& pairs = pairsOf[static_cast<std::size_t>(*it)];
        const bool protectsImage = std::any_of(sample.observations.begin(), sample.observations.end(),
                                               [&](const TvkPhotometricObservation& o) {
                                                   return counts[o.image] <= minPerImage;
                                               });
        const bool protectsPair = std::any_of(pairs.begin(), pairs.end(),
                                              [&](const ImagePair& pair) { return shared[pair] <= minPerImage; });
        if (!protectsImage && !protectsPair)
        {
            removal.push_back(*it);
            for (const TvkPhotometricObservation& o : sample.observations)
                --counts[o.image];
            for (const ImagePair& pair : pairs)
                --shared[pair];
        }
        sum -= error;
        --remaining;
        previousRatio = ratio;
    }
    std::sort(removal.begin(), removal.end(), std::greater<int>());
    for (int index : removal)
        samples.erase(samples.begin() + index);
}
