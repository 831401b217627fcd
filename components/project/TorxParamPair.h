// Two doubles that travel together: a lens shift (d, e) or a shear (g, t).
#pragma once

class TbqLockableObservable;

struct TorxParamPair
{
    double first = 0.0;
    double second = 0.0;

    void Clear();
    bool operator==(const TorxParamPair& other) const;
    // Nothing and false when both values are equal; otherwise the first then the second
    // value (or only the named field of source), notified through the owner when it
    // changes, and true.
    bool Assign(const TorxParamPair& source, TbqLockableObservable* owner, const void* field);
};
