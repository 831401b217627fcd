// The size of the column strips that vertical blur passes copy columns into.
#pragma once

#include <cstdint>

// Bytes per strip buffer, about 50,000,000 unless changed; tests make strips narrow with a
// small value. 0 or less restores the usual size.
void SetBlurStripBytes(std::int64_t bytes);
