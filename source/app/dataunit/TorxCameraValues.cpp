// The camera values of one image file.
#include "TorxCameraValues.h"

#include "TvkCameraMetadata.h"
#include "TvkDCRaw.h"
#include "TvkEXIFReader.h"
#include "TvkRawFileInfo.h"

namespace
{
void ReadRawCameraValues(const wxString& path, TorxCameraValues& values)
{
    TvkRawFileInfo info;
    GetRawFileInfo(path, info);
    values.focalLength = info.focalLength > 0 ? info.focalLength : -1.0;
    values.focalMultiplier = 1.0;
    // The raw reader names the camera as make, blank, model.
    const wxString camera = info.camera.Strip(wxString::both);
    values.make = camera.BeforeFirst(' ');
    values.model = camera.AfterFirst(' ').Strip(wxString::both);
}

void ReadExifCameraValues(const wxString& path, TorxCameraValues& values)
{
    TvkEXIFReader reader;
    reader.OpenFile(path);
    values.focalLength = reader.GetFocalLength();
    values.sensorDiagonal = GetSensorDiagonal(reader);
    values.focalMultiplier = GetNikonLensFactor(reader);
    GetCameraMakeModel(reader, values.make, values.model);
}
}

void GetImageFocalLengthInfo(const wxString& path, TorxCameraValues& values)
{
    values = TorxCameraValues();
    try
    {
        if (IsRawFile(path))
            ReadRawCameraValues(path, values);
        else
            ReadExifCameraValues(path, values);
    }
    catch (...)
    {
        // An unreadable file, or one of another format, tells nothing.
        values = TorxCameraValues();
    }
}
