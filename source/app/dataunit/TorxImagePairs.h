// Which images the control-point generator may match with each other.
#pragma once

#include "TacpGenerator.h"

#include <vector>

class TorxProject;

// Under the project's read lock: every ordered pair (a, b) of the listed images (all for an
// empty list), except pairs within one linked group and, in bracketed projects, pairs of
// different exposure from different bracket sets.
void GetAllowedImagePairs(TorxProject& project, TacpImagePairs& pairs, const std::vector<int>& images);
