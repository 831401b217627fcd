// One job of the bitmap collection's pool: which bitmap of which image (and preview
// collection) to make, and the content stamp it is made for.
#pragma once

#include <compare>
#include <cstdint>

struct TorxBitmapJob
{
    // 0 source, 1 scaled, 2 thumbnail, 3 warped (TorxProjectBitmapCollection::BitmapType).
    int bitmaptype = 0;
    int imageindex = -1;
    // -1 for the types that belong to no preview collection.
    int collectionindex = -1;
    // The slot's wanted stamp when the job was chosen.
    std::uint32_t stamp = 0;

    // Type, image and collection as signed numbers, then the stamp unsigned: the first three
    // fields order jobs as their requests are ordered.
    friend auto operator<=>(const TorxBitmapJob&, const TorxBitmapJob&) = default;
};
