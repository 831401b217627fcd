// The lens values of a project or of one image.
#include "TorxLensParams.h"

#include "TorxRecordAssign.h"

// Compares and copies lens values between records. Assign first asks EqualsLens whether anything
// differs, then copies field by field inside one owner update, optionally limited to a single
// named field.
bool TorxLensParams::EqualsLens(const TorxLensParams& other) const
{
    return hfov == other.hfov && theoreticalHfov == other.theoreticalHfov && a == other.a && b == other.b &&
           c == other.c && lensType == other.lensType && focalLengthMultiplier == other.focalLengthMultiplier;
}

bool TorxLensParams::Assign(const TorxLensParams& source, TbqLockableObservable* owner, const void* field,
                            bool copyTheoreticalHfov)
{
    if (EqualsLens(source))
        return false;
    TorxOwnerUpdateLocker update(owner);
    const auto copy = [&](auto& target, const auto& value) {
        // The value arrives by reference, so its address is that of the member in source; a
        // by-value parameter would never match field.
        if (IsNamedField(field, &value))
            AssignField(owner, target, value);
    };
    copy(hfov, source.hfov);
    copy(a, source.a);
    copy(b, source.b);
    copy(c, source.c);
    copy(focalLengthMultiplier, source.focalLengthMultiplier);
    copy(lensType, source.lensType);
    if (copyTheoreticalHfov)
        copy(theoreticalHfov, source.theoreticalHfov);
    // True means the lenses differed beforehand, even if the only difference was a theoretical
    // field of view that was not copied.
    return true;
}
