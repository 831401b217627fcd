// The geometry of one image: its crop in pixels, its description for the warper and back,
// the project values it takes where it owns none, its resolution and its upright rotation.
#include "TorxImage.h"

#include "TorxGeometryNumbers.h"
#include "TorxProject.h"
#include "TorxProjectionTable.h"
#include "TorxSameBits.h"
#include "TvkFieldOfView.h"

#include <cmath>
#include <cstdint>

namespace
{
// Translates an image's geometry between its own fields, pixel rectangles and the warper's
// parameters, and derives its resolution and upright turn from them. Getters hold a read lock and
// setters an update lock over the whole exchange, so size, lens type and crop are handled as one
// set. The crop's conversion depends on the other two, which fixes the order of writes. A project
// pushes its shared crop, shift, lens and shear into the images that do not own theirs.
constexpr int kCircularFisheye = 2;
constexpr double kDegreesPerRadian = 180 / 3.14159265358979323846;
// An image looking up or down this steeply takes its upright turn from the level images.
constexpr double kSteepPitch = 60;

// The quarter turn that brings an image of that roll upright: 0, 90, 180 or 270.
int UprightRotationOfRoll(double roll)
{
    // Converting a NaN or an infinite value to int below would be undefined.
    if (!std::isfinite(roll))
        return 0;
    // Adding 45 centres each quarter on its turn, and the 360 keeps the sum from going negative
    // for rolls down to -405. Roll 90 gives 495 / 90 = 5.5, modulo 4 is 1.5, cut to 1: 90 degrees.
    // Roll -90 gives 3.5, so 270.
    const int turn = 90 * static_cast<int>(std::trunc(std::fmod((roll + 360 + 45) / 90, 4)));
    return turn < 0 ? turn + 360 : turn;
}
}

bool TorxImage::IsCircularFisheye() const
{
    return lens.lensType == kCircularFisheye;
}

bool TorxImage::HasViewpointCorrection() const
{
    // An exact test: the tiniest offset counts as a correction, and so does NaN.
    for (double value : viewpoint)
        if (value != 0)
            return true;
    return false;
}

TvkRect TorxImage::GetCropPixelRect()
{
    TbqReadLocker read(this);
    return crop.GetPixelRect(IsCircularFisheye(), width, height);
}

void TorxImage::SetCropPixelRect(const TvkRect& rect)
{
    TbqUpdateLocker update(this);
    crop.SetFromPixelRect(IsCircularFisheye(), rect, width, height, this);
}

void TorxImage::GetWarpParams(TvkWarpImageParams& params)
{
    TbqReadLocker read(this);
    // Parameters that are not assigned below keep their reset values instead of those from an
    // earlier use.
    params.Reset();
    params.width = width;
    params.height = height;
    params.projection = ToWarperLensType(lens.lensType);
    params.yaw = yaw;
    params.pitch = pitch;
    params.roll = roll;
    params.hfov = lens.hfov;
    params.lensA = lens.a;
    params.lensB = lens.b;
    params.lensC = lens.c;
    params.shiftD = shift.first;
    params.shiftE = shift.second;
    params.shearG = shear.first;
    params.shearT = shear.second;
    params.viewpointOffsetX = viewpoint[0];
    params.viewpointOffsetZ = viewpoint[1];
    params.viewpointLogDistance = viewpoint[2];
    params.viewpointYaw = viewpoint[3];
    params.viewpointPitch = viewpoint[4];
    // Takes the read lock a second time on this thread, so the lock has to allow nesting.
    const TvkRect cropRect = GetCropPixelRect();
    params.cropLeft = cropRect.x;
    params.cropTop = cropRect.y;
    // The right and bottom edges are exclusive: x 100 and width 4000 give 4100. Widening to double
    // first keeps the sum from overflowing int.
    params.cropRight = static_cast<double>(cropRect.x) + cropRect.width;
    params.cropBottom = static_cast<double>(cropRect.y) + cropRect.height;
}

void TorxImage::SetFromWarpParams(const TvkWarpImageParams& params)
{
    TbqUpdateLocker update(this);
    const std::pair<double*, double> values[] = {
        {&yaw, params.yaw},
        {&pitch, params.pitch},
        {&roll, params.roll},
        {&lens.hfov, params.hfov},
        {&lens.a, params.lensA},
        {&lens.b, params.lensB},
        {&lens.c, params.lensC},
        {&shift.first, params.shiftD},
        {&shift.second, params.shiftE},
        {&shear.first, params.shearG},
        {&shear.second, params.shearT},
        {&viewpoint[0], params.viewpointOffsetX},
        {&viewpoint[1], params.viewpointOffsetZ},
        {&viewpoint[2], params.viewpointLogDistance},
        {&viewpoint[3], params.viewpointYaw},
        {&viewpoint[4], params.viewpointPitch},
    };
    for (const auto& [field, value] : values)
        SetDouble(field, value);
    // Size and lens type must be stored before the crop, because SetFromPixelRect at the end is
    // given them to interpret the rectangle.
    SetInt(&width, RoundDoubleToInt(params.width));
    SetInt(&height, RoundDoubleToInt(params.height));
    SetInt(&lens.lensType, ToWarperLensType(params.projection));
    const int left = RoundDoubleToInt(params.cropLeft);
    const int top = RoundDoubleToInt(params.cropTop);
    // The edges are rounded, not the width: 10.4 to 100.6 becomes 10 to 101, width 91. The 64-bit
    // subtraction cannot overflow, and the result is clamped back to int.
    const TvkRect cropRect{left, top, ClampToInt(static_cast<std::int64_t>(RoundDoubleToInt(params.cropRight)) - left),
                           ClampToInt(static_cast<std::int64_t>(RoundDoubleToInt(params.cropBottom)) - top)};
    crop.SetFromPixelRect(IsCircularFisheye(), cropRect, width, height, this);
}

void TorxImage::CopyGlobalValues(TorxProject& owningProject)
{
    // The image's writes take a live project's write lock, so this thread must not merely read it.
    TbqUpdateLocker projectUpdate(&owningProject);
    TbqUpdateLocker update(this);
    // Groups that are already equal bit for bit are skipped, so a NaN does not notify forever.
    if (!ownCrop && !SameBits(crop, owningProject.crop))
        crop.Assign(owningProject.crop, this);
    if (!ownShift && !SameBits(shift, owningProject.shift))
        shift.Assign(owningProject.shift, this, nullptr);
    if (!ownLens && !SameBits(lens, owningProject.lens))
        lens.Assign(owningProject.lens, this, nullptr, true);
    if (!ownShear && !SameBits(shear, owningProject.shear))
        shear.Assign(owningProject.shear, this, nullptr);
}

double TorxImage::GetPixelsPerDegree()
{
    TbqReadLocker read(this);
    const double cropWidth = GetCropPixelRect().width;
    // Written as a negation so that a NaN field of view also gives 0.
    if (!(lens.hfov > 0) || cropWidth <= 0)
        return 0;
    const double radiansPerPixel = ProjectionScale(ToWarperLensType(lens.lensType), lens.hfov, cropWidth, 0, 0);
    // A scale of 0.001 radians per pixel gives 1 / (0.001 * 57.296), about 17.45 pixels per
    // degree. A scale of zero gives infinity, which the next line turns into 0.
    const double pixelsPerDegree = 1 / (radiansPerPixel * kDegreesPerRadian);
    return std::isfinite(pixelsPerDegree) ? pixelsPerDegree : 0;
}

int TorxImage::GetUprightRotation()
{
    // Locks the project and not just this image, since the loop reads the pitch and roll of its
    // other images.
    TbqReadLocker projectRead(project);
    const int own = UprightRotationOfRoll(roll);
    // A NaN pitch fails the comparison and is treated as level, here and in the loop below.
    if (!(std::fabs(pitch) >= kSteepPitch))
        return own;
    int common = -1;
    for (const auto& other : project->images)
    {
        if (std::fabs(other->pitch) >= kSteepPitch)
            continue;
        const int rotation = UprightRotationOfRoll(other->roll);
        // The level images must agree: rolls 88 and 92 both give 90, which a steep image then
        // takes. One that differs sends it back to its own roll.
        if (common >= 0 && rotation != common)
            return own;
        common = rotation;
    }
    return common >= 0 ? common : own;
}

void TorxProject::SyncLinkedImageValues()
{
    // Held across the loop, so the shared values cannot change between one image and the next.
    TbqUpdateLocker update(this);
    for (auto& image : images)
        image->CopyGlobalValues(*this);
}
