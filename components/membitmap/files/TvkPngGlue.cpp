// libpng glue: opening a PNG stream with the system's error, warning and read functions, and the PNG size probe.
#include "TvkPngGlue.h"

#include "TbqLocalText.h"
#include "Tvk64BitStream.h"
#include "TvkEXIFStreamIO.h"
#include "TvkException.h"
#include "TvkImageFileType.h"
#include "TvkTranslation.h"

#include <wx/log.h>

#include <cstring>

namespace
{
// libpng hands its message to the error function, which must jump away; the text waits here
// for the thread's caller, which runs no other libpng call before taking it.
thread_local char t_ErrorText[512];

void KeepErrorText(const char* text)
{
    if (text == t_ErrorText)
        return;
    std::strncpy(t_ErrorText, text ? text : "", sizeof t_ErrorText - 1);
    t_ErrorText[sizeof t_ErrorText - 1] = '\0';
}

// png_read_info with its own setjmp, in a frame without objects that have destructors.
bool ReadPngInfo(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

// Destroys the structures when the probe ends, also by an exception.
struct PngStructures
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngStructures()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};
}

void PngErrorHandler(png_structp png, png_const_charp message)
{
    KeepErrorText(message);
    png_longjmp(png, 1);
}

void PngWarningHandler(png_structp, png_const_charp message)
{
    wxLogWarning("%s", LocalTextToString(message ? message : ""));
}

void PngReadData(png_structp png, png_bytep bytes, png_size_t length)
{
    auto* stream = static_cast<Tvk64BitStream*>(png_get_io_ptr(png));
    bool complete = false, failed = false;
    try
    {
        complete = stream->Read(bytes, static_cast<int>(length)) == static_cast<int>(length);
    }
    catch (const TvkException& e)
    {
        KeepErrorText(e.GetMessage().utf8_str());
        failed = true;
    }
    // The jump leaves only after the handler has ended, so no exception is left behind.
    if (failed)
        png_error(png, t_ErrorText);
    if (!complete)
        png_error(png, "文件意外地结束");
}

wxString TakePngErrorText()
{
    return TranslateText(LocalTextToString(t_ErrorText));
}

void OpenPngStream(Tvk64BitStream& stream, png_structp& png, png_infop& info)
{
    png_byte signature[8] = {0};
    const int count = stream.Read(signature, 8);
    if (count <= 0 || png_sig_cmp(signature, 0, static_cast<std::size_t>(count)) != 0)
        ThrowExifError("不是一个有效的 PNG 文件");
    PngStructures created;
    created.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorHandler, PngWarningHandler);
    if (!created.png)
        ThrowExifError("png_create_read_struct 失败");
    created.info = png_create_info_struct(created.png);
    if (!created.info)
        ThrowExifError("png_create_info_struct 失败");
    png_set_read_fn(created.png, &stream, PngReadData);
    png_set_sig_bytes(created.png, 8);
    // Profiles that libpng's sRGB check dislikes would otherwise be dropped unseen.
    png_set_option(created.png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    if (!ReadPngInfo(created.png, created.info))
        throw TvkException(TakePngErrorText());
    png = created.png;
    info = created.info;
    created.png = nullptr;
    created.info = nullptr;
}

void GetPngFileInfo(Tvk64BitStream& stream, int* width, int* height, TvkPixelFormat* format)
{
    PngStructures opened;
    OpenPngStream(stream, opened.png, opened.info);
    png_uint_32 pngWidth = 0, pngHeight = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(opened.png, opened.info, &pngWidth, &pngHeight, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    const TvkPixelFormat pixelFormat = GetPngPixelFormat(colorType, bitDepth);
    if (width)
        *width = static_cast<int>(pngWidth);
    if (height)
        *height = static_cast<int>(pngHeight);
    if (format)
        *format = pixelFormat;
}
