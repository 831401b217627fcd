// The QuickTime VR atom containers: the node sample, the cubic panorama sample with its face records, and the QTVR sample description.
#pragma once

#include "TvkQTAtomBuilder.h"

#include <array>
#include <vector>

struct TvkQTVRMovieFields;

// Eight floats per tile: a rotation quaternion scaled by sqrt(n), the tile centre (x, y) in
// units of half a tile from the face centre, aspect 1 and skew 0. Faces 0..5, tile rows from
// the top (centre y = n - 1 first), tiles left to right.
std::vector<std::array<float, 8>> CubeFaceRecords(int n);
std::array<float, 8> CubeFaceRecord(const float axis[3], float angleDegrees, int n, int column, int row);

// The QTVR track's sample description data (332 bytes): world, imaging and node-location atoms.
TvkQTAtomBuilder QTVRWorldContainer();
// The QTVR track's one sample (80 bytes): the node header.
TvkQTAtomBuilder QTVRNodeSample();
// The panorama track's one sample: panorama data, cubic view limits and the face records.
TvkQTAtomBuilder QTVRPanoramaSample(const TvkQTVRMovieFields& writer);
