// The sizes a bitmap can have: the widest its line layout holds, and the refusal of a size
// without pixels where work needs some.
#pragma once

// The widest bitmap whose lines of pixels of that many bytes the layout can hold; a wider one
// fails with "位图尺寸太大".
int MaxBitmapWidth(int bytesPerPixel);
// Refuses a size of no pixels: "位图尺寸不能为负数!" for a negative side, "位图尺寸不能为零!"
// for a side of 0.
void RequirePixels(int width, int height);
