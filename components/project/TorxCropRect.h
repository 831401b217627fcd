// The crop of a project or of one image: a rectangle and, for circular fisheyes, a circle.
#pragma once

#include "TvkRect.h"

#include <wx/string.h>

class TbqLockableObservable;

// Fractions of the image's longer side, measured in the image's landscape orientation: a
// portrait image is turned a quarter turn so that its height becomes the x axis. The
// rectangle uses the four edges and enabled; circular fisheyes use the circle instead,
// whatever enabled says.
struct TorxCropRect
{
    bool enabled = false;
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    // The circle centre's offset from the image centre, and its radius.
    double centerX = 0.0;
    double centerY = 0.0;
    double radius = 0.5;

    // Only an enabled crop is cleared: disabled, the four edges 0 (the circle stays), and with
    // an owner one notification for the whole record. A disabled crop is left as it is.
    void Clear(TbqLockableObservable* owner);
    // Nothing when all eight fields are equal; otherwise all are copied at once and, with an
    // owner, one notification for the whole record follows. Takes no lock of its own.
    void Assign(const TorxCropRect& source, TbqLockableObservable* owner);

    // "enabled left top right bottom centerX centerY radius": top comes before right.
    wxString Format() const;
    // Reads all eight words; a missing or malformed one throws the conversion's message and
    // leaves the record as it was.
    void Parse(const wxString& text);
    // Circular: the circles are equal. Otherwise two disabled crops are equal, and two
    // enabled ones when their edges are.
    bool Equals(const TorxCropRect& other, bool circular) const;

    // (left, top, width, height) in pixels of an image of that size; the whole image for a
    // disabled rectangle. Values that are not finite count as 0.
    TvkRect GetPixelRect(bool circular, int width, int height) const;
    // The crop of a pixel rectangle; a circle takes the width as its diameter, a rectangle
    // equal to the whole image disables the crop. Stores and notifies the owner (under its
    // write lock) only when something changed.
    void SetFromPixelRect(bool circular, const TvkRect& rect, int width, int height, TbqLockableObservable* owner);

    friend bool operator==(const TorxCropRect&, const TorxCropRect&) = default;
};
