// Camera make and model as the sensor table keys them, and the key digest of a pair.
#pragma once

#include <wx/string.h>

// Trimmed at both ends.
wxString NormalizeCameraMake(const wxString& make);
// An "HP PhotoSmart " model loses a firmware suffix such as " (V01.00)"; then trimmed.
wxString NormalizeCameraModel(const wxString& model);
// 32 lower-case hexadecimal digits: MD5 of the UTF-8 bytes of make + "^" + model + the salt.
wxString CameraSensorKey(const wxString& make, const wxString& model);
