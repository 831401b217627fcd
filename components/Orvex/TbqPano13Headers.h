// The records, enums and export declarations of libpano13's public headers, for
// layouts and the types of the functions looked up at run time (the library is
// never linked). The headers' macros that collide with the C++ library's names
// are taken back.
#pragma once

#include <pano13/filter.h>
#include <pano13/queryfeature.h>

#undef min
#undef PI
#undef TRUE
#undef FALSE
