// Two doubles that travel together: a lens shift or a shear.
#include "TorxParamPair.h"

#include "TorxRecordAssign.h"

// Resets, compares and copies a pair of doubles, where a copy stops early on equal pairs and
// otherwise changes its fields under one owner update.
void TorxParamPair::Clear()
{
    first = 0.0;
    second = 0.0;
}

bool TorxParamPair::operator==(const TorxParamPair& other) const
{
    return first == other.first && second == other.second;
}

bool TorxParamPair::Assign(const TorxParamPair& source, TbqLockableObservable* owner, const void* field)
{
    if (*this == source)
        return false;
    TorxOwnerUpdateLocker update(owner);
    // The key is matched against the address inside source, not against this object's own member.
    if (IsNamedField(field, &source.first))
        AssignField(owner, first, source.first);
    if (IsNamedField(field, &source.second))
        AssignField(owner, second, source.second);
    return true;
}
