// Camera facts from the EXIF data of a photograph: make and model, dates, GPS position, fisheye converter and sensor diagonal.
#pragma once

#include <wx/string.h>

#include <cstdint>

class TvkEXIFReader;

// Make (271) and model (272) of the main directory, normalised as the sensor table keys
// them; an output stays empty when its entry (or the EXIF data) is missing.
void GetCameraMakeModel(TvkEXIFReader& reader, wxString& make, wxString& model);
// DateTimeOriginal (or DateTimeDigitized) of the file as wall-clock milliseconds; every
// failure (unreadable file, no EXIF data, "未找到日期") is thrown.
std::int64_t ReadExifDateTime(const wxString& path, bool digitized = false);
// 0.2 for a Nikon fisheye converter named in the maker note, else 1.0.
double GetNikonLensFactor(TvkEXIFReader& reader);
// Millimetres from the sensor table, the focal-plane resolution or the 35 mm equivalent
// focal length, in that order of preference; -1 when none tells.
double GetSensorDiagonal(TvkEXIFReader& reader);
