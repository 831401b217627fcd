// The data of a position optimisation: image descriptions, the shared lens, which values
// are optimised, the control points, and their residuals for the least-squares minimiser.
#include "TvkOptimizerModel.h"

#include "TvkFieldOfView.h"
#include "TvkPointMapping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The order of the values of one record in the variable vector.
constexpr std::array<int, ovValueCount> kVariableOrder = {ovHfov,   ovLensA,  ovLensB, ovLensC, ovShiftD, ovShiftE,
                                                          ovShearG, ovShearT, ovYaw,   ovRoll,  ovPitch,  11,
                                                          12,       13,       14,      15};
constexpr double kMinHfov = kSmallestFieldOfView;
constexpr double kDegreesPerRadian = 57.29577951308232;

// The limit depends on the projection, so a field of view decodes to what was encoded only while
// the record's projection stays the same.
double MaxHfov(const TvkWarpImageParams& record)
{
    return LargestOptimizedFieldOfView(record.projection);
}

// Any real number stands for a field of view strictly inside (kMinHfov, max).
double EncodeHfov(double hfov, double max)
{
    // The tangent repeats outside the range: 180 degrees would come back as 1, and 0 as max.
    hfov = std::clamp(hfov, kMinHfov, max);
    // Spreads the range linearly over -90..90 degrees before taking the tangent: the middle
    // becomes 0 and the ends become very large numbers.
    return std::tan(((hfov - kMinHfov) * 180 / (max - kMinHfov) - 90) / kDegreesPerRadian);
}

double DecodeHfov(double v, double max)
{
    // The arctangent brings any step of the minimiser back into the range: v = 0 gives its
    // midpoint and v = 1 the point three quarters of the way up.
    return (std::atan(v) * kDegreesPerRadian + 90) / 180 * (max - kMinHfov) + kMinHfov;
}

bool IsLensCoefficient(int index)
{
    return index == ovLensA || index == ovLensB || index == ovLensC;
}

double EncodeValue(const TvkWarpImageParams& record, int index, double value)
{
    return index == ovHfov ? EncodeHfov(value, MaxHfov(record)) : value;
}

// Undoes EncodeValue, but limits lens coefficients only on this way back. After a step beyond the
// limit, the record therefore holds the limit and not the number in the variable vector.
double DecodeValue(const TvkWarpImageParams& record, int index, double v)
{
    if (index == ovHfov)
        return DecodeHfov(v, MaxHfov(record));
    if (IsLensCoefficient(index))
        return std::clamp(v, -kLargestLensCoefficient, kLargestLensCoefficient);
    return v;
}

// Half the angle between two directions as 0..1000 for 0..180 degrees.
double AngularResidual(double lon1, double lat1, double lon2, double lat2)
{
    const double sinLat = std::sin((lat2 - lat1) / 2);
    const double sinLon = std::sin((lon2 - lon1) / 2);
    // Rounding carries s past 1 for opposite directions, which would give NaN below.
    const double s = std::clamp(sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon, 0.0, 1.0);
    const double h = std::atan2(std::sqrt(s), std::sqrt(1 - s));
    // h is half the angle in radians, 0 to pi/2. Directions 90 degrees apart have h = pi/4 and
    // give 500.
    return h * 0.5 / std::numbers::pi * 4000;
}

// Adds the same half pixel to control-point coordinates that the pixel mappings add. A position
// without a direction counts as longitude and latitude 0, so the caller still gets a residual
// instead of a failure.
void AnglesOrZero(TvkImageTransforms& transforms, int image, double x, double y, double& longitude,
                  double& latitude)
{
    if (!transforms.ToAngles(image, x + 0.5, y + 0.5, longitude, latitude))
        longitude = latitude = 0;
}

// The common image onto which ComputeLineResidual projects both ends of a line. Its size and field
// of view set the scale of that residual, which is in pixels of this image.
TvkWarpImageParams VirtualPanorama()
{
    TvkWarpImageParams panorama;
    panorama.width = panorama.height = 1000;
    panorama.hfov = 120;
    panorama.ResetCrop();
    return panorama;
}
} // namespace

int TvkOptimizerFlags::Count() const
{
    return static_cast<int>(std::count(flags.begin(), flags.end(), true));
}

TvkOptimizerFlags TvkOptimizerFlags::Combine(const TvkOptimizerFlags& other) const
{
    TvkOptimizerFlags result;
    for (int i = 0; i < ovValueCount; ++i)
        result[i] = flags[i] && other[i];
    return result;
}

void TvkOptimizerFlags::SetOrientation(bool value)
{
    flags[ovYaw] = flags[ovPitch] = flags[ovRoll] = value;
}

double& OptimizerValue(TvkWarpImageParams& params, int index)
{
    // Indexed by the ov constants, so the entries must follow their numbering; kVariableOrder only
    // decides the place in the variable vector. index must lie in 0..ovValueCount - 1.
    double* const values[ovValueCount] = {
        &params.yaw,    &params.pitch,  &params.roll,   &params.lensA,  &params.lensB,
        &params.lensC,  &params.hfov,   &params.shiftD, &params.shiftE, &params.shearG,
        &params.shearT, &params.viewpointOffsetX, &params.viewpointOffsetZ, &params.viewpointLogDistance,
        &params.viewpointYaw, &params.viewpointPitch};
    return *values[index];
}

double OptimizerValue(const TvkWarpImageParams& params, int index)
{
    // The cast only reuses the lookup above; the value is returned as a copy and the record is not
    // written.
    return OptimizerValue(const_cast<TvkWarpImageParams&>(params), index);
}

TvkOptimizerModel::TvkOptimizerModel() = default;

TvkOptimizerModel::~TvkOptimizerModel() = default;

TvkOptimizerModel& TvkOptimizerModel::operator=(const TvkOptimizerModel& other)
{
    m_Shared = other.m_Shared;
    m_SharedFlags = other.m_SharedFlags;
    m_Images = other.m_Images;
    m_ImageFlags = other.m_ImageFlags;
    m_OwnFlags = other.m_OwnFlags;
    m_ControlPoints = other.m_ControlPoints;
    return *this;
}

// Fixes the record order of the variable vector: the shared record first, as image -1, then the
// images by index. Reading, writing and naming variables all use this walk, which keeps their
// positions in step. An image's flag counts only where the image also owns the value; a value
// taken from the shared record gets no second variable.
template <typename Visit>
void TvkOptimizerModel::ForEachRecord(Visit visit) const
{
    visit(-1, m_SharedFlags);
    for (size_t i = 0; i < m_Images.size(); ++i)
        visit(static_cast<int>(i), m_ImageFlags[i].Combine(m_OwnFlags[i]));
}

// Writes from position on and advances it, so the array needs room for each optimised value. With
// the shared hfov and the own yaw and pitch of image 1 optimised, the result is hfov, yaw, pitch.
void TvkOptimizerModel::GetVariables(double* variables, int& position) const
{
    ForEachRecord([&](int image, const TvkOptimizerFlags& optimised) {
        const TvkWarpImageParams& record = image < 0 ? m_Shared : m_Images[image];
        for (int index : kVariableOrder)
            if (optimised[index])
                variables[position++] = EncodeValue(record, index, OptimizerValue(record, index));
    });
}

// Reads the values back in the order GetVariables wrote them, so the flags must not change between
// the two calls.
void TvkOptimizerModel::SetVariables(const double* variables, int& position)
{
    ForEachRecord([&](int image, const TvkOptimizerFlags& optimised) {
        TvkWarpImageParams& record = image < 0 ? m_Shared : m_Images[image];
        for (int index : kVariableOrder)
            if (optimised[index])
                OptimizerValue(record, index) = DecodeValue(record, index, variables[position++]);
    });
    // Until this runs, the images still hold the old copies of the shared values just changed.
    PropagateSharedValues();
}

void TvkOptimizerModel::PropagateSharedValues()
{
    // Copies each value an image does not own, optimised or not. Anything written straight into an
    // image without its own flag is lost here.
    for (size_t i = 0; i < m_Images.size(); ++i)
        for (int index = 0; index < ovValueCount; ++index)
            if (!m_OwnFlags[i][index])
                OptimizerValue(m_Images[i], index) = OptimizerValue(m_Shared, index);
}

// Each record covers start to start + count - 1. With 2 shared variables and 3 on image 0, index 4
// falls in 2..4 and gives 0. The result -1 stands for the shared record and also for an index
// outside the vector.
int TvkOptimizerModel::ImageOfVariable(int index) const
{
    int result = -1;
    int start = 0;
    ForEachRecord([&](int image, const TvkOptimizerFlags& optimised) {
        const int count = optimised.Count();
        if (index >= start && index < start + count)
            result = image;
        start += count;
    });
    return result;
}

std::vector<TvkOptimizerVariable> TvkOptimizerModel::Variables() const
{
    // Filled by the same walk as the variable vector, so entry k names the record and value behind
    // variables[k].
    std::vector<TvkOptimizerVariable> variables;
    ForEachRecord([&](int image, const TvkOptimizerFlags& optimised) {
        for (int index : kVariableOrder)
            if (optimised[index])
                variables.push_back({image, index});
    });
    return variables;
}

// The leading :: is needed because the plain name would find this member, which takes no
// arguments.
void TvkOptimizerModel::NormalizeAngles()
{
    for (TvkWarpImageParams& image : m_Images)
        ::NormalizeAngles(image.yaw, image.pitch, image.roll);
}

// Gives optimised lens coefficients a start that is neither close to zero nor beyond 1, keeping
// the sign: 0.004 becomes 0.01, -3 becomes -0.01, and 0.5 stays. Zero counts as positive.
void TvkOptimizerModel::FixLensStartValues()
{
    auto fix = [](TvkWarpImageParams& record, const TvkOptimizerFlags& optimised) {
        for (int index : {ovLensA, ovLensB, ovLensC})
        {
            double& value = OptimizerValue(record, index);
            if (optimised[index] && (std::fabs(value) < 0.01 || std::fabs(value) > 1))
                value = value < 0 ? -0.01 : 0.01;
        }
    };
    fix(m_Shared, m_SharedFlags);
    for (size_t i = 0; i < m_Images.size(); ++i)
        fix(m_Images[i], m_ImageFlags[i].Combine(m_OwnFlags[i]));
}

// Must agree with the number of values ComputeControlPointResiduals writes in the same mode. That
// method does not look at m_Active, so skipping inactive points is up to its caller.
int TvkOptimizerModel::ResidualCount(const TvkOptimizerControlPoint& point, int mode)
{
    if (!point.m_Active)
        return 0;
    if (point.IsLine())
        return 1;
    return mode == rmBothDirections ? 4 : mode == rmOneDirection ? 2 : 1;
}

// The ends of a vertical line should share their x or longitude, those of a horizontal one their y
// or latitude, so a single signed difference is enough. If either end cannot be mapped to the
// virtual panorama, the angles are used, in degrees; the return value is false on each path.
bool TvkOptimizerModel::ComputeLineResidual(const TvkOptimizerControlPoint& point, TvkImageTransforms& transforms,
                                             double& residual) const
{
    const bool vertical = point.m_Type == 1;
    if (m_PanoramaProjection == vkwpRectilinear)
    {
        const TvkSphereToPixel<double> toPanorama(VirtualPanorama());
        double x1, y1, x2, y2;
        if (MapPixelBetween(transforms.ToSphere(point.m_Image1), toPanorama, point.m_X1 + 0.5, point.m_Y1 + 0.5, x1,
                            y1) &&
            MapPixelBetween(transforms.ToSphere(point.m_Image2), toPanorama, point.m_X2 + 0.5, point.m_Y2 + 0.5, x2,
                            y2))
        {
            residual = vertical ? x1 - x2 : y1 - y2;
            return false;
        }
    }
    double lon1, lat1, lon2, lat2;
    AnglesOrZero(transforms, point.m_Image1, point.m_X1, point.m_Y1, lon1, lat1);
    AnglesOrZero(transforms, point.m_Image2, point.m_X2, point.m_Y2, lon2, lat2);
    if (vertical)
    {
        double d = (lon1 - lon2) * kDegreesPerRadian;
        // Longitudes wrap around: ends at 179 and -179 degrees differ by 358, which becomes -2.
        if (d > 180)
            d -= 360;
        if (d < -180)
            d += 360;
        residual = d;
    }
    else
        residual = (lat1 - lat2) * kDegreesPerRadian;
    return false;
}

// Appends the point's residuals and advances position. A true result means a mapping failed;
// nothing has been written then and position has not moved, because both mappings a mode needs
// come before its first write.
bool TvkOptimizerModel::ComputeControlPointResiduals(const TvkOptimizerControlPoint& point, int mode,
                                                     TvkImageTransforms& transforms, double* residuals,
                                                     int& position) const
{
    if (point.IsLine())
        return ComputeLineResidual(point, transforms, residuals[position++]);
    const double x1 = point.m_X1 + 0.5, y1 = point.m_Y1 + 0.5;
    const double x2 = point.m_X2 + 0.5, y2 = point.m_Y2 + 0.5;
    // Other modes compare directions, which gives a value even where a point of one image does not
    // map into the other.
    if (mode != rmBothDirections && mode != rmOneDirection && mode != rmDistance)
    {
        double lon1, lat1, lon2, lat2;
        AnglesOrZero(transforms, point.m_Image1, point.m_X1, point.m_Y1, lon1, lat1);
        AnglesOrZero(transforms, point.m_Image2, point.m_X2, point.m_Y2, lon2, lat2);
        residuals[position++] = AngularResidual(lon1, lat1, lon2, lat2);
        return false;
    }
    double x, y;
    if (!transforms.Map(point.m_Image1, point.m_Image2, x1, y1, x, y))
        return true;
    const double dx12 = x - x2, dy12 = y - y2;
    if (mode == rmOneDirection)
    {
        residuals[position++] = dx12;
        residuals[position++] = dy12;
        return false;
    }
    if (!transforms.Map(point.m_Image2, point.m_Image1, x2, y2, x, y))
        return true;
    const double dx21 = x - x1, dy21 = y - y1;
    if (mode == rmBothDirections)
    {
        for (double value : {dx12, dy12, dx21, dy21})
            residuals[position++] = value;
        return false;
    }
    // The mean of the two distances: 3 pixels one way and 5 the other give 4.
    residuals[position++] = (std::hypot(dx12, dy12) + std::hypot(dx21, dy21)) / 2;
    return false;
}

bool TvkOptimizerModel::ComputeControlPointError(const TvkOptimizerControlPoint& point, int mode,
                                                 TvkImageTransforms& transforms, double& error) const
{
    double residuals[4];
    int count = 0;
    if (ComputeControlPointResiduals(point, mode, transforms, residuals, count))
    {
        error = 0;
        return true;
    }
    // A lone residual keeps its sign, so the error of a line can be negative. Several are joined
    // as the root of their squares: 3, 4, 0, 0 gives 5.
    if (count == 1)
    {
        error = residuals[0];
        return false;
    }
    double squares = 0;
    for (int i = 0; i < count; ++i)
        squares += residuals[i] * residuals[i];
    error = std::sqrt(squares);
    return false;
}

double TvkOptimizerModel::MeanControlPointDistance()
{
    TvkImageTransforms transforms(m_Images);
    double sum = 0;
    int count = 0;
    for (TvkOptimizerControlPoint& point : m_ControlPoints)
    {
        if (!point.m_Active)
            continue;
        // Stores the distance in the point as well. A point that fails to map gets 0 but stays out
        // of both sum and count, so it does not pull the mean down; inactive points keep their old
        // distance.
        if (!ComputeControlPointError(point, rmDistance, transforms, point.m_Distance))
        {
            sum += point.m_Distance;
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

void TvkOptimizerModel::ImagesByControlPointCount(std::vector<int>& order) const
{
    const int n = static_cast<int>(m_Images.size());
    std::vector<int> counts(n, 0);
    // Inactive points count too, and a point with both ends on one image counts twice for it.
    for (const TvkOptimizerControlPoint& point : m_ControlPoints)
    {
        ++counts[point.m_Image1];
        ++counts[point.m_Image2];
    }
    order.resize(n);
    // With counts 4, 7, 4 the final order is 1, 2, 0.
    for (int i = 0; i < n; ++i)
        order[i] = n - 1 - i;
    // From the highest index down, so that a stable sort puts higher indexes first among equals.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] > counts[b]; });
}

void TvkOptimizerModel::ConnectedGroups(std::vector<std::vector<int>>& groups) const
{
    std::vector<int> order;
    ImagesByControlPointCount(order);
    const size_t n = m_Images.size();
    std::vector<std::vector<int>> links(n, std::vector<int>(n, 0));
    for (const TvkOptimizerControlPoint& point : m_ControlPoints)
    {
        ++links[point.m_Image1][point.m_Image2];
        ++links[point.m_Image2][point.m_Image1];
    }
    groups.clear();
    std::vector<bool> placed(n, false);
    for (size_t placedCount = 0; placedCount < n; ++placedCount)
    {
        // Takes the earliest image in the order that is linked to one already placed. A new group
        // starts only when no such link is left, so the image found belongs to the last group.
        auto linked = std::find_if(order.begin(), order.end(), [&](int image) {
            if (placed[image])
                return false;
            for (size_t other = 0; other < n; ++other)
                if (placed[other] && links[image][other] > 0)
                    return true;
            return false;
        });
        // In the first round nothing is placed, so the other branch runs and creates the group
        // that back() needs.
        if (linked != order.end())
            groups.back().push_back(*linked);
        else
        {
            // Finds an image each time, since fewer than n are placed while the loop runs.
            linked = std::find_if(order.begin(), order.end(), [&](int image) { return !placed[image]; });
            groups.push_back({*linked});
        }
        placed[*linked] = true;
    }
}

void TvkOptimizerModel::AnchorImages(std::set<int>& anchors) const
{
    std::vector<std::vector<int>> groups;
    ConnectedGroups(groups);
    anchors.clear();
    // The front image opened its group as the earliest unplaced one in the order, so it has the
    // most control-point ends there, with the higher index winning a tie. An image without points
    // is a group and an anchor of its own.
    for (const std::vector<int>& group : groups)
        anchors.insert(group.front());
}

// Holds one image per group still and lets the others turn against it. With 3 points between
// images 0 and 1, 2 between 1 and 2, and none on 3, the anchors are 1 and 3, and images 0 and 2
// get the orientation flags.
void TvkOptimizerModel::SetPositionFlags()
{
    std::set<int> anchors;
    AnchorImages(anchors);
    for (size_t i = 0; i < m_ImageFlags.size(); ++i)
    {
        // Starts from default flags, which drops any earlier choice for this image, lens values
        // included.
        m_ImageFlags[i] = TvkOptimizerFlags();
        m_ImageFlags[i].SetOrientation(!anchors.contains(static_cast<int>(i)));
    }
}
