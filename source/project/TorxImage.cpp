// One source photograph of a project.
#include "TorxImage.h"

#include "TorxProject.h"
#include "TorxRecordAssign.h"
#include "TvkException.h"

namespace
{
using ImageFlag = bool TorxImage::*;

// CopyValuesFrom and CopyLinkedValues both loop over this list of member pointers, so an
// optimisation flag left out of it is copied by neither.
constexpr ImageFlag kOptimizeFlags[] = {
    &TorxImage::optimizeY, &TorxImage::optimizeP, &TorxImage::optimizeR, &TorxImage::optimizeV,
    &TorxImage::optimizeA, &TorxImage::optimizeB, &TorxImage::optimizeC, &TorxImage::optimizeD,
    &TorxImage::optimizeE, &TorxImage::optimizeG, &TorxImage::optimizeT, &TorxImage::optimizeViewpoint};

// Only CopyLinkedValues loops over these; CopyValuesFrom names them singly, because there each one
// also decides where its block comes from.
constexpr ImageFlag kOwnFlags[] = {&TorxImage::ownLens, &TorxImage::ownShift, &TorxImage::ownShear,
                                   &TorxImage::ownCrop};

// Whether the address lies inside the record.
template <class Record>
bool IsInside(const void* field, const Record& record)
{
    const auto* address = static_cast<const char*>(field);
    const auto* start = reinterpret_cast<const char*>(&record);
    return address >= start && address < start + sizeof(Record);
}
}

TorxImage::TorxImage(TorxProject* owningProject) : project(owningProject)
{
}

TorxImage::~TorxImage()
{
    // TorxProject::OnImageFieldChanged forwards a change only while this pointer is set.
    project = nullptr;
}

// The id is the field's byte offset in the image, so the address must lie inside this very object.
// Null is no field: ReactToImageFieldChange sends kAllFields for it instead.
int TorxImage::GetFieldId(const void* field) const
{
    TVK_ASSERT(IsInside(field, *this));
    return static_cast<int>(static_cast<const char*>(field) - reinterpret_cast<const char*>(this));
}

// Assigns the members directly and reports them with one NotifyAll at the end. The image needs its
// project whenever one of the other image's own flags is off.
void TorxImage::CopyValuesFrom(const TorxImage& other)
{
    includeInPreview = other.includeInPreview;
    includeInStitch = other.includeInStitch;
    useControlPoints = other.useControlPoints;
    yaw = other.yaw;
    pitch = other.pitch;
    roll = other.roll;
    ownLens = other.ownLens;
    // A linked block is taken from this image's project, not from the other image, so a copy
    // between projects follows the settings that apply here. The same holds for shift, shear and
    // crop.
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
    NotifyAll();
}

// Field is null for everything, or an address inside source, not inside this image.
void TorxImage::CopyLinkedValues(const TorxImage& source, const void* field)
{
    TbqUpdateLocker update(this);
    // Value must stay a reference: its address in source is what gets compared with field.
    const auto copy = [&](auto& target, const auto& value) {
        if (IsNamedField(field, &value))
            AssignField<std::remove_cvref_t<decltype(target)>>(this, target, value);
    };
    copy(yaw, source.yaw);
    copy(pitch, source.pitch);
    copy(roll, source.roll);
    for (ImageFlag flag : kOwnFlags)
        copy(this->*flag, source.*flag);
    const bool everything = field == nullptr;
    // An address anywhere inside a block selects it, and Assign receives the field too. The crop's
    // Assign takes no field, so one changed edge copies the whole crop.
    if (everything || IsInside(field, source.lens))
        lens.Assign(source.lens, this, field, true);
    if (everything || IsInside(field, source.shift))
        shift.Assign(source.shift, this, field);
    if (everything || IsInside(field, source.shear))
        shear.Assign(source.shear, this, field);
    if (everything || IsInside(field, source.crop))
        crop.Assign(source.crop, this);
    for (size_t i = 0; i < viewpoint.size(); ++i)
        copy(viewpoint[i], source.viewpoint[i]);
    for (ImageFlag flag : kOptimizeFlags)
        copy(this->*flag, source.*flag);
}
