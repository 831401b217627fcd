// Names of the tags that a directory dump prints, by directory type.
#pragma once

// The TIFF 6.0, EXIF 2.2 or Nikon name of the tag in a directory of the type; null when unnamed.
const char* GetEXIFTagName(int directoryType, int tag);
