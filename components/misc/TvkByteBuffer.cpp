// Size operations on the shared byte buffer.
#include "TvkByteBuffer.h"

namespace TvkArrayBuffer
{
void Reserve(TvkByteBuffer& buffer, std::int32_t size)
{
    if (buffer.Count() >= size)
        return;
    // Resize frees first and sets the size only after a successful allocation.
    buffer.Resize(size);
}
}
