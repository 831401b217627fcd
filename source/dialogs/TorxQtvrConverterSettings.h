// The QuickTime VR and cube-face converter's settings record: what to make of the inputs.
#pragma once

#include "TbqLockableObservable.h"
#include "TorxFileFormatParams.h"

#include <wx/string.h>

enum TorxQtvrOutputKind
{
    kQtvrOutputMovie = 0,
    kQtvrOutputStrip = 1,
    kQtvrOutputFaces = 2,
};

enum TorxCubeFaceFormat
{
    kFaceFormatTiff = 0,
    kFaceFormatJpeg = 1,
    kFaceFormatExr = 2,
    kFaceFormatHdr = 3,
};

// Lives as long as one showing of the converter; never stored.
class TorxQtvrConverterSettings : public TbqLockableObservable
{
public:
    TorxQtvrParams qtvr;
    int outputKind = kQtvrOutputMovie;
    int faceFormat = kFaceFormatTiff;
    // A projection code of the project model: 2 is equirectangular.
    int inputProjection = 2;
    double inputHfov = 360;
    // Outputs named after each input, in its folder; otherwise outputPath.
    bool sameFolder = true;
    wxString outputPath;
};
