// The records, enums and export declarations of libpano13's public headers, for layouts and the
// types of the functions looked up at run time (the library is never linked). The headers are C
// without C++ guards; the C library headers they pull in come first, outside the C linkage block.
// Their macros that collide with the C++ library's names are taken back.
#pragma once

#include <ctype.h>
#include <endian.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C"
{
#include <pano13/filter.h>
#include <pano13/queryfeature.h>
}

#undef min
#undef PI
#undef TRUE
#undef FALSE
