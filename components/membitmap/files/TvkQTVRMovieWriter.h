// QuickTime VR cubic panorama movies: a QTVR track, a panorama track and a video track of JPEG cube tiles.
#pragma once

#include "TvkQTVRMovieFields.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class Tvk64BitStream;
class TvkMultiLevelProgress;

// The converter sets every member, then calls WriteFile. The file is "moov" followed by "mdat";
// all sizes and offsets are 32 bits, so the file must end below 4 GB.
class TvkQTVRMovieWriter : public TvkQTVRMovieFields
{
public:
    // Seconds since 1970-01-01 00:00 UTC; the creation time is taken from it when the movie atom is built.
    using Clock = std::int64_t (*)();
    Clock m_Clock;

    TvkQTVRMovieWriter();

    // Writes a temporary file beside fileName and moves it over fileName when complete; on
    // any failure the temporary goes and an old file stays unchanged. The arguments are
    // checked (assertions) before the first byte.
    void WriteFile(TvkMultiLevelProgress* progress, const wxString& fileName);
    // Writes the movie at the stream's position; throws "QuickTime VR 影片不能大于 4GB" when the
    // media data would end at 2^32 or beyond.
    void WriteBody(TvkMultiLevelProgress* progress, Tvk64BitStream& stream);

private:
    // Where a track's samples went: offsets from the start of "mdat", and sizes.
    struct Samples
    {
        std::vector<std::int64_t> offsets;
        std::vector<std::int64_t> sizes;
    };

    void CheckArguments() const;
    int SampleCount() const { return static_cast<int>(m_Tiles.size()); }
    void WriteMediaData(TvkMultiLevelProgress* progress, Tvk64BitStream& stream, Samples samples[3]);
};
