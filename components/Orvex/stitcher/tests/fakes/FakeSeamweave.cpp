// A stand-in for the Seamweave blender in the blend tests: it records its arguments, answers a
// bare run with a version line and its usage, and stacks the layers at their offsets.
//
// Environment: ORVEX_FAKE_ARGUMENTS names a file each run appends its arguments to, one a line,
// then an empty line. ORVEX_FAKE_BANNER replaces the first line of a bare run. ORVEX_FAKE_MODE:
// "fail" reports an error on standard error and ends with 1, "silent" ends with 0 and writes
// nothing, "garbage" writes text as its output, "block" starts saving as Seamweave does (a hidden
// temporary file beside the output), writes its pid into the file ORVEX_FAKE_STARTED and waits
// until it is killed.
#include "TvkException.h"
#include "TvkMemBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void RecordArguments(int argc, char** argv)
{
    const std::string record = Environment("ORVEX_FAKE_ARGUMENTS");
    if (record.empty())
        return;
    std::ofstream file(record, std::ios::app);
    for (int i = 0; i < argc; ++i)
        file << argv[i] << '\n';
    file << '\n';
}

struct Layer
{
    std::string file;
    int x = 0;
    int y = 0;
};

// Copies the pixels of layer whose alpha is not 0 to (x, y) of canvas; both have one format
// whose last channel is alpha.
void CoverWithOpaquePart(TvkMemBitmap& canvas, TvkMemBitmap& layer, int x, int y)
{
    const int pixelBytes = layer.GetBytesPerPixel();
    const int alphaBytes = pixelBytes / layer.GetPixelFormat().NumChannels();
    std::vector<std::uint8_t> source(static_cast<std::size_t>(layer.GetWidth()) * pixelBytes);
    std::vector<std::uint8_t> target(static_cast<std::size_t>(canvas.GetWidth()) * pixelBytes);
    layer.BeginRead();
    canvas.BeginWrite();
    for (int row = 0; row < layer.GetHeight() && row + y < canvas.GetHeight(); ++row)
    {
        layer.ReadLine(row, source.data());
        canvas.ReadLine(row + y, target.data());
        for (int column = 0; column < layer.GetWidth() && column + x < canvas.GetWidth(); ++column)
        {
            const std::uint8_t* pixel = source.data() + static_cast<std::size_t>(column) * pixelBytes;
            bool opaque = false;
            for (int b = pixelBytes - alphaBytes; b < pixelBytes; ++b)
                opaque = opaque || pixel[b] != 0;
            if (opaque)
                std::copy(pixel, pixel + pixelBytes, target.data() + static_cast<std::size_t>(column + x) * pixelBytes);
        }
        canvas.WriteLine(row + y, target.data());
    }
    canvas.EndWrite();
    layer.EndRead();
}

// Later layers cover earlier ones; the canvas is the offsets' extent or the -HorWrap width.
int Composite(const std::string& output, const std::vector<Layer>& layers, int wrapWidth)
{
    std::vector<TvkMemBitmap> bitmaps(layers.size());
    int width = 0;
    int height = 0;
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        bitmaps[i].LoadFromFile(wxString::FromUTF8(layers[i].file), false);
        width = std::max(width, layers[i].x + bitmaps[i].GetWidth());
        height = std::max(height, layers[i].y + bitmaps[i].GetHeight());
    }
    if (bitmaps.empty())
        return 1;
    TvkMemBitmap canvas;
    canvas.SetSizeAndFormat(wrapWidth > 0 ? wrapWidth : width, height, bitmaps[0].GetPixelFormat(), false);
    for (std::size_t i = 0; i < layers.size(); ++i)
        CoverWithOpaquePart(canvas, bitmaps[i], layers[i].x, layers[i].y);
    canvas.SaveToFile(wxString::FromUTF8(output), nullptr);
    return 0;
}
}

int main(int argc, char** argv)
{
    RecordArguments(argc, argv);
    if (argc == 1)
    {
        const char* banner = std::getenv("ORVEX_FAKE_BANNER");
        std::cout << (banner ? banner : "seamweave 1.2.5") << "\nusage: seamweave [options] -o output input...\n";
        return 2;
    }
    const std::string mode = Environment("ORVEX_FAKE_MODE");
    if (mode == "fail")
    {
        std::cerr << "layer files could not be read";
        return 1;
    }
    if (mode == "silent")
        return 0;
    for (int i = 1; mode == "garbage" && i + 1 < argc; ++i)
        if (std::string(argv[i]) == "-o")
        {
            std::ofstream(argv[i + 1]) << "not an image";
            return 0;
        }
    if (mode == "block")
    {
        for (int i = 1; i + 1 < argc; ++i)
            if (std::string(argv[i]) == "-o")
            {
                const std::string output = argv[i + 1];
                std::string saving = output.substr(0, output.rfind('/') + 1) + ".seamweave-XXXXXX.tif";
                close(mkstemps(saving.data(), 4));
            }
        std::ofstream(Environment("ORVEX_FAKE_STARTED")) << getpid() << "\n";
        for (;;)
            pause();
    }
    std::string output;
    std::vector<Layer> layers;
    Layer next;
    int wrapWidth = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (argument == "-xoff" && i + 1 < argc)
            next.x = std::atoi(argv[++i]);
        else if (argument == "-yoff" && i + 1 < argc)
            next.y = std::atoi(argv[++i]);
        else if (argument == "-HorWrap" && i + 1 < argc)
            wrapWidth = std::atoi(argv[++i]);
        else if (argument.size() > 4 && argument.compare(argument.size() - 4, 4, ".tif") == 0)
        {
            next.file = argument;
            layers.push_back(next);
            next = Layer();
        }
    }
    try
    {
        return Composite(output, layers, wrapWidth);
    }
    catch (const TvkException& e)
    {
        std::cerr << e.GetMessage().utf8_string();
        return 1;
    }
}
