// libjpeg glue: source and destination managers over Tvk64BitStream, the error exit, and the JPEG size probe.
#include "TvkJpegGlue.h"

#include "TbqLocalText.h"
#include "Tvk64BitStream.h"
#include "TvkEXIFStreamIO.h"
#include "TvkException.h"
#include "TvkImageFileType.h"
#include "TvkJpegWarnings.h"
#include "TvkTranslation.h"

#include <jerror.h>
#include <wx/log.h>

#include <algorithm>
#include <utility>

namespace
{
// Size of the input buffer and of each read from the stream, so a decoder usually leaves the
// stream beyond the last byte it used.
constexpr int kSourceBytes = 4096;
// As large as the buffer of libjpeg's own file destination; a scan coded outside libjpeg
// bypasses it.
constexpr int kDestinationBytes = 4096;

// libjpeg sees only pub, which must stay the first member so that its pointer casts back to the
// whole struct. It lives in libjpeg's pool and no destructor runs, so members must be plain data.
struct StreamSource
{
    jpeg_source_mgr pub;
    Tvk64BitStream* stream;
    JOCTET* buffer;
    // TRUE from init_source until the first fill that delivers bytes; tells an empty stream from
    // one that ends early.
    boolean startOfFile;
};

// Laid out like StreamSource, with pub first for the cast. The struct lasts as long as the
// compressor, but its buffer is allocated anew for each image.
struct StreamDestination
{
    jpeg_destination_mgr pub;
    Tvk64BitStream* stream;
    JOCTET* buffer;
};

// The stream's message, kept for the caller that throws once libjpeg has given up.
void KeepStreamFailure(j_common_ptr common)
{
    try
    {
        // Rethrows the exception being handled to sort it by type, so this may run only inside a
        // catch block. Anything but a TvkException leaves streamFailure as it was, and libjpeg's
        // own message is used.
        throw;
    }
    catch (const TvkException& error)
    {
        reinterpret_cast<TvkJpegErrorManager*>(common->err)->streamFailure = error.GetMessage();
    }
    catch (...)
    {
    }
}

// Stream calls may throw; no exception may cross libjpeg's frames, so failures become counts.
int ReadSome(j_common_ptr common, Tvk64BitStream& stream, JOCTET* buffer, int count)
{
    try
    {
        return stream.Read(buffer, count);
    }
    catch (...)
    {
        KeepStreamFailure(common);
        // Negative, because 0 already means the end of the stream.
        return -1;
    }
}

bool WriteAll(j_common_ptr common, Tvk64BitStream& stream, const JOCTET* buffer, int count)
{
    try
    {
        // A short write fails without an exception, so streamFailure stays empty and libjpeg's
        // write error gives the reason.
        return stream.Write(buffer, count) == count;
    }
    catch (...)
    {
        KeepStreamFailure(common);
        return false;
    }
}

j_common_ptr Common(j_compress_ptr compressor)
{
    return reinterpret_cast<j_common_ptr>(compressor);
}

// Keeps the reason of a warning that loses pixels and returns true, else logs it.
bool NoteWarning(j_common_ptr common)
{
    auto& manager = *reinterpret_cast<TvkJpegErrorManager*>(common->err);
    const int code = common->err->msg_code;
    if (code == JWRN_JPEG_EOF)
    {
        // Returning false lets decoding go on to the fake end marker; whether pixels are missing
        // is judged later from this flag.
        manager.inputEnded = true;
        return false;
    }
    const TvkJpegWarning warning = DescribeJpegWarning(common);
    if (warning.losesPixels)
    {
        manager.damage = warning.text;
        return true;
    }
    LogJpegWarning(manager, code, warning.text);
    return false;
}

// Trace messages (level 0 and up) stay unshown, as libjpeg's trace level 0 keeps them. The
// jump leaves from this frame, which holds no object with a destructor.
void EmitMessage(j_common_ptr common, int level)
{
    if (level >= 0)
        return;
    // A replaced emit_message must keep libjpeg's count of warnings itself.
    ++common->err->num_warnings;
    if (NoteWarning(common))
        JpegErrorExit(common);
}

void JpegInitSource(j_decompress_ptr decompressor)
{
    reinterpret_cast<StreamSource*>(decompressor->src)->startOfFile = TRUE;
}

// Called when the buffer is used up. It returns TRUE or leaves through the error exit, so libjpeg
// never suspends waiting for data.
boolean JpegFillInputBuffer(j_decompress_ptr decompressor)
{
    auto* source = reinterpret_cast<StreamSource*>(decompressor->src);
    int count = ReadSome(reinterpret_cast<j_common_ptr>(decompressor), *source->stream, source->buffer, kSourceBytes);
    if (count < 0)
        ERREXIT(decompressor, JERR_FILE_READ);
    if (count == 0)
    {
        if (source->startOfFile)
            ERREXIT(decompressor, JERR_INPUT_EMPTY);
        // Comes back here, since EmitMessage only sets inputEnded for this code. The two bytes
        // that follow form an end-of-image marker, and every later fill at the end supplies it
        // again, so the decoder cannot run on without input.
        WARNMS(decompressor, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = static_cast<std::size_t>(count);
    source->startOfFile = FALSE;
    return TRUE;
}

void JpegSkipInputData(j_decompress_ptr decompressor, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = decompressor->src;
    // With 1000 bytes buffered and 6000 to skip, 5000 remain after the first pass and 904 after a
    // full block of 4096; the last step then moves 904 bytes into the next block. Past the
    // stream's end each fill yields two bytes, so the loop still ends.
    while (count > static_cast<long>(source->bytes_in_buffer))
    {
        count -= static_cast<long>(source->bytes_in_buffer);
        JpegFillInputBuffer(decompressor);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Nothing to release: the buffer belongs to libjpeg's pool and the stream to the caller.
void JpegTermSource(j_decompress_ptr) {}

void JpegInitDestination(j_compress_ptr compressor)
{
    auto* destination = reinterpret_cast<StreamDestination*>(compressor->dest);
    // Image pool: libjpeg frees the buffer when the image is finished or aborted, and
    // jpeg_start_compress calls this again for the next one.
    destination->buffer = static_cast<JOCTET*>(
        (*compressor->mem->alloc_small)(reinterpret_cast<j_common_ptr>(compressor), JPOOL_IMAGE, kDestinationBytes));
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kDestinationBytes;
}

boolean JpegEmptyOutputBuffer(j_compress_ptr compressor)
{
    auto* destination = reinterpret_cast<StreamDestination*>(compressor->dest);
    // Writes the whole buffer whatever free_in_buffer says, since libjpeg calls this only when the
    // buffer is full and may not have updated the fields in pub.
    if (!WriteAll(Common(compressor), *destination->stream, destination->buffer, kDestinationBytes))
        ERREXIT(compressor, JERR_FILE_WRITE);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kDestinationBytes;
    return TRUE;
}

// Runs from jpeg_finish_compress and writes the tail: with 4000 bytes free, the 96 held. A
// compressor destroyed without finishing never writes it.
void JpegTermDestination(j_compress_ptr compressor)
{
    auto* destination = reinterpret_cast<StreamDestination*>(compressor->dest);
    const int count = kDestinationBytes - static_cast<int>(destination->pub.free_in_buffer);
    if (count > 0 && !WriteAll(Common(compressor), *destination->stream, destination->buffer, count))
        ERREXIT(compressor, JERR_FILE_WRITE);
}

// The frame size, with the setjmp in this frame, so that the jump skips no destructor; false
// with the reason on failure. A colour space no reader can turn into RGB fails as the reader
// would fail on it. The header's warnings are the reader's to show.
bool ReadJpegFrameSize(Tvk64BitStream& stream, int& width, int& height, wxString& reason)
{
    // Zeroed, so that if creation itself fails, the destroy call after the jump finds no memory
    // manager and does nothing.
    jpeg_decompress_struct decompressor{};
    TvkJpegErrorManager errors;
    errors.logWarnings = false;
    decompressor.err = SetJpegErrorManager(errors);
    if (setjmp(errors.jump))
    {
        reason = GetJpegFailureReason(reinterpret_cast<j_common_ptr>(&decompressor));
        jpeg_destroy_decompress(&decompressor);
        return false;
    }
    jpeg_create_decompress(&decompressor);
    SetJpegStreamSource(&decompressor, stream);
    // TRUE makes a file that holds only tables and no image an error. Reading stops at the first
    // scan header.
    jpeg_read_header(&decompressor, TRUE);
    if (JpegOutputColourSpace(decompressor) == JCS_UNKNOWN)
        ERREXIT(&decompressor, JERR_CONVERSION_NOTIMPL);
    width = static_cast<int>(decompressor.image_width);
    height = static_cast<int>(decompressor.image_height);
    jpeg_destroy_decompress(&decompressor);
    return true;
}
}

jpeg_error_mgr* SetJpegErrorManager(TvkJpegErrorManager& manager)
{
    // Fills in every standard routine first, so the two overrides must follow. The manager must
    // outlive the libjpeg object that points to it.
    jpeg_error_mgr* errors = jpeg_std_error(&manager.pub);
    errors->error_exit = JpegErrorExit;
    errors->emit_message = EmitMessage;
    return errors;
}

void LogJpegWarning(TvkJpegErrorManager& manager, int kind, const wxString& text)
{
    std::vector<int>& logged = manager.loggedWarnings;
    if (!manager.logWarnings || std::find(logged.begin(), logged.end(), kind) != logged.end())
        return;
    logged.push_back(kind);
    // The text is passed as an argument, since a percent sign in a file name would otherwise be
    // read as a format.
    wxLogWarning("%s", manager.sourceName.empty() ? text : manager.sourceName + ": " + text);
}

void JpegErrorExit(j_common_ptr common)
{
    // The 1 makes setjmp return non-zero, its failure branch. The frame that called setjmp must
    // still be active.
    std::longjmp(reinterpret_cast<TvkJpegErrorManager*>(common->err)->jump, 1);
}

wxString GetJpegErrorText(j_common_ptr common)
{
    char message[JMSG_LENGTH_MAX];
    (*common->err->format_message)(common, message);
    return LocalTextToString(message);
}

J_COLOR_SPACE JpegOutputColourSpace(const jpeg_decompress_struct& info)
{
    switch (info.jpeg_color_space)
    {
    case JCS_CMYK:
    case JCS_YCCK:
        return JCS_CMYK;
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        return JCS_RGB;
    default:
        return JCS_UNKNOWN;
    }
}

void ThrowJpegFailure(j_common_ptr common, const char* prefix)
{
    // The stream's message stands alone, without the prefix. Call this only after the jump has
    // left libjpeg's frames, because it throws.
    const wxString& streamFailure = reinterpret_cast<TvkJpegErrorManager*>(common->err)->streamFailure;
    if (!streamFailure.empty())
        throw TvkException(streamFailure);
    throw TvkException(TranslateText(wxString::FromUTF8(prefix)) + GetJpegFailureReason(common));
}

wxString GetJpegFailureReason(j_common_ptr common)
{
    const auto& manager = *reinterpret_cast<TvkJpegErrorManager*>(common->err);
    // Whatever stopped libjpeg after the data ran out, the missing data is the reason; so it
    // is of a stream too short for the blocks its header declares.
    if (manager.inputEnded || common->err->msg_code == JERR_INPUT_EOF)
        return JpegTruncationText();
    return manager.damage.empty() ? GetJpegErrorText(common) : manager.damage;
}

bool JpegDataEndedEarly(const jpeg_decompress_struct& info)
{
    if (info.arith_code)
        return true;
    for (int c = 0; c < info.num_components; ++c)
    {
        // libjpeg keeps a component's quantisation table from its first scan on.
        if (!info.comp_info[c].quant_table)
            return true;
        if (!info.progressive_mode || !info.coef_bits)
            continue;
        // An entry is -1 for a coefficient not yet coded, else the number of low bits still
        // missing. A first scan that leaves out one bit stores 1, and its refinement scan brings
        // that to 0.
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0)
                return true;
    }
    return false;
}

void SetJpegStreamSource(j_decompress_ptr decompressor, Tvk64BitStream& stream)
{
    // A second call reuses the struct and buffer, so src must have come from here. The
    // decompressor must already be created, since its memory manager does the allocating.
    if (!decompressor->src)
    {
        const auto common = reinterpret_cast<j_common_ptr>(decompressor);
        auto* source = static_cast<StreamSource*>(
            (*decompressor->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(StreamSource)));
        source->buffer =
            static_cast<JOCTET*>((*decompressor->mem->alloc_small)(common, JPOOL_PERMANENT, kSourceBytes));
        decompressor->src = &source->pub;
    }
    auto* source = reinterpret_cast<StreamSource*>(decompressor->src);
    source->pub.init_source = JpegInitSource;
    source->pub.fill_input_buffer = JpegFillInputBuffer;
    source->pub.skip_input_data = JpegSkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = JpegTermSource;
    source->stream = &stream;
    // An empty buffer makes the first read call the fill routine and drops bytes left over from an
    // earlier stream.
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
}

void SetJpegStreamDestination(j_compress_ptr compressor, Tvk64BitStream& stream)
{
    if (!compressor->dest)
        compressor->dest = static_cast<jpeg_destination_mgr*>((*compressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(compressor), JPOOL_PERMANENT, sizeof(StreamDestination)));
    auto* destination = reinterpret_cast<StreamDestination*>(compressor->dest);
    destination->pub.init_destination = JpegInitDestination;
    destination->pub.empty_output_buffer = JpegEmptyOutputBuffer;
    destination->pub.term_destination = JpegTermDestination;
    destination->stream = &stream;
}

void WriteJpegStreamBytes(j_compress_ptr compressor, const JOCTET* bytes, std::size_t count)
{
    auto* destination = reinterpret_cast<StreamDestination*>(compressor->dest);
    // The held bytes, such as headers, come first in the file and must go out before the caller's.
    // Resetting the buffer afterwards keeps JpegTermDestination from writing them twice.
    const int held = kDestinationBytes - static_cast<int>(destination->pub.free_in_buffer);
    if (held > 0 && !WriteAll(Common(compressor), *destination->stream, destination->buffer, held))
        ERREXIT(compressor, JERR_FILE_WRITE);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kDestinationBytes;
    // The stream takes an int count.
    constexpr std::size_t kMostPerWrite = std::size_t{1} << 30;
    // 2.5 GiB, for example, goes out as 1, 1 and 0.5 GiB.
    for (std::size_t done = 0; done < count; done += kMostPerWrite)
    {
        const auto part = static_cast<int>(std::min(count - done, kMostPerWrite));
        if (!WriteAll(Common(compressor), *destination->stream, bytes + done, part))
            ERREXIT(compressor, JERR_FILE_WRITE);
    }
}

void GetJpegFileInfo(Tvk64BitStream& stream, int* width, int* height, bool honourExif, int* orientation)
{
    int degrees = 0;
    if (honourExif || orientation)
    {
        SeekTo(stream, 0);
        if (orientation)
            *orientation = 0;
        try
        {
            // When this throws, both results keep their 0. With honourExif the turn goes to
            // degrees, and orientation, if given, stays 0 because the size already reflects the
            // turn.
            const int turn = GetStreamExifOrientation(stream);
            (honourExif ? degrees : *orientation) = turn;
        }
        catch (const TvkException&)
        {
            // The orientation is best effort: a file without readable EXIF data is not turned.
        }
        // The EXIF search moved the stream, and the header must be read from the start. When no
        // EXIF was asked for, reading begins at the caller's position instead.
        SeekTo(stream, 0);
    }
    int frameWidth = 0, frameHeight = 0;
    wxString reason;
    if (!ReadJpegFrameSize(stream, frameWidth, frameHeight, reason))
        throw TvkException(TranslateText(wxString::FromUTF8("错误读取 JPEG 文件: ")) + reason);
    // A 4000 by 3000 frame turned by 90 degrees is reported as 3000 by 4000; a turn of 180 keeps
    // the sides.
    if (degrees == 90 || degrees == 270)
        std::swap(frameWidth, frameHeight);
    if (width)
        *width = frameWidth;
    if (height)
        *height = frameHeight;
}
