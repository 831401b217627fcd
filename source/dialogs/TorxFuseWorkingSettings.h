// The exposure-fusion settings a dialog edits: one record whose every change is heard.
#pragma once

#include "TbqLockableObservable.h"
#include "TorxFuseSettings.h"

// The controls write into values through the record's setters; listeners hear each field by
// its address within values.
class TorxFuseWorkingSettings : public TbqLockableObservable
{
public:
    TorxFuseSettings values;
};
