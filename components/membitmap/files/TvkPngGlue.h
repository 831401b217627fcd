// libpng glue: opening a PNG stream with the system's error, warning and read functions, and the PNG size probe.
#pragma once

#include "TvkPixelFormat.h"

#include <png.h>
#include <wx/string.h>

class Tvk64BitStream;

// Checks the signature, creates the read and info structures over the stream (not owned) and
// reads the chunks before the image data; the caller destroys both with png_destroy_read_struct.
// Failures throw, after destroying what was created.
void OpenPngStream(Tvk64BitStream& stream, png_structp& png, png_infop& info);
inline void OpenPNGStream(Tvk64BitStream& stream, png_structp& png, png_infop& info)
{
    OpenPngStream(stream, png, info);
}

// libpng errors jump (png_longjmp) to the caller's setjmp (png_jmpbuf); the caller then throws
// TakePngErrorText. Warnings go to the wx log. The jump buffer that OpenPngStream set is stale
// once it returned: every later libpng call runs inside RunPngStep.
void PngErrorHandler(png_structp png, png_const_charp message);
void PngWarningHandler(png_structp png, png_const_charp message);
// Reads exactly length bytes or fails the read with "文件意外地结束".
void PngReadData(png_structp png, png_bytep bytes, png_size_t length);
// The message of the calling thread's last libpng error.
wxString TakePngErrorText();

// Runs step, which makes only libpng calls, with png's jump buffer set in a frame that holds
// no object with a destructor; false when libpng failed.
template <class Step>
bool RunPngStep(png_structp png, Step& step)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    step();
    return true;
}

void GetPngFileInfo(Tvk64BitStream& stream, int* width, int* height, TvkPixelFormat* format);
inline void GetPNGFileInfo(Tvk64BitStream& stream, int* width, int* height, TvkPixelFormat* format)
{
    GetPngFileInfo(stream, width, height, format);
}
