// The camera and lens dialog "相机/镜头数据库(EXIF)": focal length, crop factor, focal
// multiplier and the fisheye choice of the camera the images came from.
#pragma once

#include "TorxLensFromFocalLength.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;

// The sensor diagonal in mm of a crop factor: sqrt(1872) / crop (1872 = 36² + 24², the
// diagonal of a 35 mm frame squared). Throws "值应该大于 0" for a factor of 0, below 0 or
// not finite, which never reaches the division.
double SensorDiagonalFromCropFactor(double cropFactor);

struct TorxExifValues
{
    // mm; -1 unknown.
    double focalLength = -1;
    // mm; -1 unknown.
    double sensorDiagonal = -1;
    double focalMultiplier = 1;
    bool fisheye = false;
};

class ExifDialog : public wxDialog
{
public:
    // For creation by class name: no window, no controls.
    ExifDialog() = default;
    // The text boxes are named "focalLength", "cropFactor" and "multiplier", the check box
    // "fisheye"; it starts ticked when the known values make the lens a fisheye by the limits.
    ExifDialog(wxWindow* parent, const TorxExifValues& values, const TorxFisheyeLimits& limits, const wxString& make,
               const wxString& model);

    // The values read from the controls: only after OK closed the dialog.
    const TorxExifValues& GetValues() const { return m_Values; }
    // Reads the controls into the values; shows the message box of the first bad entry, named by
    // its field's label, and returns false, the values unchanged, when one cannot be taken.
    bool TakeValues();

private:
    void OnOk(wxCommandEvent& event);

    TorxExifValues m_Values;
    wxTextCtrl* m_FocalLength = nullptr;
    wxTextCtrl* m_CropFactor = nullptr;
    wxTextCtrl* m_Multiplier = nullptr;
    wxCheckBox* m_Fisheye = nullptr;

    wxDECLARE_DYNAMIC_CLASS(ExifDialog);
};
