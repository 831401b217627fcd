// Parses arbitrary bytes as JPEG and TIFF with and without loading, then dumps, reads every
// value through every getter and the camera queries, writes the tree back, and runs the probes.
#include "Tvk64BitMemoryStream.h"
#include "TvkCameraMetadata.h"
#include "TvkEXIFReader.h"
#include "TvkImageFileType.h"
#include "TvkJpegGlue.h"
#include "TvkPngGlue.h"

#include <wx/log.h>

#include <algorithm>
#include <cstdint>

namespace
{
// Runs each input through four parses, JPEG and TIFF, each with loading off and on, and hands
// every reader that parsed without an exception to Exercise. That walks the markers, directories
// and camera queries and writes the markers to a second stream. The file probes follow on the same
// input stream. Tolerate wraps single calls, so that one refusal does not keep the next call from
// running.
template <class Call>
void Tolerate(Call call)
{
    try
    {
        call();
    }
    catch (const TvkException&)
    {
        // Refusing hostile input with a message is the expected outcome.
    }
}

// Descends into the child directory of each link entry, so the depth of the recursion follows the
// tree the reader built.
void ReadEveryValue(TvkEXIFIFD& directory)
{
    for (std::size_t i = 0; i < directory.GetEntryCount(); ++i)
    {
        TvkEXIFEntry& entry = directory.GetEntryAt(i);
        if (entry.IsLink())
        {
            ReadEveryValue(*entry.GetChild());
            continue;
        }
        // Goes one index past the last value to try the range check as well: a count of 3 reads
        // indices 0 to 3. The limit of 16 keeps a huge claimed count from stalling the run.
        for (std::uint32_t index = 0; index < std::min<std::uint32_t>(entry.GetCount() + 1, 16); ++index)
        {
            Tolerate([&] { entry.GetInt(index); });
            Tolerate([&] { entry.GetDouble(index); });
        }
        Tolerate([&] { entry.GetString(); });
        Tolerate([&] { entry.GetString(kExifUndefined); });
    }
}

void Exercise(TvkEXIFReader& reader)
{
    for (std::size_t i = 0; i < reader.GetMarkerCount(); ++i)
        Tolerate([&] { reader.GetMarkerAt(i).Dump(0); });
    if (TvkEXIFApp1Marker* marker = reader.FindApp1Marker(false))
        for (std::size_t i = 0; i < marker->GetIFDCount(); ++i)
            ReadEveryValue(marker->GetIFDAt(i));
    Tolerate([&] { reader.GetFocalLength(); });
    Tolerate([&] { reader.GetDateTime(false); });
    Tolerate([&] {
        double x, y, z;
        bool hx, hy, hz;
        reader.GetGPSPosition(x, hx, y, hy, z, hz);
    });
    Tolerate([&] { GetNikonLensFactor(reader); });
    Tolerate([&] { GetSensorDiagonal(reader); });
    // Stands outside Tolerate, so an exception from here ends the fuzzer as a failure.
    GetExifOrientation(reader);
    Tvk64BitMemoryStream written;
    for (std::size_t i = 0; i < reader.GetMarkerCount(); ++i)
        Tolerate([&] { reader.GetMarkerAt(i).Write(written); });
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxLog::EnableLogging(false); // libjpeg and libpng warnings about broken files
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tvk64BitMemoryStream stream;
    stream.Write(data, static_cast<int>(size));
    for (const bool load : {false, true})
        for (const bool tiff : {false, true})
        {
            // The stream is shared by all four parses and each one moves its position, so it is
            // rewound every time, while the reader is made anew.
            stream.Seek(0, 0);
            TvkEXIFReader reader;
            reader.SetStream(&stream);
            reader.SetLoadData(load);
            reader.SetStopAfterExif(load);
            bool parsed = true;
            try
            {
                tiff ? reader.ParseTiff() : reader.ParseJpeg();
            }
            catch (const TvkException&)
            {
                parsed = false;
            }
            // A reader whose parse threw may be half filled, so it is not exercised.
            if (parsed)
                Exercise(reader);
        }
    int width, height, orientation;
    TvkPixelFormat format;
    stream.Seek(0, 0);
    // Also outside Tolerate: telling the file type must not throw, whatever the bytes are.
    GetImageFileTypeFromContent(stream);
    Tolerate([&] { GetJpegFileInfo(stream, &width, &height, true, &orientation); });
    Tolerate([&] { GetJpegFileInfo(stream, &width, &height, false, &orientation); });
    stream.Seek(0, 0);
    Tolerate([&] { GetPngFileInfo(stream, &width, &height, &format); });
    stream.Seek(0, 0);
    Tolerate([&] { GetTiffFileInfo(stream, &width, &height, &format); });
    return 0;
}
