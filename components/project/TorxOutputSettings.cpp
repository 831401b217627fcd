// The output settings of a project.
#include "TorxOutputSettings.h"

#include "TorxProjectionTable.h"
#include "TorxRecordAssign.h"

namespace
{
// Selects the compression values that belong to the current projection, copies settings with
// change notification, and describes the panorama for the warper. One lookup from projection to
// member pointers serves the two value getters, the two pointer getters and, through the value
// getters, the warp description. Each call reads the projection afresh, so changing it switches
// which stored values apply without altering them.
struct CompressionFields
{
    double TorxOutputSettings::*x;
    double TorxOutputSettings::*y;
};

// Which compression values apply to a projection; null where none does.
CompressionFields CompressionFieldsOf(int projection)
{
    using S = TorxOutputSettings;
    switch (projection)
    {
    case 0:
        return {&S::rectCompressionX, &S::rectCompressionY};
    case 1:
        return {nullptr, &S::cylindricalCompressionY};
    case 4:
        // Both axes name the same member, so an edit through either pointer getter changes the
        // compression in both directions.
        return {&S::rectifisheyeCompression, &S::rectifisheyeCompression};
    case 5:
    case 6:
        return {&S::stereographicCompression, &S::stereographicCompression};
    case 8:
        return {&S::vedutismoCompressionX, nullptr};
    case 10:
        return {&S::transverseCylindricalCompressionX, nullptr};
    case 12:
        return {nullptr, &S::transverseVedutismoCompressionY};
    default:
        return {nullptr, nullptr};
    }
}
}

double TorxOutputSettings::GetCompressionX() const
{
    const auto field = CompressionFieldsOf(projection).x;
    return field ? this->*field : 0.0;
}

double TorxOutputSettings::GetCompressionY() const
{
    const auto field = CompressionFieldsOf(projection).y;
    return field ? this->*field : 0.0;
}

// The pointer refers to the member that fits the projection at the time of the call; after a
// projection change it must be fetched again.
double* TorxOutputSettings::GetCompressionXPtr()
{
    const auto field = CompressionFieldsOf(projection).x;
    return field ? &(this->*field) : nullptr;
}

double* TorxOutputSettings::GetCompressionYPtr()
{
    const auto field = CompressionFieldsOf(projection).y;
    return field ? &(this->*field) : nullptr;
}

void TorxOutputSettings::Assign(const TorxOutputSettings& other, TbqLockableObservable& owner, bool copyFileName)
{
    {
        // Held for the whole inner block because the Unlocked setters below leave the locking to
        // their caller.
        TbqUpdateLocker update(&owner);
        owner.SetDoubleUnlocked(&hfov, other.hfov);
        owner.SetDoubleUnlocked(&vfov, other.vfov);
        owner.SetIntUnlocked(&featherWidth, other.featherWidth);
        owner.SetIntUnlocked(&projection, other.projection);
        owner.SetIntUnlocked(&panoramaToolsInterpolator, other.panoramaToolsInterpolator);
        owner.SetDoubleUnlocked(&gamma, other.gamma);
        if (copyFileName)
            owner.SetStringUnlocked(&outputFile, other.outputFile);
        AssignField(&owner, fastTransform, other.fastTransform);
        owner.SetIntPairUnlocked(&outputFileType, other.outputFileType, &panoramaToolsFileType,
                                 other.panoramaToolsFileType);
        owner.SetIntUnlocked(&interpolator, other.interpolator);
        owner.SetDoublePairUnlocked(&cropLeft, other.cropLeft, &cropRight, other.cropRight);
        owner.SetDoublePairUnlocked(&cropTop, other.cropTop, &cropBottom, other.cropBottom);
        // Plain assignments, which notify nobody by themselves; the calls after the block do that
        // for the four records.
        jpegParams = other.jpegParams;
        tiffParams = other.tiffParams;
        psdParams = other.psdParams;
        qtvrParams = other.qtvrParams;
        // All eight compression values are copied, not just those of the current projection, so a
        // later switch of projection finds the other record's values too.
        for (double TorxOutputSettings::*field :
             {&TorxOutputSettings::rectCompressionX, &TorxOutputSettings::rectCompressionY,
              &TorxOutputSettings::cylindricalCompressionY, &TorxOutputSettings::transverseCylindricalCompressionX,
              &TorxOutputSettings::vedutismoCompressionX, &TorxOutputSettings::transverseVedutismoCompressionY,
              &TorxOutputSettings::stereographicCompression, &TorxOutputSettings::rectifisheyeCompression})
            owner.SetDoubleUnlocked(&(this->*field), other.*field);
    }
    // The inner block has ended, so this update's lock is released before these notifications go
    // out.
    owner.NotifyChanged(&jpegParams);
    owner.NotifyChanged(&tiffParams);
    owner.NotifyChanged(&psdParams);
    owner.NotifyChanged(&qtvrParams);
}

void TorxOutputSettings::GetPanoramaWarpParams(TvkWarpImageParams& params, double width, double height,
                                               bool withCrop) const
{
    // Resetting comes first so that members not set below, such as the pitch for projections other
    // than 6, do not keep values from an earlier use.
    params.Reset();
    params.projection = ToWarperProjection(projection);
    params.hfov = hfov;
    params.width = width;
    params.height = height;
    if (withCrop)
    {
        // Recovers the full size from the cropped one, which requires the crop edges to differ.
        // With width 1000, cropLeft 0.25 and cropRight 0.75 the full width is 2000.
        const double fullWidth = width / (cropRight - cropLeft);
        const double fullHeight = height / (cropBottom - cropTop);
        // Measured from the output's top left corner, so left and top are zero or negative for a
        // crop inside the panorama. In the same example the full panorama runs from -500 to 1500
        // around an output of 0 to 1000.
        params.cropLeft = -cropLeft * fullWidth;
        params.cropTop = -cropTop * fullHeight;
        params.cropRight = (1 - cropLeft) * fullWidth;
        params.cropBottom = (1 - cropTop) * fullHeight;
    }
    else
        params.ResetCrop();
    params.compression1 = GetCompressionX();
    params.compression2 = GetCompressionY();
    // The downward stereographic looks at the nadir.
    if (projection == 6)
        params.pitch = -90;
}
