// The crop of a project or of one image: its text form and its pixel rectangles.
#include "TorxCropRect.h"

#include "TbqLockableObservable.h"
#include "TbqNumberText.h"
#include "TorxGeometryNumbers.h"
#include "TorxRecordAssign.h"
#include "TorxTextWords.h"

#include <algorithm>
#include <utility>

// Converts a crop between text, stored fractions of the longer image side and pixel rectangles.
// Both pixel conversions calculate in landscape, so the turn applied to a portrait rectangle on
// the way in must be the exact reverse of the turn on the way out. Changes reach the owner as one
// notification after the fields are set. SetFromPixelRect prepares a changed copy and takes the
// owner's lock only if that copy differs.
void TorxCropRect::Clear(TbqLockableObservable* owner)
{
    if (!enabled)
        return;
    enabled = false;
    left = right = top = bottom = 0.0;
    if (owner)
        owner->NotifyChanged(this);
}

void TorxCropRect::Assign(const TorxCropRect& source, TbqLockableObservable* owner)
{
    if (*this == source)
        return;
    *this = source;
    if (owner)
        owner->NotifyChanged(this);
}

wxString TorxCropRect::Format() const
{
    return JoinWords({BoolToString(enabled), DoubleToString(left), DoubleToString(top), DoubleToString(right),
                      DoubleToString(bottom), DoubleToString(centerX), DoubleToString(centerY),
                      DoubleToString(radius)});
}

void TorxCropRect::Parse(const wxString& text)
{
    TorxWordReader words(text);
    TorxCropRect read;
    read.enabled = StringToBool(words.Next());
    for (double* field : {&read.left, &read.top, &read.right, &read.bottom, &read.centerX, &read.centerY,
                          &read.radius})
        *field = StringToDouble(words.Next());
    *this = read;
}

bool TorxCropRect::Equals(const TorxCropRect& other, bool circular) const
{
    if (circular)
        return centerX == other.centerX && centerY == other.centerY && radius == other.radius;
    if (enabled != other.enabled)
        return false;
    return !enabled || (left == other.left && right == other.right && top == other.top && bottom == other.bottom);
}

TvkRect TorxCropRect::GetPixelRect(bool circular, int width, int height) const
{
    if (!circular && !enabled)
        return {0, 0, width, height};
    const double longer = std::max(width, height);
    const double shorter = std::min(width, height);
    // At least 1, so an image without size still has a scale.
    const double g = std::max(longer, 1.0);
    std::int64_t x, y, w, h;
    if (circular)
    {
        // The circle may reach beyond the image: at 400 x 300 with radius 0.5 and no offset, r is
        // 200 and the result is (0, -50, 400, 400).
        const double r = g * FiniteOrZero(radius);
        x = RoundSingleToInt(g * FiniteOrZero(centerX) + longer * 0.5 - r);
        y = RoundSingleToInt(g * FiniteOrZero(centerY) + shorter * 0.5 - r);
        w = h = RoundSingleToInt(2 * r);
    }
    else
    {
        x = RoundSingleToInt(g * FiniteOrZero(left));
        y = RoundSingleToInt(g * FiniteOrZero(top));
        // Each edge is rounded by itself and the width is their difference, so the right edge does
        // not shift with the rounding of the left. In a 400 pixel wide image, 0.1 and 0.5 give x =
        // 40 and width 160.
        w = RoundSingleToInt(g * FiniteOrZero(right)) - x;
        h = RoundSingleToInt(g * FiniteOrZero(bottom)) - y;
    }
    // A portrait image was measured turned to landscape: turn the rectangle back.
    if (width < height)
        return {ClampToInt(y), ClampToInt(height - x - w), ClampToInt(h), ClampToInt(w)};
    return {ClampToInt(x), ClampToInt(y), ClampToInt(w), ClampToInt(h)};
}

void TorxCropRect::SetFromPixelRect(bool circular, const TvkRect& rect, int width, int height,
                                    TbqLockableObservable* owner)
{
    double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    bool full = false;
    if (circular)
    {
        // A rectangle 100 wide and 160 high moves y down by 30. The difference is formed in 64
        // bits, where two 32-bit sizes cannot overflow.
        if (rect.width != rect.height)
        {
            // The circle keeps the rectangle's width and its vertical middle.
            y += (static_cast<std::int64_t>(rect.height) - rect.width) / 2;
            h = w;
        }
    }
    else
        full = rect == TvkRect{0, 0, width, height};
    double imageWidth = width, imageHeight = height;
    if (width < height)
    {
        // Uses the old y and h, so it must be computed before they are replaced. In a 300 x 400
        // image (10, 20, 100, 200) becomes x = 400 - 20 - 200 = 180, y = 10, width 200, height
        // 100; GetPixelRect turns that back.
        const double turnedX = imageHeight - y - h;
        y = x;
        x = turnedX;
        std::swap(w, h);
        std::swap(imageWidth, imageHeight);
    }
    // After the swap imageWidth is the longer side; the fallback avoids a division by zero.
    const double s = imageWidth > 0 ? 1.0 / imageWidth : 1.0;
    const double l = full ? 0.0 : x;
    const double r = full ? 0.0 : x + w;
    const double t = full ? 0.0 : y;
    const double b = full ? 0.0 : y + h;
    // Starts from the present record, so setting the circle keeps the rectangle, and the reverse.
    TorxCropRect changed = *this;
    if (circular)
    {
        changed.radius = s * (r - l) / 2;
        // Circle centre minus image centre: from 100 to 300 in a width of 400 gives offset 0 and
        // radius 0.25.
        changed.centerX = s * (l + r - imageWidth) / 2;
        changed.centerY = s * (t + b - imageHeight) / 2;
    }
    else
    {
        changed.enabled = !full;
        changed.left = s * l;
        changed.right = s * r;
        changed.top = s * t;
        changed.bottom = s * b;
    }
    if (changed == *this)
        return;
    TorxOwnerUpdateLocker update(owner);
    Assign(changed, owner);
}
