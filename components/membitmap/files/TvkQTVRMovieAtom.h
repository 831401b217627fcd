// The movie atom of a QuickTime VR cubic movie: movie header, the three tracks and the user data.
#pragma once

#include "TvkQTAtomBuilder.h"

struct TvkQTVRMovieFields;

// Marks of the movie atom: where each track's chunk offsets and sample sizes go.
inline int ChunkOffsetsMark(int track)
{
    return 10 * track;
}
inline int SampleSizesMark(int track)
{
    return 10 * track + 1;
}

// The whole "moov" atom with the writer's creation time; chunk offsets hold 0xAAAAAAAA and
// sample sizes 0xBBBBBBBB until the media data is written.
TvkQTAtomBuilder QTVRMovieAtom(const TvkQTVRMovieFields& writer);

// "Created using Orvex - " and the project's web address.
std::string QTVRSoftwareText();
