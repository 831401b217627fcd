// libjpeg glue: source and destination managers over Tvk64BitStream, the error exit, and the JPEG size probe.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <wx/string.h>

class Tvk64BitStream;

// The error manager of the JPEG readers and writers: the standard one with JpegErrorExit,
// followed by the jump buffer that the caller sets before its first libjpeg call. A warning
// that loses pixels (TvkJpegWarnings.h) is an error; the others go to the wx log in the
// program's words, once per kind, behind the source's name.
struct TvkJpegErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // The stream's own message when a read or write of the stream failed: it names the file
    // and the system's reason, where libjpeg would only guess at one in English.
    wxString streamFailure;
    // The reason of the warning that stopped the decoder.
    wxString damage;
    // The stream ran out before the end-of-image marker. Whether pixels were lost depends on
    // how far the decoder had got (JpegDataEndedEarly).
    bool inputEnded = false;
    // Warnings of a probe are left to the decoder that reads the pixels.
    bool logWarnings = true;
    // Named in the warnings; none for a stream without a file.
    wxString sourceName;
    // The warning kinds already logged.
    std::vector<int> loggedWarnings;
};

// Installs the standard routines with JpegErrorExit and the warnings above.
jpeg_error_mgr* SetJpegErrorManager(TvkJpegErrorManager& manager);
// Logs a warning that loses no pixels, unless the manager's warnings are off or one of that
// kind was logged already.
void LogJpegWarning(TvkJpegErrorManager& manager, int kind, const wxString& text);
// Jumps to the jump buffer of the TvkJpegErrorManager behind the common struct.
[[noreturn]] void JpegErrorExit(j_common_ptr common);
// libjpeg's message of the last error, decoded from the local 8-bit text.
wxString GetJpegErrorText(j_common_ptr common);
// Why libjpeg stopped: the data's early end, the damage a warning found, or libjpeg's message.
wxString GetJpegFailureReason(j_common_ptr common);
// Throws the stream's failure when a stream call made libjpeg fail, else the translated
// prefix followed by GetJpegFailureReason.
[[noreturn]] void ThrowJpegFailure(j_common_ptr common, const char* prefix);

// The colour space a reader asks libjpeg for once the header is read: CMYK for the print
// files (CMYK, and YCCK, which libjpeg turns into CMYK), which the reader turns into RGB
// itself; RGB for every other space libjpeg turns into RGB; JCS_UNKNOWN for the rest.
J_COLOR_SPACE JpegOutputColourSpace(const jpeg_decompress_struct& info);

// Whether a decoder whose input ended (TvkJpegErrorManager::inputEnded) lacks image data:
// after the input is absorbed, a component never scanned or a progressive coefficient short of
// its full precision; an arithmetic-coded file at any time, since libjpeg pads its data without
// a warning. A Huffman decoder that runs short says so itself (JWRN_HIT_MARKER).
bool JpegDataEndedEarly(const jpeg_decompress_struct& info);

// Reads the compressed data from the stream's position (not owned). A stream that ends early
// gets a fake end-of-image marker and sets inputEnded; an empty one fails with
// JERR_INPUT_EMPTY.
void SetJpegStreamSource(j_decompress_ptr decompressor, Tvk64BitStream& stream);
// Writes the compressed data to the stream's position in blocks of 4096 bytes; a short write
// fails with JERR_FILE_WRITE.
void SetJpegStreamDestination(j_compress_ptr compressor, Tvk64BitStream& stream);
// Writes the bytes to the stream of a compressor with SetJpegStreamDestination, behind the
// bytes its buffer holds, without passing them through that buffer; a short write fails with
// JERR_FILE_WRITE. Call it behind a recovery point.
void WriteJpegStreamBytes(j_compress_ptr compressor, const JOCTET* bytes, std::size_t count);
inline void JpegStreamSource(j_decompress_ptr decompressor, Tvk64BitStream& stream)
{
    SetJpegStreamSource(decompressor, stream);
}
inline void JpegStreamDestination(j_compress_ptr compressor, Tvk64BitStream& stream)
{
    SetJpegStreamDestination(compressor, stream);
}

// Width and height of the frame; with honourExif turned as the reader turns the image (and 0
// in orientation), else the EXIF turn in degrees in orientation when it is asked for. libjpeg
// failures throw "错误读取 JPEG 文件: " and the reason (GetJpegFailureReason); the scan is not
// read, so a file cut in its scan has its size.
void GetJpegFileInfo(Tvk64BitStream& stream, int* width, int* height, bool honourExif, int* orientation);
inline void GetJPEGFileInfo(Tvk64BitStream& stream, int* width, int* height, bool honourExif, int* orientation)
{
    GetJpegFileInfo(stream, width, height, honourExif, orientation);
}
