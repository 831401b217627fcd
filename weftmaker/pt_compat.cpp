// The program's side of the Panorama Tools library: slots, hooks, and the functions the
// library declares without defining them.
#include "pt_compat.h"

#include "BitmapFile.h"
#include "LayerTiff.h"
#include "Signals.h"
#include "TemporaryFiles.h"

#include "ShippedPrograms.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace weft
{
namespace
{
bool g_quiet = false;
bool g_failureShown = false;
ProgressObserver g_observer = nullptr;

void ErrorHook(char* format, va_list arguments)
{
    char line[1024];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::fprintf(stderr, "%s\n", line);
}

// A cancel signal makes every progress call answer "cancel".
int ProgressHook(int command, char* argument)
{
    if (CancelRequested())
        return 0;
    if (!g_quiet && (command == _initProgress || command == _setProgress) && argument)
        std::fprintf(stderr, command == _initProgress ? "%.200s\n" : "  %.8s%%\n", argument);
    return g_observer ? g_observer(command, argument) : 1;
}
}

bool ToSlot(fullPath& slot, const std::string& path)
{
    if (path.empty() || path.size() > kMaxPathLength || path.find('\0') != std::string::npos)
        return false;
    // On POSIX the library's path form is the path itself; its StringtoFullPath refuses
    // everything from 256 bytes on, half of what the slot holds.
    std::memcpy(slot.name, path.c_str(), path.size() + 1);
    return true;
}

void SplitFormatText(const std::string& text, std::string& word, std::string& options)
{
    // Both buffers have the size of the panorama name, so no word can overrun them.
    char line[sizeof(Image::name)];
    std::snprintf(line, sizeof line, " %s", text.c_str());
    char buffer[sizeof(Image::name)] = {};
    char* cursor = line;
    nextWord(buffer, &cursor);
    word = buffer;
    options = cursor;
}

std::string ProgramFolder()
{
    const std::string path = platform::RunningProgramPath();
    return path.substr(0, path.rfind('/') + 1);
}

void ShowError(const std::string& message)
{
    g_failureShown = true;
    PrintError(const_cast<char*>("%s"), message.c_str());
}

void InstallHooks(bool quiet)
{
    g_quiet = quiet;
    PT_setErrorFcn(ErrorHook);
    PT_setProgressFcn(ProgressHook);
}

void SetProgressObserver(ProgressObserver observer)
{
    g_observer = observer;
}

bool FailureShown()
{
    return g_failureShown;
}

void ResetFailureShown()
{
    g_failureShown = false;
}
}

namespace
{
// The library's PNG reader overruns its rows on every PNG but 8- or 16-bit RGBA, so only
// those reach it. False for a PNG of any other kind; true for every other file.
bool PngTheLibraryReads(const char* path)
{
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature, then the header chunk: length, "IHDR", width, height, depth, colour type.
    unsigned char start[26] = {};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
    const std::size_t length = file ? std::fread(start, 1, sizeof start, file.get()) : 0;
    if (length < sizeof kSignature || std::memcmp(start, kSignature, sizeof kSignature) != 0)
        return true;
    constexpr unsigned char kColourWithAlpha = 6;
    return length == sizeof start && std::memcmp(start + 12, "IHDR", 4) == 0 && (start[24] == 8 || start[24] == 16) &&
           start[25] == kColourWithAlpha;
}
}

extern "C" {
int readImage(Image* image, fullPath* file)
{
    if (!PngTheLibraryReads(file->name))
        return -1;
    // panoImageRead reports success with a value other than 0.
    if (panoImageRead(image, file) == 0)
        return -1;
    // Everything after the read carries four channels of 8 or 16 bits; other depths (float
    // TIFF: 128 bits) would overrun the buffers sized for them.
    if (image->bitsPerPixel != 32 && image->bitsPerPixel != 64)
    {
        weft::ReleasePixels(*image);
        return -1;
    }
    return 0;
}

int writeImage(Image* image, fullPath* file)
{
    if (image->bitsPerPixel == 48 || image->bitsPerPixel == 64)
        TwoToOneByte(image);
    return weft::WriteBitmapFile(*image, file->name) ? 0 : -1;
}

// A new empty file, mode 0600, beside the path the slot holds; the slot receives its name.
int makeTempPath(fullPath* path)
{
    const std::string old = path->name;
    const std::string folder = old.substr(0, old.rfind('/') + 1);
    std::string name = folder + "_Weftmaker_tmp_XXXXXX";
    if (name.size() > weft::kMaxPathLength)
        return -1;
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return -1;
    close(fd);
    if (!weft::RememberTemporary(name))
    {
        unlink(name.c_str());
        return -1;
    }
    std::memcpy(path->name, name.c_str(), name.size() + 1);
    return 0;
}
}
