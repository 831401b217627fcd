// Shots for the photometric tests: small synthetic shots held in memory, and
// the rowA shots with their samples.
#pragma once

#include "GeneratorRowASupport.h"
#include "TorxProject.h"
#include "TvkMemBitmap.h"
#include "TvkMemBitmapImpl.h"
#include "TvkPhotometricOptimizer.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace phototest
{
// A bitmap whose channel c at pixel (x, y) is value(x, y, c), normalised.
inline TvkMemBitmap MakeBitmap(int width, int height, const TvkPixelFormat& format,
                               const std::function<float(int x, int y, int c)>& value)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, format, false);
    bitmap.BeginWrite();
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* line = bitmap.GetLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < format.NumChannels(); ++c)
                StoreNormalisedSample(line + x * format.BytesPerPixel(), format.DataType(), c, value(x, y, c));
    }
    bitmap.EndWrite();
    return bitmap;
}

// Shots held in memory, as the bitmap collection hands them over.
struct SyntheticProject
{
    SyntheticProject() : project(true) {}

    // An image of the bitmap's size looking at yaw with the project's lens.
    TorxImage& Add(const TvkMemBitmap& bitmap, double yaw = 0, bool selected = true)
    {
        TorxImage& image = *project.AppendImage();
        image.width = bitmap.GetWidth();
        image.height = bitmap.GetHeight();
        image.yaw = yaw;
        image.usePhotometric = selected;
        image.metadata.pixelFormat = bitmap.GetPixelFormat();
        sources.bitmaps.push_back(bitmap);
        project.SyncLinkedImageValues();
        return image;
    }

    std::vector<TvkPhotometricSample> Collect(int baseCount, int perImageCount,
                                              TvkMultiLevelProgress* progress = nullptr)
    {
        TvkPhotometricOptimizer optimizer(&project, &sources);
        std::vector<TvkPhotometricSample> samples;
        optimizer.CollectSamples(progress, samples, baseCount, perImageCount);
        return samples;
    }

    TorxProject project;
    FakeSources sources;
};

// E_image / E_0 of the optimizer's camera exposures.
inline double ExposureRatio(const TvkPhotometricOptimizer& optimizer, int image)
{
    return optimizer.m_Images[image].exposure / optimizer.m_Images[0].exposure;
}

// resp(E_image / E_0 lin(v)) / v with the fitted curve of channel 0: the factor by which the
// image's stored values exceed image 0's at stored value v. Free of the curve's exponent
// ambiguity, which changes exposures and curve together.
inline double StoredRatio(const TvkPhotometricOptimizer& optimizer, int image, double v)
{
    TvkEmorResponse curve;
    curve.SetCoefficients(optimizer.m_ResponseCoefficients[0]);
    const double target = ExposureRatio(optimizer, image) * curve.Evaluate(v, true);
    double low = 0, high = 1;
    for (int step = 0; step < 60; ++step)
    {
        const double middle = (low + high) / 2;
        (curve.Evaluate(middle, true) < target ? low : high) = middle;
    }
    return (low + high) / 2 / v;
}

// The observations of image in the samples.
inline int CountObservations(const std::vector<TvkPhotometricSample>& samples, int image)
{
    int count = 0;
    for (const auto& sample : samples)
        count += static_cast<int>(std::count_if(sample.observations.begin(), sample.observations.end(),
                                                [&](const TvkPhotometricObservation& o) { return o.image == image; }));
    return count;
}
}
