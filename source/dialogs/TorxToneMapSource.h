// What the tone-mapping dialog makes of a loaded image before the tone mapper sees it: linear
// float samples, the 2:1 shape of a full panorama, and the reduced preview copy.
#pragma once

class TvkMemBitmap;
class TvkMultiLevelProgress;
class wxSize;

// The tone mapper works on linear light: 8- and 16-bit samples v (0..1) become float v^2.2
// through the 500-entry gamma table; a float image is left as it is. Alpha is kept.
void LinearizeSource(TvkMemBitmap& bitmap);
// Whether an image of that size looks like a full 360 x 180 degree equirectangular panorama:
// height width / 2 or (width + 1) / 2 in whole pixels.
bool IsHalfAsHighAsWide(int width, int height);
// preview becomes the full-size source reduced to size, or a byte-exact copy of it when size
// reaches the source's width or height (nothing to gain from resampling). Reports to progress.
void MakePreviewSource(TvkMemBitmap& full, const wxSize& size, TvkMemBitmap& preview, TvkMultiLevelProgress* progress);
