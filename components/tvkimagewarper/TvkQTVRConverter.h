// QuickTime VR movies from finished panoramas: the viewer's limits.
#pragma once

// What the movie's viewer may show, in degrees.
struct TvkQTVRViewLimits
{
    double defaultPan;
    double minPan;
    double maxPan;
    double defaultTilt;
    double minTilt;
    double maxTilt;
    double defaultFov;
    double minFov;
    double maxFov;
};
