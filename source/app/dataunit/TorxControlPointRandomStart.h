// The random start of control-point generation.
#pragma once

#include <cstdint>

// The start every generation begins its random sequence from, so that one project gets the
// same points on every run. Tests choose others, one after another, to show that a result
// does not hang on one random path; the program never changes it.
void SetControlPointRandomStart(std::uint32_t start);
