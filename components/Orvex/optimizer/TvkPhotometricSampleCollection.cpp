// The photometric optimizer's samples: points of the panorama that several selected images
// see, each image's colour there, the thinning of the set and the local contrast measure.
#include "TvkPhotometricOptimizer.h"

#include "Random15.h"
#include "TbqLockableObservable.h"
#include "TbqRandom.h"
#include "TorxProject.h"
#include "TorxSourceBitmapQuery.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPointMapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr int kRadialBins = 8;
constexpr int kBrightnessBins = 10;

// What the collection needs of one project image, read once under the project's lock.
struct SampleImage
{
    TvkWarpImageParams params;
    // Prepared once: the collection maps tens of thousands of points per image.
    TvkPixelToSphere<double> toSphere;
    TvkSphereToPixel<double> toPixel;
    double centreX = 0;
    double centreY = 0;
    // Half the crop diagonal: radius 1 of the normalised radius.
    double radius = 0;
    // Points count only below this normalised radius (the image circle of a circular fisheye).
    double radiusLimit = 1;
    // Radians, bounds inclusive.
    double yawMin = 0;
    double yawMax = 0;
    double pitchMin = 0;
    double pitchMax = 0;
    // Float images have no brightness window: any value is trusted.
    bool isFloat = false;
    bool selected = false;

    bool MayContain(double yaw, double pitch) const
    {
        return yaw >= yawMin && yaw <= yawMax && pitch >= pitchMin && pitch <= pitchMax;
    }
};

SampleImage DescribeImage(TorxImage& image)
{
    SampleImage d;
    image.GetWarpParams(d.params);
    const TvkWarpImageParams& p = d.params;
    d.toSphere.Init(p);
    d.toPixel.Init(p);
    const double cropWidth = p.cropRight - p.cropLeft;
    const double cropHeight = p.cropBottom - p.cropTop;
    d.centreX = (p.cropLeft + p.cropRight) / 2 + p.shiftD;
    d.centreY = (p.cropTop + p.cropBottom) / 2 + p.shiftE;
    d.radius = std::sqrt(cropWidth * cropWidth + cropHeight * cropHeight) / 2;
    d.radiusLimit = p.projection == vkwpCircularFisheye ? (cropWidth / 2) / d.radius : 1.0;
    double yawMin = -180, yawMax = 180, pitchMin = -90, pitchMax = 90;
    if (!p.HasViewpointCorrection())
        GetImageAngularExtent(p.yaw, p.pitch, p.hfov, p.GetVerticalFov(), std::max(cropWidth, 1.0),
                              std::max(cropHeight, 1.0), p.shiftD, p.shiftE, yawMin, pitchMin, yawMax, pitchMax);
    const double toRadians = kPi / 180;
    d.yawMin = yawMin * toRadians;
    d.yawMax = yawMax * toRadians;
    d.pitchMin = pitchMin * toRadians;
    d.pitchMax = pitchMax * toRadians;
    d.isFloat = image.metadata.pixelFormat.DataType() == vkpf32BitFloat;
    d.selected = image.usePhotometric;
    return d;
}

// Normalised colour samples of single pixels of a bitmap inside a read bracket. Images with
// fewer than three channels give channel 0 as red, green and blue; an even channel count
// ends with alpha.
class PixelReader
{
public:
    explicit PixelReader(TvkMemBitmap& bitmap)
        : m_Bitmap(bitmap), m_Format(bitmap.GetPixelFormat()),
          m_Green(m_Format.NumChannels() >= 3 ? 1 : 0), m_Blue(m_Format.NumChannels() >= 3 ? 2 : 0)
    {
    }

    bool HasAlpha() const { return m_Format.HasAlpha(); }

    const std::uint8_t* Address(int x, int y)
    {
        const int bytes = m_Format.BytesPerPixel();
        if (!m_Bitmap.IsTiled())
            return m_Bitmap.GetLine(y) + static_cast<std::ptrdiff_t>(x) * bytes;
        const int tileWidth = m_Bitmap.GetTileWidth();
        return m_Bitmap.GetTileLine(x / tileWidth, y) + static_cast<std::ptrdiff_t>(x % tileWidth) * bytes;
    }

    std::array<float, 3> Colour(const std::uint8_t* pixel) const
    {
        const TvkPixelDataType type = m_Format.DataType();
        return {NormalisedSample(pixel, type, 0), NormalisedSample(pixel, type, m_Green),
                NormalisedSample(pixel, type, m_Blue)};
    }

    float Alpha(const std::uint8_t* pixel) const { return NormalisedAlpha(pixel, m_Format); }

    // Whether the pixel counts: no alpha channel, or alpha above one half.
    bool IsOpaque(const std::uint8_t* pixel) const { return !HasAlpha() || Alpha(pixel) > 0.5f; }

private:
    TvkMemBitmap& m_Bitmap;
    TvkPixelFormat m_Format;
    int m_Green;
    int m_Blue;
};

float Brightest(const std::array<float, 3>& colour)
{
    return std::max({colour[0], colour[1], colour[2]});
}

// Dark values drown in noise and bright ones may be clipped; float images are trusted, except
// for values that are not a number or endless, one of which would turn every fit into
// not-a-number.
bool IsWellExposed(bool isFloat, const std::array<float, 3>& colour)
{
    if (!std::isfinite(colour[0]) || !std::isfinite(colour[1]) || !std::isfinite(colour[2]))
        return false;
    const float brightest = Brightest(colour);
    return isFloat || (brightest > 0.03f && brightest < 0.994f);
}

// Candidates of one image, ordered by contrast within each radial and brightness bin; equal
// contrasts keep the order in which the candidates were found.
struct CandidateBins
{
    std::vector<TvkPhotometricSample> candidates;
    std::array<std::multimap<double, int>, kRadialBins> radial;
    std::array<std::multimap<double, int>, kBrightnessBins> brightness;

    // The flattest quota of every bin, in ascending candidate index.
    void AppendChosen(int radialQuota, int brightnessQuota, std::vector<TvkPhotometricSample>& samples) const
    {
        std::set<int> chosen;
        const auto takeFlattest = [&chosen](const std::multimap<double, int>& bin, int quota) {
            for (auto entry = bin.begin(); entry != bin.end() && quota > 0; ++entry, --quota)
                chosen.insert(entry->second);
        };
        for (const auto& bin : radial)
            takeFlattest(bin, radialQuota);
        for (const auto& bin : brightness)
            takeFlattest(bin, brightnessQuota);
        for (int index : chosen)
            samples.push_back(candidates[index]);
    }
};

// The budget of a collection with N images.
struct SampleBudget
{
    SampleBudget(int images, int baseCount, int perImageCount)
    {
        total = images * perImageCount + baseCount;
        quota = std::max(static_cast<int>(1.2 * total / images), 10);
        tries = 50 * quota;
    }

    int total;
    int quota;
    int tries;
};

// Adds to sample the observations of every selected image that shows its direction inside
// its crop and image circle.
void ObserveInAllImages(const std::vector<SampleImage>& images, TvkPhotometricSample& sample)
{
    for (int m = 0; m < static_cast<int>(images.size()); ++m)
    {
        const SampleImage& image = images[m];
        if (!image.selected || !image.MayContain(sample.yaw, sample.pitch))
            continue;
        double x = 0, y = 0;
        if (!image.toPixel.Map(std::sin(sample.yaw) * std::cos(sample.pitch),
                               std::cos(sample.yaw) * std::cos(sample.pitch), std::sin(sample.pitch), x, y) ||
            !image.params.IsInsideCrop(x, y) ||
            !(x >= 0 && x < image.params.width && y >= 0 && y < image.params.height))
            continue;
        const double r2 = ((y - image.centreY) * (y - image.centreY) + (x - image.centreX) * (x - image.centreX)) /
                          (image.radius * image.radius);
        if (!(r2 < image.radiusLimit * image.radiusLimit))
            continue;
        TvkPhotometricObservation observation;
        observation.image = m;
        observation.r2 = static_cast<float>(r2);
        observation.x = static_cast<float>(x);
        observation.y = static_cast<float>(y);
        sample.observations.push_back(observation);
    }
}

// One try of image w: a random point of its disc, kept as a candidate when other selected
// images see it and it lies in an opaque, well-exposed pixel.
void TryCandidate(const std::vector<SampleImage>& images, int w, TvkMemBitmap& bitmap, PixelReader& reader,
                  CandidateBins& bins)
{
    const SampleImage& image = images[w];
    const double u = platform::NextRandom15() / 32767.0;
    const int radialBin = std::min(static_cast<int>(kRadialBins * u), kRadialBins - 1);
    // The square root makes the points uniform over the disc.
    const double s = std::sqrt(u * image.radiusLimit * image.radiusLimit);
    const double theta = platform::NextRandom15() / 32767.0 * 2 * kPi;
    const double x = std::cos(theta) * image.radius * s + image.centreX;
    const double y = std::sin(theta) * image.radius * s + image.centreY;
    if (!image.params.IsInsideCrop(x, y) ||
        !(x >= 0 && x < image.params.width && x < bitmap.GetWidth() && y >= 0 && y < image.params.height &&
          y < bitmap.GetHeight()))
        return;

    TvkPhotometricSample sample;
    double X = 0, Y = 0, Z = 0;
    if (!image.toSphere.Map(x + 0.5, y + 0.5, X, Y, Z))
        return;
    VectorToAngles(X, Y, Z, sample.yaw, sample.pitch);
    ObserveInAllImages(images, sample);
    if (sample.observations.size() < 2)
        return;

    const int px = static_cast<int>(std::floor(x));
    const int py = static_cast<int>(std::floor(y));
    const std::uint8_t* pixel = reader.Address(px, py);
    if (!reader.IsOpaque(pixel))
        return;
    const std::array<float, 3> colour = reader.Colour(pixel);
    if (!IsWellExposed(image.isFloat, colour))
        return;
    const float brightest = Brightest(colour);

    const double contrast = LocalContrast(bitmap, px, py);
    sample.contrast = static_cast<float>(contrast);
    const int k = static_cast<int>(bins.candidates.size());
    bins.candidates.push_back(std::move(sample));
    if (!image.isFloat)
    {
        const int brightnessBin = std::clamp(static_cast<int>(brightest * 9.473684f), 0, kBrightnessBins - 1);
        bins.brightness[brightnessBin].emplace(contrast, k);
    }
    bins.radial[radialBin].emplace(contrast, k);
}

// Reads image m's colour at every observation of it, dropping observations in transparent
// or badly exposed places.
void ReadObservations(const SampleImage& image, int m, TvkMemBitmap& bitmap, TvkMultiLevelProgress* progress,
                      std::vector<TvkPhotometricSample>& samples)
{
    const TvkPixelFormat format = bitmap.GetPixelFormat();
    const int channels = format.NumChannels();
    const int green = channels >= 3 ? 1 : 0;
    const int blue = channels >= 3 ? 2 : 0;
    std::vector<float> values(std::max(channels, 1));
    TvkProgressLevelScope level(progress, static_cast<int>(samples.size()));
    for (int s = 0; s < static_cast<int>(samples.size()); ++s)
    {
        level.StepToItem(s);
        auto& observations = samples[s].observations;
        for (int o = static_cast<int>(observations.size()) - 1; o >= 0; --o)
        {
            TvkPhotometricObservation& observation = observations[o];
            if (observation.image != m)
                continue;
            // The file may be smaller than the image the project records, and a position just
            // below the width may round up to it in single precision: the reader gives black
            // there, which a float image would take for a measurement.
            if (!(observation.x >= 0 && observation.x < bitmap.GetWidth() && observation.y >= 0 &&
                  observation.y < bitmap.GetHeight()))
            {
                observations.erase(observations.begin() + o);
                continue;
            }
            bitmap.GetPixelBilinear(observation.x, observation.y, values.data());
            const std::array<float, 3> colour{values[0], values[green], values[blue]};
            const bool opaque = !format.HasAlpha() || values[channels - 1] > 0.5f;
            if (IsWellExposed(image.isFloat, colour) && opaque)
            {
                observation.red = colour[0];
                observation.green = colour[1];
                observation.blue = colour[2];
            }
            else
                observations.erase(observations.begin() + o);
        }
    }
}
}

double LocalContrast(const TvkMemBitmap& source, int x, int y)
{
    if (x < 0 || y < 0 || x >= source.GetWidth() || y >= source.GetHeight())
        return 0.0;
    // A handle of its own: its read bracket leaves the caller's brackets alone.
    TvkMemBitmap bitmap(source);
    TvkBitmapAccess reading(bitmap, TvkBitmapAccess::Read);
    PixelReader reader(bitmap);
    const std::array<float, 3> centre = reader.Colour(reader.Address(x, y));
    double sum = 0;
    int count = 0;
    for (int j = -4; j <= 4; ++j)
    {
        for (int i = -4; i <= 4; ++i)
        {
            const int o = i * i + j * j;
            const int nx = x + i;
            const int ny = y + j;
            if (o < 1 || o > 16 || nx < 0 || ny < 0 || nx >= bitmap.GetWidth() || ny >= bitmap.GetHeight())
                continue;
            const std::uint8_t* pixel = reader.Address(nx, ny);
            if (!reader.IsOpaque(pixel))
                continue;
            const std::array<float, 3> colour = reader.Colour(pixel);
            // Differences in single precision, as the samples are; the rest in double.
            const double dr = centre[0] - colour[0];
            const double dg = centre[1] - colour[1];
            const double db = centre[2] - colour[2];
            const double term = (dr * dr + dg * dg + db * db) / o;
            // Float pixels that are not a number or endless say nothing about flatness; a
            // not-a-number contrast would also break the ordering of the candidate bins.
            if (!std::isfinite(term))
                continue;
            sum += term;
            ++count;
        }
    }
    reading.Close();
    return count > 0 ? sum / count : 0.0;
}

void ThinSamples(std::vector<TvkPhotometricSample>& samples, int maxCount, int minPerImage)
{
    maxCount = std::max(maxCount, 0);
    const int count = static_cast<int>(samples.size());
    if (count <= maxCount)
        return;
    std::map<int, int> perImage;
    for (const auto& sample : samples)
        for (const auto& observation : sample.observations)
            ++perImage[observation.image];
    const auto seesScarceImage = [&](int index) {
        return std::any_of(samples[index].observations.begin(), samples[index].observations.end(),
                           [&](const TvkPhotometricObservation& o) { return perImage[o.image] <= minPerImage; });
    };
    std::vector<int> candidates;
    for (int i = 0; i < count; ++i)
        if (!seesScarceImage(i))
            candidates.push_back(i);

    std::set<int> removal;
    while (static_cast<int>(removal.size()) < count - maxCount && !candidates.empty())
    {
        const auto picked = candidates.begin() + RandomInt(static_cast<int>(candidates.size()));
        const int index = *picked;
        candidates.erase(picked);
        removal.insert(index);
        for (const auto& observation : samples[index].observations)
        {
            if (--perImage[observation.image] > minPerImage)
                continue;
            std::erase_if(candidates, [&](int other) {
                const auto& seen = samples[other].observations;
                return std::any_of(seen.begin(), seen.end(), [&](const TvkPhotometricObservation& o) {
                    return o.image == observation.image;
                });
            });
        }
    }
    for (auto index = removal.rbegin(); index != removal.rend(); ++index)
        samples.erase(samples.begin() + *index);
}

void TvkPhotometricOptimizer::CollectSamples(TvkMultiLevelProgress* progress,
                                             std::vector<TvkPhotometricSample>& samples, int baseCount,
                                             int perImageCount)
{
    std::vector<SampleImage> images;
    {
        TbqReadLocker read(m_Project);
        for (const auto& image : m_Project->images)
            images.push_back(DescribeImage(*image));
    }
    const int n = static_cast<int>(images.size());
    if (std::none_of(images.begin(), images.end(), [](const SampleImage& image) { return image.selected; }))
        return;
    const SampleBudget budget(n, baseCount, perImageCount);

    TvkProgressLevelScope outer(progress, 1);
    outer.StepTo(95);
    {
        TvkProgressLevelScope drawing(progress, n);
        for (int w = 0; w < n; ++w)
        {
            if (!images[w].selected)
                continue;
            drawing.StepToItem(w);
            TvkMemBitmap bitmap = m_Bitmaps->GetSourceBitmap(w);
            TvkBitmapAccess reading(bitmap, TvkBitmapAccess::Read);
            PixelReader reader(bitmap);
            CandidateBins bins;
            {
                TvkProgressLevelScope tries(progress, budget.tries);
                for (int t = 0; t < budget.tries; ++t)
                {
                    tries.StepToItem(t);
                    TryCandidate(images, w, bitmap, reader, bins);
                }
            }
            reading.Close();
            bins.AppendChosen(budget.quota / kRadialBins, budget.quota / kBrightnessBins, samples);
        }
    }
    ThinSamples(samples, static_cast<int>(1.2 * budget.total), perImageCount);
    outer.StepTo(100);
    {
        TvkProgressLevelScope reading(progress, n);
        for (int m = 0; m < n; ++m)
        {
            if (!images[m].selected)
                continue;
            reading.StepToItem(m);
            TvkMemBitmap bitmap = m_Bitmaps->GetSourceBitmap(m);
            ReadObservations(images[m], m, bitmap, progress, samples);
        }
    }
    std::erase_if(samples, [](const TvkPhotometricSample& sample) { return sample.observations.size() < 2; });
    ThinSamples(samples, budget.total, perImageCount);
}
