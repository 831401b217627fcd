// Levels a whole aligned panorama by one common pitch and roll, found by least squares
// under one of four criteria, and decides whether a straightening is plausible.
#include "TvkPanoramaLeveler.h"

#include "TorxProject.h"
#include "TvkLmDif.h"
#include "TvkMatrix4.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPointMapping.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

TvkPanoramaLeveler::TvkPanoramaLeveler() : m_LmDif(std::make_unique<TvkLmDif>())
{
    m_LmDif->residualFunction = ComputeResiduals;
    // The minimiser keeps a raw pointer to this object, which therefore must not change its
    // address; the header deletes copying.
    m_LmDif->userData = this;
}

// Defined here because the header only declares TvkLmDif, and unique_ptr needs the complete type
// to delete it.
TvkPanoramaLeveler::~TvkPanoramaLeveler() = default;

double TvkPanoramaLeveler::WrapAngle(double v)
{
    // fmod keeps the sign of its first argument, hence the correction below: 350 gives 170 - 180 =
    // -10, while -200 gives -20 - 180 = -200 and then 160.
    const double t = std::fmod(v + 180, 360) - 180;
    return t < -180 ? t + 360 : t;
}

void TvkPanoramaLeveler::SetupFromProject(TorxProject& project, bool withLines)
{
    TbqReadLocker read(&project);
    project.CheckControlPointImages();
    m_Images.clear();
    for (auto& image : project.images)
        image->GetWarpParams(m_Images.emplace_back());
    m_LineControlPoints.clear();
    if (!withLines)
        return;
    for (const auto& source : project.controlPoints)
    {
        if (!source->active || (source->type != 1 && source->type != 2))
            continue;
        // Images are not merged into stacks here, so the project's image numbers index m_Images
        // directly.
        m_LineControlPoints.push_back(OptimizerControlPointOf(*source, source->image1, source->image2));
    }
}

// Must equal the number of slots Residuals fills, because Level sizes the buffer with it.
int TvkPanoramaLeveler::ResidualCount() const
{
    const int selected = static_cast<int>(std::count(m_Selected.begin(), m_Selected.end(), true));
    switch (m_Mode)
    {
    case lmEqualRoll:
    case lmEqualPitch:
        // The first selected image is the reference and yields no residual: five selected images
        // give four.
        return std::max(selected - 1, 0);
    case lmReferenceRoll:
        return selected;
    case lmLineControlPoints:
        return static_cast<int>(m_LineControlPoints.size());
    }
    return 0;
}

// The vector holds only the enabled angles, pitch before roll; with roll alone, it sits at index
// 0. A disabled angle keeps the 0 that Level gave it.
void TvkPanoramaLeveler::SetAngles(const double* variables)
{
    int position = 0;
    if (m_OptimizePitch)
        m_LevelPitch = variables[position++];
    if (m_OptimizeRoll)
        m_LevelRoll = variables[position++];
}

void TvkPanoramaLeveler::ApplyRotation()
{
    for (size_t j = 0; j < m_Images.size(); ++j)
    {
        TvkWarpImageParams& levelled = m_Levelled[j];
        // Each trial starts again from the unlevelled image, so rotations do not add up over the
        // iterations. m_Levelled must already have the size of m_Images.
        levelled = m_Images[j];
        RotateYawPitchRoll(m_Images[j].yaw, m_Images[j].pitch, m_Images[j].roll, 0, m_LevelPitch, m_LevelRoll,
                           levelled.yaw, levelled.pitch, levelled.roll);
        NormalizeAngles(levelled.yaw, levelled.pitch, levelled.roll);
    }
}

void TvkPanoramaLeveler::Residuals(double* residuals) const
{
    int position = 0;
    if (m_Mode == lmLineControlPoints)
    {
        for (const TvkOptimizerControlPoint& point : m_LineControlPoints)
        {
            // The slot is taken before the point is tested, so a skipped point still counts and
            // leaves a 0.
            double& r = residuals[position++];
            r = 0;
            if (!point.m_Active || !point.IsLine())
                continue;
            double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
            if (!PixelToAngles(m_Levelled[point.m_Image1], point.m_X1 + 0.5, point.m_Y1 + 0.5, lon1, lat1))
                lon1 = lat1 = 0;
            if (!PixelToAngles(m_Levelled[point.m_Image2], point.m_X2 + 0.5, point.m_Y2 + 0.5, lon2, lat2))
                lon2 = lat2 = 0;
            if (point.m_Type == 1)
            {
                r = std::fabs(lon1 - lon2);
                // Longitudes are in radians and meet at pi: 3.1 and -3.1 differ by 6.2, which
                // becomes about 0.083.
                if (r > std::numbers::pi)
                    r = std::fabs(r - 2 * std::numbers::pi);
            }
            else
                r = std::fabs(lat1 - lat2);
        }
        return;
    }
    bool first = true;
    double reference = 0;
    for (size_t i = 0; i < m_Levelled.size(); ++i)
    {
        if (!m_Selected[i])
            continue;
        const TvkWarpImageParams& image = m_Levelled[i];
        if (m_Mode == lmReferenceRoll)
        {
            // Dividing by 360 gives half the roll difference in radians: 60 degrees off at pitch 0
            // yields sin 30 = 0.5. The cosine fades the weight to nothing towards pitch 90, where
            // roll and yaw merge. m_ReferenceRolls is indexed by image, not by position in the
            // selection.
            residuals[position++] = std::sin((image.roll - m_ReferenceRolls.at(i)) * std::numbers::pi / 360) *
                                    std::cos(image.pitch * std::numbers::pi / 180);
            continue;
        }
        // The reference is taken from the levelled images, so it moves with each trial too.
        // Wrapping makes rolls of 179 and -179 differ by 2, not 358.
        const double angle = m_Mode == lmEqualPitch ? image.pitch : image.roll;
        if (first)
            reference = angle;
        else
            residuals[position++] = WrapAngle(angle - reference);
        first = false;
    }
}

// Each evaluation overwrites the level angles and m_Levelled, and the three steps depend on this
// order.
void TvkPanoramaLeveler::ComputeResiduals(void* userData, TvkLmDif*, const double* parameters, double* residuals, int,
                                          TvkMultiLevelProgress*, int, int)
{
    auto& self = *static_cast<TvkPanoramaLeveler*>(userData);
    self.SetAngles(parameters);
    self.ApplyRotation();
    self.Residuals(residuals);
}

int TvkPanoramaLeveler::Level()
{
    TvkProgressLevelScope level(m_Progress, 0);
    if (m_Progress)
        m_Progress->SetText(TranslateText(wxString::FromUTF8("对准控制点...")));
    // Only added entries become true, so an empty selection means every image and an existing one
    // is kept.
    m_Selected.resize(m_Images.size(), true);
    m_Levelled = m_Images;
    const int m = ResidualCount();
    const int v = (m_OptimizePitch ? 1 : 0) + (m_OptimizeRoll ? 1 : 0);
    // With both angles sought, equal pitch or equal roll needs three selected images: two
    // residuals for two variables.
    if (m < v)
        return 0;
    m_LevelPitch = m_LevelRoll = 0;
    double x[2] = {0, 0};
    std::vector<double> residuals(m);
    m_LmDif->iterationLimit = m_MaxIterations;
    const int status = m_LmDif->MinimizeArrays(nullptr, x, v, residuals.data(), m);
    // The minimiser's last evaluation need not have been at its result, so angles, images and
    // residuals are computed again from x.
    SetAngles(x);
    ApplyRotation();
    Residuals(residuals.data());
    double squares = 0;
    for (double r : residuals)
        squares += r * r;
    // The root mean square in the unit of the mode: degrees for equal pitch and roll, radians for
    // line points, a plain number for reference rolls.
    m_Error = m > 0 ? std::sqrt(squares / m) : 0.0;
    return status;
}

void TvkPanoramaLeveler::MeasureSelection(double& yawSpan, double& pitchMin, double& pitchMax) const
{
    yawSpan = pitchMin = pitchMax = 0;
    bool first = true;
    double firstYaw = 0, yawMin = 0, yawMax = 0;
    for (size_t i = 0; i < m_Levelled.size(); ++i)
    {
        if (!m_Selected[i])
            continue;
        const TvkWarpImageParams& image = m_Levelled[i];
        if (first)
        {
            firstYaw = yawMin = yawMax = image.yaw;
            pitchMin = pitchMax = image.pitch;
            first = false;
            continue;
        }
        // Yaws are brought within half a turn of the first one. With 170 first, -170 becomes 190
        // and the span is 20 instead of 340.
        double yaw = image.yaw;
        if (yaw >= firstYaw + 180)
            yaw -= 360;
        else if (yaw < firstYaw - 180)
            yaw += 360;
        yawMin = std::min(yawMin, yaw);
        yawMax = std::max(yawMax, yaw);
        pitchMin = std::min(pitchMin, image.pitch);
        pitchMax = std::max(pitchMax, image.pitch);
    }
    yawSpan = yawMax - yawMin;
}

namespace
{
// Whether a yaw span exceeds a limit by more than an alignment's own uncertainty. Yaws found
// by the optimiser carry a few hundredths of a degree of noise, and rows are often shot at
// round spans: a row of exactly 60 degrees must not be straightened on one run and left
// as it is on the next.
bool SpanExceeds(double span, double limit)
{
    constexpr double kSpanTolerance = 0.5;
    return span > limit + kSpanTolerance;
}
}

bool TvkPanoramaLeveler::FindLevel()
{
    if (m_Images.size() < 3)
        return false;
    double span, pmin, pmax;
    m_Mode = lmEqualPitch;
    Level();
    MeasureSelection(span, pmin, pmax);
    // Judged on the levelled pitches. A wider row is allowed more: a span of 160 with pitches up
    // to 30 and an error of 10 fails the first test but passes the second. The tolerance means
    // 60.3 does not exceed 60.
    if ((SpanExceeds(span, 60) && pmin > -20 && pmax < 20 && m_Error < 5) ||
        (SpanExceeds(span, 150) && pmin > -45 && pmax < 45 && m_Error < 15))
        return true;
    // Replaces the equal-pitch result, so after a false return m_Levelled holds the rejected
    // equal-roll attempt.
    m_Mode = lmEqualRoll;
    Level();
    MeasureSelection(span, pmin, pmax);
    // The pitch range need only reach into the band of 45 degrees either side of the horizon: 30
    // to 60 passes, 50 to 70 does not.
    return SpanExceeds(span, 180) && pmin < 45 && pmax > -45 && m_Error < 15;
}

bool TvkPanoramaLeveler::FindPlausibleLevel()
{
    const int n = static_cast<int>(m_Images.size());
    if (n < 3)
        return false;
    bool success = false;
    // Ten images are tried with 10 down to 6 selected, five with 5, 4 and 3, stopping at the first
    // success.
    for (int i = n; i >= std::max(n - 4, 3) && !success; --i)
    {
        m_Selected.assign(n, false);
        std::fill(m_Selected.begin(), m_Selected.begin() + i, true);
        if (!FindLevel())
            continue;
        // The images left out were rotated as well, so their levelled pitch can be tested. With
        // none left out the range is empty and the test holds.
        success = std::all_of(m_Levelled.begin() + i, m_Levelled.end(),
                              [](const TvkWarpImageParams& image) { return std::fabs(image.pitch) >= 60; });
    }
    // Gives later calls of Level the full selection again.
    m_Selected.clear();
    return success;
}

void TvkPanoramaLeveler::ApplyToProject(TorxProject& project)
{
    project.SuspendStructureNotifications();
    bool wasOptimized;
    try
    {
        TbqUpdateLocker update(&project);
        // Read before the setters run, so that the last line can put the same value back.
        wasOptimized = project.hasBeenOptimized;
        // Images are paired by index; without an earlier Level, m_Levelled is empty and nothing is
        // written.
        const size_t count = std::min(project.images.size(), m_Levelled.size());
        for (size_t i = 0; i < count; ++i)
        {
            TorxImage& image = *project.images[i];
            image.SetDouble(&image.yaw, m_Levelled[i].yaw);
            image.SetDouble(&image.pitch, m_Levelled[i].pitch);
            image.SetDouble(&image.roll, m_Levelled[i].roll);
        }
    }
    catch (...)
    {
        // The suspension must end on this path too, or it would outlast the failed call.
        project.ResumeStructureNotifications();
        throw;
    }
    project.ResumeStructureNotifications();
    // One turn of the whole panorama keeps the images aligned with each other.
    project.SetBool(&project.hasBeenOptimized, wasOptimized);
}
