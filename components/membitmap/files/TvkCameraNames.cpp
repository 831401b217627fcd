// Camera make and model as the sensor table keys them, and the key digest of a pair.
#include "TvkCameraNames.h"

#include "TbqMD5.h"
#include "TbqStringSplitting.h"

namespace
{
// " (Vdd.dd)" with any characters in the places of the digits.
bool EndsWithFirmwareSuffix(const wxString& model)
{
    const size_t n = model.length();
    if (n < 9)
        return false;
    const wxString tail = model.Mid(n - 9);
    return tail[0] == ' ' && tail[1] == '(' && tail[2] == 'V' && tail[5] == '.' && tail[8] == ')';
}
}

wxString NormalizeCameraMake(const wxString& make)
{
    return TrimString(make);
}

wxString NormalizeCameraModel(const wxString& model)
{
    if (model.StartsWith("HP PhotoSmart ") && EndsWithFirmwareSuffix(model))
        return TrimString(model.Left(model.length() - 9));
    return TrimString(model);
}

wxString CameraSensorKey(const wxString& make, const wxString& model)
{
    return MD5String(make + "^" + model + "wq7pkta", true).Lower();
}
