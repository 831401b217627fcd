// The PhiloSphere paper model: a panorama cut into the 26 faces of a rhombicuboctahedron,
// rendered as flat views and laid out as nets on two printable images.
#pragma once

#include "TbqLockableObservable.h"

#include <wx/string.h>

class TvkMemBitmap;
class TvkMultiLevelProgress;

// Kept under "PhiloSphereWidth" and "PhiloSphereJPEGQuality".
class TorxPhiloSphereSettings : public TbqLockableObservable
{
public:
    // The long side of both images.
    int outputWidth = 2500;
    int jpegQuality = 95;
};

// Everything the nets' layout derives from the output width W.
struct TorxPhiloSphereSizes
{
    int face;          // h: five faces take 95 % of W
    int triangleTile;  // m: the height of a triangle's tile
    int triangle;      // w: the height of the triangle
    int half;          // half a face, rounded
    int margin;        // t
    int bandHeight;    // 3h + 2t: image 1's height and image 2's width
};

TorxPhiloSphereSizes GetPhiloSphereSizes(int width);

// Image 1 (W x 3h + 2t) and image 2 (3h + 2t x W), 8-bit RGB, with every face and guide line.
void RenderPhiloSphere(TvkMultiLevelProgress* progress, const wxString& path, TvkMemBitmap& image1,
                       TvkMemBitmap& image2, const TorxPhiloSphereSettings& settings);
// A rectilinear view of the panorama, always taken as a full 360 x 180 degree equirectangular image.
void RenderPhiloSphereView(TvkMultiLevelProgress* progress, TvkMemBitmap& panorama, TvkMemBitmap& tile, double fov,
                           double yaw, double pitch, double roll, int width, int height);
// Whitens the tile outside its triangle and marks the apex row with two black lines.
void MaskPhiloSphereTriangle(TvkMemBitmap& tile, bool apexDown);
// The panorama's path without its extension, then "_philo<n>.jpg".
wxString GetPhiloSpherePartFileName(const wxString& path, int part);
