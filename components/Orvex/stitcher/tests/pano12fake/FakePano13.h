// A stand-in for libpano13 with the exports the binding looks up: what it was given is
// recorded, what it answers is set by the test.
#pragma once

#include "TbqPano13Headers.h"

extern "C"
{
    struct FakePano13Record
    {
        int filterMainCalls;
        int makePanoCalls;
        int setAdjustDefaultsCalls;
        int setImageDefaultsCalls;
        int myfreeCalls;
        int progressCalls;
        int setWindowOwnerCalls;
        // The last transformation record and preferences the library was given.
        int tool;
        int mode;
        int interpolator;
        double gamma;
        unsigned sourceWidth;
        unsigned sourceHeight;
        unsigned sourceBitsPerPixel;
        unsigned destinationWidth;
        unsigned destinationHeight;
        int preferencesMagic;
        aPrefs adjust;
        int stitchingMagic;
        // Seen by MakePano in the working folder: "pano12_opt.txt" and its first line.
        int optionsFileSeen;
        char optionsLine[64];
    };

    struct FakePano13Answers
    {
        // The success member written back by "filter_main" and "MakePano".
        int success;
        // A correction result the library allocates with this many bits per pixel (0: none).
        unsigned correctionBitsPerPixel;
        // Called by "MakePano" while it runs, when set: what the rest of the process sees then.
        void (*duringMakePano)();
    };

    // Forgets every feature and record; success 1, no correction result, nothing called.
    void FakePano13_Reset();
    // type: 1 int, 2 double, 3 string (the value's text).
    void FakePano13_SetFeature(const char* name, int type, const char* value);
    FakePano13Record* FakePano13_Record();
    FakePano13Answers* FakePano13_Answers();
}
