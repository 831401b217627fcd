// OpenEXR files: the name test, the size probe, loading into float RGBA and saving as half RGB(A).
#pragma once

#include "TvkPixelFormat.h"

#include <wx/string.h>

class TvkMemBitmap;

// Runs OpenEXR's one-time initialisation; any thread may call it any number of times.
void InitOpenEXR();
// True for a name whose extension is "exr" in any case; the file is not opened.
bool IsEXRFile(const wxString& name);
// The display window's size; the format is always four float channels. OpenEXR's errors
// throw their text; an empty display window "无效的文件格式".
void GetEXRFileInfo(const wxString& name, int& width, int& height, TvkPixelFormat& format);
// The display window as four float channels; pixels outside the data window are 0.
void LoadEXRFile(TvkMemBitmap& bitmap, const wxString& name);
// Half-float R, G, B and (when the bitmap has alpha and noAlpha is clear) A, PIZ compressed;
// a grey bitmap gives R = G = B. Written beside the file and renamed over it when complete.
void SaveEXRFile(TvkMemBitmap& bitmap, const wxString& name, bool noAlpha);
