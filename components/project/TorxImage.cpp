// One source photograph of a project.
#include "TorxImage.h"

#include "TorxProject.h"
#include "TorxRecordAssign.h"
#include "TorxSameBits.h"
#include "TvkException.h"

#include <algorithm>
#include <iterator>

namespace
{
using ImageFlag = bool TorxImage::*;

// Copies values between images and classifies fields by their address. CopyValuesFrom takes over a
// whole image and notifies once, whereas CopyLinkedValues spreads single changes through a linked
// group and notifies value by value. Both of them and IsAlignmentValue walk this table, so an
// optimise flag missing here would be neither copied nor seen as affecting the alignment.
constexpr ImageFlag kOptimizeFlags[] = {
    &TorxImage::optimizeY, &TorxImage::optimizeP, &TorxImage::optimizeR, &TorxImage::optimizeV,
    &TorxImage::optimizeA, &TorxImage::optimizeB, &TorxImage::optimizeC, &TorxImage::optimizeD,
    &TorxImage::optimizeE, &TorxImage::optimizeG, &TorxImage::optimizeT, &TorxImage::optimizeViewpoint};

constexpr ImageFlag kOwnFlags[] = {&TorxImage::ownLens, &TorxImage::ownShift, &TorxImage::ownShear,
                                   &TorxImage::ownCrop};

// Whether the address lies inside the record.
template <class Record>
bool IsInside(const void* field, const Record& record)
{
    // Compared as byte addresses over a half-open range: the record's first byte is inside, the
    // byte just past its end is not.
    const auto* address = static_cast<const char*>(field);
    const auto* start = reinterpret_cast<const char*>(&record);
    return address >= start && address < start + sizeof(Record);
}
}

// The reactions of a live project's image write the project, so the image's writes take
// the project's write lock first, as every operation on both does.
TorxImage::TorxImage(TorxProject* owningProject)
    : TbqLockableObservable(owningProject && owningProject->ownListeners ? owningProject : nullptr),
      project(owningProject)
{
}

TorxImage::~TorxImage()
{
    project = nullptr;
}

int TorxImage::GetFieldId(const void* field) const
{
    TVK_ASSERT(IsInside(field, *this));
    // The offset depends on the class layout, so reordering or adding members changes the
    // identifiers. They suit a running program, not a stored file.
    return static_cast<int>(static_cast<const char*>(field) - reinterpret_cast<const char*>(this));
}

void TorxImage::CopyValuesFrom(const TorxImage& other)
{
    includeInPreview = other.includeInPreview;
    includeInStitch = other.includeInStitch;
    useControlPoints = other.useControlPoints;
    yaw = other.yaw;
    pitch = other.pitch;
    roll = other.roll;
    ownLens = other.ownLens;
    // Reads the flag copied just above, so the flag has to come first. When it is clear, the lens
    // comes from this image's own project, not from the other image, which matters if the two
    // belong to different projects. The project pointer must then not be null; shift, shear and
    // crop work the same way.
    lens = ownLens ? other.lens : project->lens;
    ownShift = other.ownShift;
    shift = ownShift ? other.shift : project->shift;
    ownShear = other.ownShear;
    shear = ownShear ? other.shear : project->shear;
    ownCrop = other.ownCrop;
    crop = ownCrop ? other.crop : project->crop;
    viewpoint = other.viewpoint;
    for (ImageFlag flag : kOptimizeFlags)
        this->*flag = other.*flag;
    rotation = other.rotation;
    statisticsValue = other.statisticsValue;
    statisticsValueSet = other.statisticsValueSet;
    blendWeight = other.blendWeight;
    exposureParams = other.exposureParams;
    usePhotometric = other.usePhotometric;
    // Sent once after the last copy, so that no listener reacts to a half-copied image.
    NotifyAll();
}

void TorxImage::CopyLinkedValues(const TorxImage& source, const void* field)
{
    TbqUpdateLocker update(this);
    // Bit for bit, so that a NaN arriving where a NaN already is stops the spreading.
    const auto copy = [&](auto& target, const auto& value) {
        // The address of value is compared with field, so each call has to pass a member of source
        // by reference; a temporary or local copy would never match.
        if (IsNamedField(field, &value) && !SameBits(target, value))
        {
            target = value;
            NotifyChanged(&target);
        }
    };
    copy(yaw, source.yaw);
    copy(pitch, source.pitch);
    copy(roll, source.roll);
    // The own flags go before the values they govern, so in a full copy a listener told of a new
    // lens value already finds the matching ownLens.
    for (ImageFlag flag : kOwnFlags)
        copy(this->*flag, source.*flag);
    for (double TorxLensParams::*value : {&TorxLensParams::hfov, &TorxLensParams::a, &TorxLensParams::b,
                                          &TorxLensParams::c, &TorxLensParams::focalLengthMultiplier})
        copy(lens.*value, source.lens.*value);
    copy(lens.lensType, source.lens.lensType);
    copy(lens.theoreticalHfov, source.lens.theoreticalHfov);
    copy(shift.first, source.shift.first);
    copy(shift.second, source.shift.second);
    copy(shear.first, source.shear.first);
    copy(shear.second, source.shear.second);
    // The crop is copied as a unit: an address anywhere inside the source's crop brings over the
    // whole rectangle. This image is passed along as the owner for the notifications.
    if ((field == nullptr || IsInside(field, source.crop)) && !SameBits(crop, source.crop))
        crop.Assign(source.crop, this);
    for (size_t i = 0; i < viewpoint.size(); ++i)
        copy(viewpoint[i], source.viewpoint[i]);
    for (ImageFlag flag : kOptimizeFlags)
        copy(this->*flag, source.*flag);
}

bool TorxImage::IsAlignmentValue(const void* field) const
{
    // The lens is listed value by value, so a change of focalLengthMultiplier or theoreticalHfov
    // does not count, and neither does ownCrop. A new field that affects the alignment has to be
    // added here.
    const void* const values[] = {&crop,         &width,         &height,        &yaw,          &pitch,
                                  &roll,         &lens.hfov,     &lens.a,        &lens.b,       &lens.c,
                                  &lens.lensType, &shift.first,  &shift.second,  &shear.first,  &shear.second,
                                  &ownLens,      &ownShift,      &ownShear,      &useControlPoints};
    if (std::find(std::begin(values), std::end(values), field) != std::end(values))
        return true;
    // Each of the five elements has its own address, so the array cannot be matched by one entry
    // in the table above.
    for (const double& value : viewpoint)
        if (field == &value)
            return true;
    for (ImageFlag flag : kOptimizeFlags)
        if (field == &(this->*flag))
            return true;
    // Fields such as blendWeight, rotation and the include flags end here and leave the alignment
    // valid.
    return false;
}

bool TorxImage::SetFileName(const wxString& path)
{
    return SetThreadSafeString(&fileName, path);
}
