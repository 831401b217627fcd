// The one loader of source images, by file name: OpenEXR, raw camera files through dcraw, or
// the image-file readers; and an image's photometric correction as the display shows it.
#pragma once

#include "TbqFileUtilities.h"

#include <wx/string.h>

class TorxProject;
class TvkMemBitmap;

// Replaces the bitmap's contents by the file. OpenEXR files come as float RGBA and raw files
// as 16-bit RGB whatever reduceTo8Bit says; floating-point images are never reduced; other
// 16-bit TIFF and PNG files come as 8-bit RGB or RGBA with reduceTo8Bit. The bitmap's progress
// object, when set, is reported to and checked. Anything but a regular file (a FIFO, a
// device, a folder) is refused with "无效的文件格式: <path>" before a reader opens it; a
// reader's failure that does not name the file comes after its path and ": ", since a
// project holds many photos.
void LoadSourceImage(const wxString& fileName, TvkMemBitmap& bitmap, bool reduceTo8Bit, bool honorExifOrientation);

// Refuses anything but a regular file with "无效的文件格式: <path>" without waiting: a FIFO
// would block a reader's open for good, deaf to every cancel. A file that cannot be opened
// passes, for its reader to name the failure. For the readers that do not go through
// LoadSourceImage.
void RefuseNonRegularFile(const wxString& fileName);

// Makes the bitmap a corrected copy of itself with the display form of the image's
// photometric correction, without vignetting (and without linearising for linear images);
// an index outside the project or a correction that changes nothing leaves it untouched.
// Takes the project's read lock.
void ApplyPhotometricCorrection(TorxProject& project, int imageIndex, TvkMemBitmap& bitmap);

