// Runs arbitrary bytes through the PackBits, ZIP and LZW strip decoders and the Radiance header parser.
#include "Tvk64BitMemoryStream.h"
#include "TvkException.h"
#include "TvkLZWCodec.h"
#include "TvkPackBits.h"
#include "TvkRadiance.h"
#include "TvkZLibDecoderStream.h"

#include <cstdint>
#include <vector>

namespace
{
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

// Decodes everything in reads of varied sizes, twice, to cover Reset.
template <class Decoder>
void DecodeAll(Tvk64BitMemoryStream& stream)
{
    Decoder decoder(stream);
    std::vector<std::uint8_t> buffer(5000);
    for (int pass = 0; pass < 2; ++pass)
    {
        stream.Seek(0, 0);
        decoder.Reset();
        Tolerate([&] {
            for (int step = 1; decoder.Read(buffer.data(), step) > 0;)
                step = step % 4999 + 97;
        });
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tvk64BitMemoryStream stream;
    stream.Write(data, static_cast<int>(size));
    DecodeAll<TvkPackBitsDecoderStream>(stream);
    DecodeAll<TvkZLibDecoderStream>(stream);
    DecodeAll<TvkLZWDecoderStream>(stream);
    stream.Seek(0, 0);
    int width, height;
    bool flipColumns, flipRows, transpose;
    Tolerate([&] { ReadRadianceHeader(stream, width, height, flipColumns, flipRows, transpose); });
    return 0;
}
