// Size operations on the shared byte buffer that streams, codecs and line conversion use as scratch.
#pragma once

#include "TbqSmartPointer.h"

#include <cstdint>

namespace TvkArrayBuffer
{
// Makes the buffer at least size bytes long. A buffer that is already long enough is left
// alone (it never shrinks); otherwise the old bytes are freed and size new ones allocated,
// contents not kept. Running out of memory throws std::bad_alloc and leaves the buffer empty.
void Reserve(TvkByteBuffer& buffer, std::int32_t size);
}
