// The tone-mapping settings a dialog edits: one record whose every change is heard.
#pragma once

#include "TbqLockableObservable.h"
#include "TorxToneMapSettings.h"

// The controls write into values through the record's setters; listeners hear each field by
// its address within values.
class TorxToneMapWorkingSettings : public TbqLockableObservable
{
public:
    TorxToneMapSettings values;
};
