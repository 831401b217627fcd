// Every format other than TIFF through DevIL, which picks the format from the file name.
// Each call starts the libraries afresh and leaves no image behind in them.
#include "ml_image_files.h"

#include "ml_pen.h"
#include "ml_progress.h"
#include "ml_replacing_file.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <limits>
#include <stdexcept>

namespace seamweave
{
namespace
{
std::string devil_text(ILenum error)
{
    const char* text = iluErrorString(error);
    return text ? text : "";
}

// One bound image of the libraries, deleted on every way out; the origin is the top left
// for loading and saving alike, so DIB row 0 is the picture's top row as in TIFF files.
class devil_image
{
public:
    devil_image()
    {
        ilInit();
        iluInit();
        // A stale error (one that ilDetermineType leaves, for instance) would fail the next
        // good call.
        while (ilGetError() != IL_NO_ERROR)
        {
        }
        ilGenImages(1, &m_name);
        ilBindImage(m_name);
        ilActiveImage(0);
        ilEnable(IL_ORIGIN_SET);
        ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
    }
    ~devil_image() { ilDeleteImages(1, &m_name); }
    devil_image(const devil_image&) = delete;
    devil_image& operator=(const devil_image&) = delete;

private:
    ILuint m_name = 0;
};

std::runtime_error pixel_format_error(const std::string& name)
{
    return std::runtime_error("not supported image pixel format, must be 24 or 32 bit per pixel  \n While loading image: " +
                              name);
}
}

dib_ptr read_devil(const std::string& name, i_progress* progress)
{
    const progress_scope scope(progress, "IL Loading from file");
    const devil_image image;
    const ILboolean loaded = ilLoadImage(name.c_str());
    const ILenum error = ilGetError();
    if (error != IL_NO_ERROR || !loaded)
        throw std::runtime_error("DEVIL Error : " + devil_text(error) + " \n While loading image: " + name);
    set_position(progress, 75);
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    if (format != IL_RGBA && format != IL_RGB)
        ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);
    set_position(progress, 80);
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILint bytes_per_pixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
    if (bytes_per_pixel != 3 && bytes_per_pixel != 4)
        throw pixel_format_error(name);
    // The data is read only where the library holds as many bytes as the size says.
    const std::uint8_t* data = ilGetData();
    if (width <= 0 || height <= 0 || data == nullptr ||
        std::int64_t{width} * height * bytes_per_pixel != ilGetInteger(IL_IMAGE_SIZE_OF_DATA))
        throw pixel_format_error(name);
    const dib_ptr dib = create_dib(width, height, 32, false);
    const pen_handle pen = dib->create_pen();
    for (std::int32_t y = 0; y < height; ++y)
    {
        pen->move_to(0, y);
        for (std::int32_t x = 0; x < width; ++x, data += bytes_per_pixel, pen->next())
            pen->set_byte4({data[0], data[1], data[2], bytes_per_pixel == 4 ? data[3] : std::uint8_t{255}});
        set_position(progress, 80 + static_cast<double>(std::int64_t{y} * 15 / height));
    }
    set_position(progress, 100);
    return dib;
}

void write_devil(const std::string& name, const dib_ptr& dib, i_progress* progress)
{
    const progress_scope scope(progress, "IL Saving to file");
    const dib_area area(dib.get());
    const devil_image image;
    if (!ilTexImage(static_cast<ILuint>(area.width), static_cast<ILuint>(area.height), 1, 4, IL_RGBA,
                    IL_UNSIGNED_BYTE, nullptr))
        throw std::runtime_error("DEVIL Error : Can't create image");
    // A created image counts as lower-left whatever the origin setting, and the savers would
    // flip it; its rows are filled top first.
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILint bytes_per_pixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
    std::uint8_t* data = ilGetData();
    // The library sizes images in 32 bits; a wrapped size holds fewer bytes than the rows.
    if (width != area.width || height != area.height || bytes_per_pixel < 3 || bytes_per_pixel > 4 || !data ||
        std::int64_t{width} * height * bytes_per_pixel != ilGetInteger(IL_IMAGE_SIZE_OF_DATA))
        throw std::runtime_error("DEVIL Error : Can't create image");
    const pen_handle pen = dib->create_pen();
    for (std::int32_t y = 0; y < height; ++y)
    {
        pen->move_to(0, y);
        for (std::int32_t x = 0; x < width; ++x, data += bytes_per_pixel, pen->next())
        {
            const byte4 pixel = pen->get_byte4();
            std::memcpy(data, pixel.data(), static_cast<std::size_t>(bytes_per_pixel));
        }
        set_position(progress, static_cast<double>(std::int64_t{y} * 100 / height));
    }
    const std::string failure = "DEVIL Error : ";
    const std::string saving = " \n While saving image: " + name;
    try
    {
        replacing_file file(name);
        // Saving through our own stream: DevIL does not report failed writes (a full disk
        // or a file size limit), the stream's error state does.
        std::FILE* stream = fdopen(file.take_descriptor(), "wb");
        if (stream == nullptr)
        {
            const int error = errno;
            throw std::system_error(error, std::generic_category(), "fdopen");
        }
        const ILenum type = ilTypeFromExt(name.c_str());
        const ILuint result = ilSaveF(type, stream);
        ILenum error = ilGetError();
        const bool written = std::fflush(stream) == 0 && !std::ferror(stream);
        const long length = std::ftell(stream);
        const bool closed = std::fclose(stream) == 0;
        // ilSaveF passes the savers' byte counts through a boolean, so an output whose size
        // is a multiple of 256 comes back as 0 with no error: the error code tells failure.
        bool saved = result != 0 || (error == IL_NO_ERROR && length > 0);
        if (!saved && error == IL_INVALID_ENUM && type != IL_TYPE_UNKNOWN)
        {
            // A format that DevIL writes only by file name (PCX, raw, C header): saved under
            // the temporary name, which keeps the extension. Its write errors go unseen.
            ilEnable(IL_FILE_OVERWRITE);
            saved = ilSaveImage(file.path().c_str()) != 0;
            error = ilGetError();
        }
        if (!saved)
            throw std::runtime_error(failure + devil_text(error == IL_NO_ERROR ? IL_INVALID_EXTENSION : error) + saving);
        if (!written || !closed)
            throw std::runtime_error(failure + devil_text(IL_FILE_WRITE_ERROR) + saving);
        file.commit();
    }
    catch (const std::system_error&)
    {
        throw std::runtime_error(failure + devil_text(IL_COULD_NOT_OPEN_FILE) + saving);
    }
}
}
