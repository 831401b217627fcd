// What the stitch driver hands to the corrections and the output stage.
#pragma once

#include "PanoLibrary.h"

#include <string>
#include <vector>

namespace weft
{
struct StitchState
{
    std::string output;               // base of every output name
    std::vector<std::string> layers;  // one temporary layer file per image
    std::string formatText;           // the panorama line's format word and viewer options
    int projection = 0;               // the panorama's projection code
    double hfov = 0;                  // the panorama's field of view in degrees
    stBuf settings = {};              // feather width and seam mode of the last image line
    int brightnessRequest = 0;        // reference image + 1, 0 for none
    int colourRequest = 0;            // reference image + 1, 0 for none
    int colourAndBrightness = 0;      // the script's colour-correction value
};
}
