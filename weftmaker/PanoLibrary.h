// The Panorama Tools library's declarations, which carry no C++ linkage of their own.
#pragma once

extern "C" {
#include <pano13/filter.h>
#include <pano13/file.h>
}

// The library's function-like macros of these names break the standard library's members.
#undef min
#undef max
