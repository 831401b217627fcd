// Files for panorama viewers made from the flat panorama: JPEG, IVR files with and without an
// HTML page, VRML cube faces with a scene file, the PAN container and the QuickTime VR source.
#pragma once

#include "PanoLibrary.h"

#include <optional>
#include <string>

namespace weft
{
struct ViewerContext
{
    const std::string& output;
    int projection;
    double hfov;
    const VRPanoOptions& options;
};

bool WriteJpeg(Image& image, const std::string& target, const VRPanoOptions& options);
// The template's text from "Templates" beside the program; nothing after a message.
std::optional<std::string> LoadTemplate(const std::string& name);

int WriteIvr(Image& flat, const ViewerContext& viewer);
int WriteIvrJava(Image& flat, const ViewerContext& viewer);
int WriteVrmlCube(Image& flat, const ViewerContext& viewer);
int WritePanContainer(Image& flat, const ViewerContext& viewer);
int WriteQuickTimeSource(Image& flat, const ViewerContext& viewer);
}
