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

// A byte array of count bytes whose first min(old size, count) bytes are kept: how
// growing outputs (the XML writer, the LZW codec) extend what they already hold.
inline void Resize(TvkByteBuffer& buffer, std::int32_t count)
{
    buffer.ResizeKeepingContents(count);
}

// An array of count 4-byte elements, contents not kept; nothing happens when the count is unchanged.
template <class Element>
void SetSize(TbqSmartArray<Element>& array, std::int32_t count)
{
    static_assert(sizeof(Element) == 4, "SetSize serves arrays of 4-byte elements");
    array.Resize(count);
}
}
