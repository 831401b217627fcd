// Headers that most sources include, compiled once per target instead of once per source.
// Each source still includes what it uses.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The wx-free targets have no wx include folder.
#if __has_include(<wx/string.h>)
#include <wx/string.h>
#endif
