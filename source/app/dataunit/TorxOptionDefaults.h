// The catalogue of options with a registered default: what the data unit registers in its
// store and what the preferences dialog offers.
#pragma once

#include "TbqVariant.h"

#include <vector>

// This program's version as one number: the version the option store is brought up to, the
// one the update server is told and the one whose licence the user accepts.
inline constexpr int kProgramVersionNumber = 80303;

struct TorxOptionDefault
{
    const char* key;
    // Its kind is the option's kind.
    TbqVariant value;
};

// In catalogue order; built on each call, since some defaults are folders of this user.
std::vector<TorxOptionDefault> GetRegisteredOptionDefaults();
