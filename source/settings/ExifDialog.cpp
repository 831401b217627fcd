// The camera and lens dialog.
#include "ExifDialog.h"

#include "TbqNumberText.h"
#include "TorxDialogButtons.h"
#include "TbqValueLimits.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(ExifDialog, wxDialog);

namespace
{
const double kFullFrameDiagonal = std::sqrt(1872.0);

wxString Known(double value)
{
    return value > 0 ? FormatGeneral(value, 6) : wxString();
}

constexpr TbqValueLimits kAboveZero{0, true, false};

// The number typed into the box when it is finite and above 0; otherwise the link's message
// box and false.
bool TakePositive(wxTextCtrl* text, double& value)
{
    wxString error;
    if (ParseLinkDouble(text->GetValue(), value, error) && kAboveZero.Check(value, error))
        return true;
    ShowLinkError(error);
    text->SetFocus();
    return false;
}

bool LooksLikeFisheye(const TorxExifValues& values, const TorxFisheyeLimits& limits)
{
    return IsUsableCameraLength(values.focalLength) && IsUsableCameraLength(values.sensorDiagonal) &&
           AssumeFisheyeLens(values.focalLength, values.focalMultiplier, values.sensorDiagonal, limits);
}

wxTextCtrl* AddField(wxWindow* parent, wxFlexGridSizer* grid, const char* label, const wxString& value,
                     const char* name, const char* unit)
{
    grid->Add(new wxStaticText(parent, wxID_STATIC, TranslateUtf8(label)), 0, wxALIGN_CENTER_VERTICAL);
    auto* text = new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxSize(80, -1), 0, wxDefaultValidator,
                                name);
    grid->Add(text);
    grid->Add(new wxStaticText(parent, wxID_STATIC, unit), 0, wxALIGN_CENTER_VERTICAL);
    return text;
}
}

double SensorDiagonalFromCropFactor(double cropFactor)
{
    wxString error;
    if (!std::isfinite(cropFactor))
        throw TvkException(TranslateUtf8("值应该大于 0"));
    if (!kAboveZero.Check(cropFactor, error))
        throw TvkException(error);
    return kFullFrameDiagonal / cropFactor;
}

ExifDialog::ExifDialog(wxWindow* parent, const TorxExifValues& values, const TorxFisheyeLimits& limits,
                       const wxString& make, const wxString& model)
    : wxDialog(parent, wxID_ANY, TranslateUtf8("相机/镜头数据库(EXIF)"), wxDefaultPosition, wxSize(500, 300),
               wxDEFAULT_DIALOG_STYLE, "ExifDialog"),
      m_Values(values)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, (make + " " + model).Strip(wxString::both), wxDefaultPosition,
                              wxDefaultSize, 0, "camera"),
             0, wxEXPAND | wxALL, 10);
    auto* grid = new wxFlexGridSizer(3, 5, 5);
    m_FocalLength = AddField(this, grid, "焦距:", Known(values.focalLength), "focalLength", "mm");
    m_CropFactor = AddField(this, grid, "裁切系数:",
                            values.sensorDiagonal > 0 ? FormatGeneral(kFullFrameDiagonal / values.sensorDiagonal, 6)
                                                      : wxString(),
                            "cropFactor", "x");
    m_Multiplier = AddField(this, grid, "焦距倍增器:", FormatGeneral(values.focalMultiplier, 6), "multiplier", "x");
    top->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    m_Fisheye = new wxCheckBox(this, wxID_ANY, TranslateUtf8("鱼眼"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "fisheye");
    m_Fisheye->SetValue(LooksLikeFisheye(values, limits));
    top->Add(m_Fisheye, 0, wxALL, 10);
    top->AddStretchSpacer();
    AddOkCancelRow(this, top);
    SetSizer(top);
    CentreOnParent();
    Bind(wxEVT_BUTTON, &ExifDialog::OnOk, this, wxID_OK);
}

bool ExifDialog::TakeValues()
{
    TorxExifValues taken;
    double cropFactor = 0;
    if (!TakePositive(m_FocalLength, taken.focalLength) || !TakePositive(m_CropFactor, cropFactor) ||
        !TakePositive(m_Multiplier, taken.focalMultiplier))
        return false;
    taken.sensorDiagonal = SensorDiagonalFromCropFactor(cropFactor);
    taken.fisheye = m_Fisheye->GetValue();
    m_Values = taken;
    return true;
}

void ExifDialog::OnOk(wxCommandEvent&)
{
    if (TakeValues())
        EndModal(wxID_OK);
}
