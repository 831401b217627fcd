// Rectangles on the canvas, both corners inclusive.
#pragma once

#include <cstdint>

namespace seamweave
{
struct dib_rect
{
    std::int32_t x0 = 1;
    std::int32_t y0 = 1;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    std::int32_t width() const { return x1 - x0 + 1; }
    std::int32_t height() const { return y1 - y0 + 1; }
    bool empty() const { return x1 < x0 || y1 < y0; }
    bool operator==(const dib_rect&) const = default;
};

// The value rectangles start from and the answer for "no intersection".
inline constexpr dib_rect empty_rect{1, 1, 0, 0};

// Grows a into the smallest rectangle that holds a and b.
void unite(dib_rect& a, const dib_rect& b);

// When a and b meet, c becomes their common part and the answer is yes; otherwise c is untouched.
bool intersect(const dib_rect& a, const dib_rect& b, dib_rect& c);
// Their common part, empty_rect when they do not meet.
dib_rect intersection(const dib_rect& a, const dib_rect& b);

// Whether a lies inside b.
bool inside(const dib_rect& a, const dib_rect& b);
}
