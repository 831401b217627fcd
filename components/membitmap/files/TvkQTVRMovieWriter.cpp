// QuickTime VR cubic panorama movies: a QTVR track, a panorama track and a video track of JPEG cube tiles.
#include "TvkQTVRMovieWriter.h"

#include "Tvk64BitStream.h"
#include "TvkBigEndianOutput.h"
#include "TvkException.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkQTVRMovieAtom.h"
#include "TvkQTVRSamples.h"
#include "TvkReplacingFile.h"
#include "TvkTranslation.h"

#include <ctime>

namespace
{
// Seconds from 1904-01-01, QuickTime's epoch, to 1970-01-01.
const std::int64_t kSecondsFrom1904To1970 = 2082844800;
const std::int64_t kFourGigabytes = std::int64_t{1} << 32;

std::int64_t SystemClock()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Takes a stream position, checked after each sample. Once it passes, sizes and offsets up to that
// position fit 32 bits, and the later casts lose nothing.
void CheckBelow4GB(std::int64_t end)
{
    if (end >= kFourGigabytes)
        throw TvkException(TranslateText(wxString::FromUTF8("QuickTime VR 影片不能大于 4GB")));
}

void WriteBuilder(Tvk64BitStream& stream, const TvkQTAtomBuilder& builder)
{
    WriteAllBytes(stream, builder.Bytes().data(), builder.Size());
}

// The tile as a whole JPEG file without EXIF data, reporting to progress; the tile's own
// progress pointer is put back also when the save fails.
void WriteTileSample(Tvk64BitStream& stream, TvkMemBitmap& tile, int quality, TvkMultiLevelProgress* progress)
{
    TvkMultiLevelProgress* const previous = tile.m_Progress;
    tile.m_Progress = progress;
    tile.GetRecord().m_JpegQuality = quality;
    try
    {
        tile.SaveToStream(stream, vkifJPEG, nullptr);
    }
    catch (...)
    {
        tile.m_Progress = previous;
        throw;
    }
    tile.m_Progress = previous;
}
}

TvkQTVRMovieWriter::TvkQTVRMovieWriter() : m_Clock(&SystemClock) {}

void TvkQTVRMovieWriter::CheckArguments() const
{
    // The limits follow from field widths: the panorama data stores 4n in 16 bits, so n ends at
    // 16383, and a side of up to 32767 fits the 16-bit tile sizes as well as signed 16.16. The
    // tile count has to be 6 x n x n, 24 for n = 2, because one face record is written per tile.
    const std::int64_t n = m_TilesPerSide;
    TVK_ASSERT(n >= 1);
    TVK_ASSERT(4 * n <= 65535);
    TVK_ASSERT(static_cast<std::int64_t>(m_Tiles.size()) == 6 * n * n);
    TVK_ASSERT(m_TileSize >= 1 && m_TileSize <= 32767);
    for (const TvkMemBitmap* tile : m_Tiles)
        TVK_ASSERT(tile && tile->GetWidth() == m_TileSize && tile->GetHeight() == m_TileSize);
}

void TvkQTVRMovieWriter::WriteFile(TvkMultiLevelProgress* progress, const wxString& fileName)
{
    // Runs before the temporary file is begun; WriteBody checks again because it can also be
    // called directly.
    CheckArguments();
    WriteReplacingFile(fileName, [&](Tvk64BitStream& stream) { WriteBody(progress, stream); });
}

// Writes moov with its placeholders, then mdat, then goes back and overwrites the placeholders.
// This works because each placeholder is as wide as its final value, so moov keeps its length and
// mdat stays where it is.
void TvkQTVRMovieWriter::WriteBody(TvkMultiLevelProgress* progress, Tvk64BitStream& stream)
{
    CheckArguments();
    // Has to be set before the movie atom is built, which copies it into its headers. The casts
    // keep the low 32 bits: the value starts again at 0 when the clock reaches 2212122496.
    m_CreationTime = static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_Clock() + kSecondsFrom1904To1970));
    const std::int64_t start = stream.Seek(0, 1);
    const TvkQTAtomBuilder movie = QTVRMovieAtom(*this);
    WriteBuilder(stream, movie);
    const std::int64_t mediaStart = stream.Seek(0, 1);
    Samples samples[3];
    WriteMediaData(progress, stream, samples);
    const std::int64_t end = stream.Seek(0, 1);
    for (const TvkQTAtomBuilder::Mark& mark : movie.Marks())
    {
        // Reverses ChunkOffsetsMark and SampleSizesMark: 30 stands for the video track's offsets,
        // 31 for its sizes. Tracks count from 1, samples from 0.
        const int track = mark.id / 10;
        const bool sizes = mark.id == SampleSizesMark(track);
        const Samples& placed = samples[track - 1];
        // Marks count from the start of moov, hence start is added. The chunk offsets written here
        // count from the start of the stream, hence mediaStart is added to those.
        stream.Seek(start + mark.offset, 0);
        for (std::size_t i = 0; i < placed.sizes.size(); ++i)
            WriteBigEndian32(stream, static_cast<std::uint32_t>(sizes ? placed.sizes[i] : mediaStart + placed.offsets[i]));
    }
    // Leaves the stream behind the movie instead of inside moov, where the last value was filled
    // in.
    stream.Seek(end, 0);
}

void TvkQTVRMovieWriter::WriteMediaData(TvkMultiLevelProgress* progress, Tvk64BitStream& stream, Samples samples[3])
{
    const std::int64_t start = stream.Seek(0, 1);
    // The size of an mdat with no content; the real size replaces it at the end, when the last
    // sample has been written.
    WriteBigEndian32(stream, 8);
    WriteAllBytes(stream, "mdat", 4);
    // Records the bytes from sampleStart to the current position as one sample, so it has to run
    // directly after the sample is written.
    const auto place = [&](Samples& track, std::int64_t sampleStart) {
        const std::int64_t sampleEnd = stream.Seek(0, 1);
        CheckBelow4GB(sampleEnd);
        track.offsets.push_back(sampleStart - start);
        track.sizes.push_back(sampleEnd - sampleStart);
    };
    for (const int track : {0, 1})
    {
        const std::int64_t sampleStart = stream.Seek(0, 1);
        WriteBuilder(stream, track == 0 ? QTVRNodeSample() : QTVRPanoramaSample(*this));
        place(samples[track], sampleStart);
    }
    TvkProgressLevelScope level(progress, SampleCount());
    // Tile k becomes video sample k and belongs to face record k of the panorama sample. Only the
    // order links them, so it has to stay the same in both places.
    for (int k = 0; k < SampleCount(); ++k)
    {
        level.StepToItem(k);
        const std::int64_t sampleStart = stream.Seek(0, 1);
        WriteTileSample(stream, *m_Tiles[k], m_JpegQuality, progress);
        place(samples[2], sampleStart);
    }
    const std::int64_t end = stream.Seek(0, 1);
    stream.Seek(start, 0);
    WriteBigEndian32(stream, static_cast<std::uint32_t>(end - start));
    stream.Seek(end, 0);
}
