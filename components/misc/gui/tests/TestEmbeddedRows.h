// A table the build generates for the tests alone: one row of three chunks.
#pragma once

#include "TbqEmbeddedFile.h"

#include <cstddef>

extern const TbqEmbeddedFile kTestEmbeddedRows[];
extern const std::size_t kTestEmbeddedRowsCount;
