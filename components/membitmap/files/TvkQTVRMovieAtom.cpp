// The movie atom of a QuickTime VR cubic movie: movie header, the three tracks and the user data.
#include "TvkQTVRMovieAtom.h"

#include "OrvexVersion.h"
#include "TvkQTVRMovieFields.h"
#include "TvkQTVRSamples.h"

namespace
{
// Builds the movie atom from the inside out, with the sample sizes and chunk offsets still
// placeholders. QTVRMovieAtom joins the movie header, one trak atom per track and the user data;
// below TrackAtom, the track number selects what differs between the tracks. SampleTable marks the
// placeholders, and the marks travel up with their bytes to moov, where the writer uses them to
// fill in the real values once the media data is placed. Times count 3600 units to the second, so
// the movie lasts one second.
const std::uint32_t kTimeScale = 3600;
const std::uint32_t kDuration = 3600;
const std::uint32_t kSampleDuration = 600;
const std::uint32_t kOffsetPlaceholder = 0xAAAAAAAA;
const std::uint32_t kSizePlaceholder = 0xBBBBBBBB;

// The values serve as track IDs in the file, as index plus one into kHandlers and as the base of
// the mark IDs. TrackReference also relies on their order.
enum Track
{
    kQTVRTrack = 1,
    kPanoramaTrack = 2,
    kVideoTrack = 3
};

TvkQTAtomBuilder MovieHeader(std::uint32_t time)
{
    TvkQTAtomBuilder header;
    // The content is 100 bytes: 36 up to here, the 36-byte matrix and seven 32-bit fields. The
    // last of these, 4, is the next free track ID, so a fourth track would have to raise it.
    header.U32(0).U32(time).U32(time).U32(kTimeScale).U32(kDuration).U32(0x00001000).U16(0x0100).Zeros(10);
    header.Matrix().U32(kDuration).U32(kDuration).U32(0).U32(kDuration).U32(0).U32(0).U32(4);
    return header;
}

TvkQTAtomBuilder TrackHeader(const TvkQTVRMovieFields& writer, int track)
{
    const bool video = track == kVideoTrack;
    TvkQTAtomBuilder header;
    // Bit 0 of the flags enables a track. The video track has it clear (0x0E): its tiles are
    // images for the panorama track, which refers to it by imgt.
    header.U32(video ? 0x0000000E : 0x0000000F).U32(writer.m_CreationTime).U32(writer.m_CreationTime);
    header.U32(static_cast<std::uint32_t>(track)).Zeros(4).U32(kDuration).Zeros(8);
    header.U16(0).U16(0).U16(0x0100).Zeros(2).Matrix();
    // The video track is as large as one tile, the other two as the viewer window.
    header.Fixed(video ? writer.m_TileSize : writer.m_WindowWidth);
    header.Fixed(video ? writer.m_TileSize : writer.m_WindowHeight);
    return header;
}

TvkQTAtomBuilder EditList()
{
    TvkQTAtomBuilder list;
    // One edit that plays the full duration from media time 0 at rate 1.0 (0x00010000 in 16.16).
    list.U32(0).U32(1).U32(kDuration).U32(0).U32(0x00010000);
    TvkQTAtomBuilder edits;
    edits.Atom("elst", list);
    return edits;
}

TvkQTAtomBuilder TrackReference(const char* type, int track)
{
    TvkQTAtomBuilder reference;
    // The 12 bytes are size, type and one track ID, that of the following track: the QTVR track
    // (1) names 2 as pano, the panorama track (2) names 3 as imgt.
    reference.U32(12).Type(type).U32(static_cast<std::uint32_t>(track + 1));
    return reference;
}

TvkQTAtomBuilder Handler(const char* typeSubtypeMaker, const std::string& name)
{
    TvkQTAtomBuilder handler;
    // Exactly 12 characters are taken: three four-character codes run together, such as mhlr, qtvr
    // and appl. The name follows behind a length byte, so it can have at most 255 bytes.
    handler.U32(0).Text(std::string(typeSubtypeMaker, 12)).U32(0).U32(0);
    handler.Byte(static_cast<std::uint8_t>(name.size())).Text(name);
    return handler;
}

TvkQTAtomBuilder SampleDescription(const TvkQTVRMovieFields& writer, int track)
{
    TvkQTAtomBuilder entry;
    if (track == kQTVRTrack)
    {
        const TvkQTAtomBuilder world = QTVRWorldContainer();
        // The 16 counts the entry's own fields before the container: 4 + 4 + 6 + 2. With the
        // 332-byte container the entry is 348 bytes long.
        entry.U32(static_cast<std::uint32_t>(16 + world.Size())).Type("qtvr").Zeros(6).U16(1).Append(world);
    }
    else if (track == kPanoramaTrack)
        entry.U32(16).Zeros(4).Zeros(6).U16(1);
    else
    {
        const auto tile = static_cast<std::uint16_t>(writer.m_TileSize);
        // The 86 is the length of the whole entry up to the final 0xFFFF and has to change with
        // its fields.
        entry.U32(86).Type("jpeg").Zeros(6).U16(1).U16(0).U16(0).Type("appl").U32(0).U32(512);
        entry.U16(tile).U16(tile).Fixed(72).Fixed(72).U32(0).U16(1);
        const std::string compressor = "Photo - JPEG";
        // The name fills a fixed 32-byte field: a length byte, 12 characters and 19 zeros. The 12
        // is the length of this very name, so another name needs another count.
        entry.Byte(static_cast<std::uint8_t>(compressor.size())).Text(compressor).Zeros(31 - 12);
        entry.U16(24).U16(0xFFFF);
    }
    TvkQTAtomBuilder description;
    description.U32(0).U32(1).Append(entry);
    return description;
}

TvkQTAtomBuilder SampleTable(const TvkQTVRMovieFields& writer, int track)
{
    const std::uint32_t samples = track == kVideoTrack ? static_cast<std::uint32_t>(writer.m_Tiles.size()) : 1;
    TvkQTAtomBuilder timeToSample;
    timeToSample.U32(0).U32(1).U32(samples).U32(kSampleDuration);
    TvkQTAtomBuilder sampleToChunk;
    // A single run from chunk 1 on with one sample per chunk. Each sample is thus its own chunk,
    // which is why stco below gets as many entries as there are samples.
    sampleToChunk.U32(0).U32(1).U32(1).U32(1).U32(1);
    TvkQTAtomBuilder sizes;
    sizes.U32(0);
    // A single sample's size goes into the common-size field, with no table after the count.
    // Several samples have 0 there and a table instead. The mark therefore lies at byte 4 or at
    // byte 12, but either way the values to fill in start right at it.
    if (samples == 1)
        sizes.SetMark(SampleSizesMark(track)).U32(kSizePlaceholder).U32(1);
    else
    {
        sizes.U32(0).U32(samples).SetMark(SampleSizesMark(track));
        for (std::uint32_t i = 0; i < samples; ++i)
            sizes.U32(kSizePlaceholder);
    }
    TvkQTAtomBuilder offsets;
    offsets.U32(0).U32(samples).SetMark(ChunkOffsetsMark(track));
    for (std::uint32_t i = 0; i < samples; ++i)
        offsets.U32(kOffsetPlaceholder);
    TvkQTAtomBuilder table;
    table.Atom("stsd", SampleDescription(writer, track)).Atom("stts", timeToSample).Atom("stsc", sampleToChunk);
    table.Atom("stsz", sizes).Atom("stco", offsets);
    return table;
}

TvkQTAtomBuilder MediaInformation(const TvkQTVRMovieFields& writer, int track)
{
    TvkQTAtomBuilder information;
    if (track == kVideoTrack)
    {
        TvkQTAtomBuilder video;
        video.U32(0).U16(64).U16(0x8000).U16(0x8000).U16(0x8000);
        information.Atom("vmhd", video);
    }
    else
    {
        TvkQTAtomBuilder base;
        base.U32(0).U16(64).U16(0x8000).U16(0x8000).U16(0x8000).U16(0).U16(0);
        TvkQTAtomBuilder header;
        header.Atom("gmin", base);
        information.Atom("gmhd", header);
    }
    information.Atom("hdlr", Handler("dhlralisappl", "Apple Alias Data Handler"));
    TvkQTAtomBuilder references;
    // One data reference whose flag 1 says that the media data is in this same file, so no alias
    // follows.
    references.U32(0).U32(1).U32(12).Type("alis").U32(1);
    TvkQTAtomBuilder dataInformation;
    dataInformation.Atom("dref", references);
    information.Atom("dinf", dataInformation).Atom("stbl", SampleTable(writer, track));
    return information;
}

TvkQTAtomBuilder Media(const TvkQTVRMovieFields& writer, int track)
{
    static const char* const kHandlers[3][2] = {
        {"mhlrqtvrappl", "QTVR Media Handler"},
        {"mhlrpanoappl", "QTVR Panorama Media Handler"},
        {"mhlrvideappl", "Apple Video Media Handler"},
    };
    TvkQTAtomBuilder header;
    header.U32(0).U32(writer.m_CreationTime).U32(writer.m_CreationTime).U32(kTimeScale).U32(kDuration).U16(0).U16(0);
    TvkQTAtomBuilder media;
    media.Atom("mdhd", header).Atom("hdlr", Handler(kHandlers[track - 1][0], kHandlers[track - 1][1]));
    media.Atom("minf", MediaInformation(writer, track));
    return media;
}

TvkQTAtomBuilder TrackAtom(const TvkQTVRMovieFields& writer, int track)
{
    TvkQTAtomBuilder content;
    content.Atom("tkhd", TrackHeader(writer, track));
    if (track == kPanoramaTrack)
    {
        TvkQTAtomBuilder load;
        load.U32(0).U32(0).U32(0).U32(256);
        content.Atom("load", load);
    }
    content.Atom("edts", EditList());
    // The video track ends the chain of references and has no tref.
    if (track != kVideoTrack)
        content.Atom("tref", TrackReference(track == kQTVRTrack ? "pano" : "imgt", track));
    content.Atom("mdia", Media(writer, track));
    return content;
}

TvkQTAtomBuilder UserData()
{
    const std::string text = QTVRSoftwareText();
    TvkQTAtomBuilder software;
    software.U16(static_cast<std::uint16_t>(text.size())).U16(0).Text(text);
    TvkQTAtomBuilder controller;
    controller.Type("qtvr");
    TvkQTAtomBuilder data;
    // The hex escape stops before the s, which is no hex digit, so the type is the four bytes A9,
    // s, w, r.
    data.Atom("\xA9swr", software).Atom("ctyp", controller);
    return data;
}
}

std::string QTVRSoftwareText()
{
    // One literal: g++ 12 warns, wrongly, of bounds where `+` joins the two strings.
    return "Created using Orvex - " ORVEX_WEB_ADDRESS;
}

TvkQTAtomBuilder QTVRMovieAtom(const TvkQTVRMovieFields& writer)
{
    TvkQTAtomBuilder content;
    content.Atom("mvhd", MovieHeader(writer.m_CreationTime));
    for (const int track : {kQTVRTrack, kPanoramaTrack, kVideoTrack})
        content.Atom("trak", TrackAtom(writer, track));
    content.Atom("udta", UserData());
    TvkQTAtomBuilder movie;
    movie.Atom("moov", content);
    return movie;
}
