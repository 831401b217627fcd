// The QuickTime VR atom containers: the node sample, the cubic panorama sample with its face records, and the QTVR sample description.
#include "TvkQTVRSamples.h"

#include "TvkQTVRMovieFields.h"

#include <cmath>

namespace
{
// Assembles the atom containers that describe the scene, the node and the cube. Leaf atoms are
// built first, then wrapped level by level under a sean atom, and AtomContainer puts the container
// header in front. QTVRWorldContainer goes into the QTVR track's sample description, while the
// node and panorama samples are written as media data. The panorama sample takes its tile geometry
// from CubeFaceRecords. IDs and child counts are literals at each level, so a change to the
// nesting has to update them.
const std::uint32_t kVersion2 = 0x00020000;

// A sine or cosine this small is an exact zero turned inexact by pi.
float Snapped(double value)
{
    return std::fabs(value) < 1e-8 ? 0.0f : static_cast<float>(value);
}

TvkQTAtomBuilder ImagingAtom(std::uint32_t mode, std::uint32_t quality)
{
    TvkQTAtomBuilder content;
    content.U16(2).U16(0).U32(mode).U32(3).U32(2).U32(quality).U32(1).Zeros(32);
    return content;
}
}

std::array<float, 8> CubeFaceRecord(const float axis[3], float angleDegrees, int n, int column, int row)
{
    // Half the angle in radians, as a rotation quaternion needs. For -180 degrees it is -pi/2: the
    // sine is -1, and the cosine, about 6e-17 in floating point, snaps to 0.
    const double half = angleDegrees * M_PI / 360.0;
    const float s = Snapped(std::sin(half));
    const float c = Snapped(std::cos(half));
    // Brings the axis to length 1, so any length but zero will do.
    const float u = 1.0f / std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Scales all four quaternion parts: with n = 4 the quaternion has length 2.
    const float k = std::sqrt(static_cast<float>(n));
    const float nf = static_cast<float>(n);
    return {k * c,
            k * s * u * axis[0],
            k * s * u * axis[1],
            k * s * u * axis[2],
            static_cast<float>(2 * column - n + 1) * nf / nf,
            static_cast<float>(2 * row - n + 1),
            1.0f,
            0.0f};
}

std::vector<std::array<float, 8>> CubeFaceRecords(int n)
{
    struct Face
    {
        float axis[3];
        float angle;
    };
    // Four faces come from turning about the y axis in steps of -90 degrees, the last two from
    // turning 90 degrees either way about the x axis.
    const Face faces[6] = {
        {{0, 1, 0}, 0}, {{0, 1, 0}, -90}, {{0, 1, 0}, -180}, {{0, 1, 0}, -270}, {{1, 0, 0}, 90}, {{1, 0, 0}, -90},
    };
    std::vector<std::array<float, 8>> records;
    // Gives 6 x n x n records in the order of m_Tiles. Rows run downwards in number because the
    // highest row has the largest centre y: for n = 2 the first record of a face is row 1, column
    // 0, with its centre at (-1, 1).
    for (const Face& face : faces)
        for (int row = n - 1; row >= 0; --row)
            for (int column = 0; column < n; ++column)
                records.push_back(CubeFaceRecord(face.axis, face.angle, n, column, row));
    return records;
}

TvkQTAtomBuilder QTVRWorldContainer()
{
    TvkQTAtomBuilder world;
    world.U32(kVersion2).U32(0).U32(1).U32(0).Zeros(8);
    TvkQTAtomBuilder imaging;
    imaging.ContainerAtom("impn", 1, 0, ImagingAtom(2, 256)).ContainerAtom("impn", 2, 0, ImagingAtom(1, 1023));
    TvkQTAtomBuilder location;
    location.U32(kVersion2).Type("pano").Zeros(16);
    TvkQTAtomBuilder nodeInfo;
    nodeInfo.ContainerAtom("nloc", 1, 0, location);
    TvkQTAtomBuilder nodeParent;
    nodeParent.ContainerAtom("vrni", 1, 1, nodeInfo);
    TvkQTAtomBuilder scene;
    // The counts 0, 2 and 1 are the direct children of each atom. The sizes add up to 44 + 172 +
    // 84 = 300 bytes, then 20 for sean and 12 for the container header give 332.
    scene.ContainerAtom("vrsc", 1, 0, world).ContainerAtom("imgp", 1, 2, imaging).ContainerAtom("vrnp", 1, 1, nodeParent);
    TvkQTAtomBuilder atoms;
    atoms.ContainerAtom("sean", 1, 3, scene);
    return AtomContainer(atoms);
}

TvkQTAtomBuilder QTVRNodeSample()
{
    TvkQTAtomBuilder header;
    header.U32(kVersion2).Type("pano").U32(1).U32(0).U32(0).Zeros(8);
    TvkQTAtomBuilder scene;
    scene.ContainerAtom("ndhd", 1, 0, header);
    TvkQTAtomBuilder atoms;
    atoms.ContainerAtom("sean", 1, 1, scene);
    return AtomContainer(atoms);
}

TvkQTAtomBuilder QTVRPanoramaSample(const TvkQTVRMovieFields& writer)
{
    const int n = writer.m_TilesPerSide;
    const int tile = writer.m_TileSize;
    TvkQTAtomBuilder panorama;
    panorama.U16(2).U16(0).U32(1).U32(0);
    // Fixed values, whatever the writer's fields say. The caller's limits go into the cuvw atom
    // below, in the same order: pan, tilt and field of view ranges, then the three defaults.
    for (const float value : {0.0f, 360.0f, -45.0f, 45.0f, 5.0f, 90.0f, 0.0f, 0.0f, 90.0f})
        panorama.Float(value);
    panorama.U32(static_cast<std::uint32_t>(4 * tile)).U32(static_cast<std::uint32_t>(tile));
    // 4n has to fit 16 bits, which CheckArguments in the movie writer ensures.
    panorama.U16(static_cast<std::uint16_t>(4 * n)).U16(static_cast<std::uint16_t>(n));
    panorama.U32(0).U32(0).U16(0).U16(0).U32(1).Type("cube").U32(0);

    // Viewers treat a default field of view of exactly 90 degrees as unset.
    double defaultFov = writer.m_DefaultFov;
    // The range also catches values just beside 90, such as 89.9995. The replacement stays
    // distinct from 90 when narrowed to float, whose steps there are below 0.00001.
    if (defaultFov >= 89.999 && defaultFov < 90.001)
        defaultFov = 90.001;
    TvkQTAtomBuilder view;
    for (const double value : {writer.m_MinPan, writer.m_MaxPan, writer.m_MinTilt, writer.m_MaxTilt, writer.m_MinFov,
                               writer.m_MaxFov, writer.m_DefaultPan, writer.m_DefaultTilt, defaultFov})
        view.Float(static_cast<float>(value));

    TvkQTAtomBuilder faces;
    for (const auto& record : CubeFaceRecords(n))
        for (const float value : record)
            faces.Float(value);

    TvkQTAtomBuilder scene;
    // For n = 1 the three atoms take 104, 56 and 212 bytes, and the sample with sean and the
    // container header 404.
    scene.ContainerAtom("pdat", 1, 0, panorama).ContainerAtom("cuvw", 1, 0, view).ContainerAtom("cufa", 1, 0, faces);
    TvkQTAtomBuilder atoms;
    atoms.ContainerAtom("sean", 1, 3, scene);
    return AtomContainer(atoms);
}
