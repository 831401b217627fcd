// Small photometric sample sets for the optimizer's tests.
#pragma once

#include "TvkPhotometricOptimizer.h"

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

struct ObservationValues
{
    int image;
    float red, green, blue;
    float r2 = 0.0f;
};

inline TvkPhotometricSample MakeSample(std::initializer_list<ObservationValues> observations)
{
    TvkPhotometricSample sample;
    for (const ObservationValues& o : observations)
    {
        TvkPhotometricObservation observation;
        observation.image = o.image;
        observation.red = o.red;
        observation.green = o.green;
        observation.blue = o.blue;
        observation.r2 = o.r2;
        sample.observations.push_back(observation);
    }
    return sample;
}

// An optimizer over imageCount images of the given linearity, with nothing free.
inline void ResetImages(TvkPhotometricOptimizer& optimizer, int imageCount, bool linear)
{
    optimizer.m_Images.assign(static_cast<std::size_t>(imageCount), TvkPhotometricImageParams{});
    for (TvkPhotometricImageParams& image : optimizer.m_Images)
        image.linear = linear;
    optimizer.m_FreeResponse = optimizer.m_FreeVignetting = false;
}

// Samples written by tests/oracles/photometric_samples.py: per line the observation count,
// then image r2 red green blue of each observation.
inline std::vector<TvkPhotometricSample> ReadSampleFile(const std::string& path)
{
    std::vector<TvkPhotometricSample> samples;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream fields(line);
        int observations = 0;
        fields >> observations;
        TvkPhotometricSample sample;
        for (int k = 0; k < observations; ++k)
        {
            TvkPhotometricObservation o;
            fields >> o.image >> o.r2 >> o.red >> o.green >> o.blue;
            sample.observations.push_back(o);
        }
        samples.push_back(sample);
    }
    return samples;
}
