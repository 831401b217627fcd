// The crop of a project or of one image.
#include "TorxCropRect.h"

#include "TbqLockableObservable.h"

void TorxCropRect::Clear(TbqLockableObservable* owner)
{
    if (!enabled)
        return;
    enabled = false;
    left = right = top = bottom = 0.0;
    if (owner)
        owner->NotifyChanged(this);
}

void TorxCropRect::Assign(const TorxCropRect& source, TbqLockableObservable* owner)
{
    if (*this == source)
        return;
    *this = source;
    if (owner)
        owner->NotifyChanged(this);
}
