// The camera and lens dialog.
#include "ExifDialog.h"

#include "TbqDialogPlacement.h"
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
#include <limits>

// Shows the known focal length, crop factor and multiplier in text boxes and turns what the user
// leaves there into a new set of values. The caller's values are kept as the opening state, and
// each box's text is derived from them by a small function that is used again when an entry is
// refused. On OK the boxes are read in order into a local set, which replaces the kept one only if
// every number passes. The crop factor exists only on screen: what is stored is the sensor
// diagonal, converted in both directions with the full-frame diagonal.
wxIMPLEMENT_DYNAMIC_CLASS(ExifDialog, wxDialog);

namespace
{
const double kFullFrameDiagonal = std::sqrt(1872.0);

// An unknown length is -1 and gives an empty box. TakeChecked refuses an empty box, so the user
// has to type a number before OK succeeds.
wxString Known(double value)
{
    return value > 0 ? FormatGeneral(value, 6) : wxString();
}

// The fields' texts of the values the dialog opened with, which a refused entry puts back.
wxString FocalLengthText(const TorxExifValues& values)
{
    return Known(values.focalLength);
}

// The inverse of SensorDiagonalFromCropFactor: a diagonal of 28.8444 mm gives 43.2666 / 28.8444 =
// 1.5. The test keeps the unknown -1 and a 0 out of the division.
wxString CropFactorText(const TorxExifValues& values)
{
    return values.sensorDiagonal > 0 ? FormatGeneral(kFullFrameDiagonal / values.sensorDiagonal, 6) : wxString();
}

wxString MultiplierText(const TorxExifValues& values)
{
    return FormatGeneral(values.focalMultiplier, 6);
}

constexpr TbqValueLimits kAboveZero{0, true, false};
// Below this the diagonal sqrt(1872) / crop is no finite number.
const TbqValueLimits kSmallestCropFactor{kFullFrameDiagonal / std::numeric_limits<double>::max(), true, false};

// A finite crop factor whose diagonal is a finite length; otherwise the message of the limit
// broken.
bool CheckCropFactor(double cropFactor, wxString& error)
{
    // The zero test comes first, so 0 or a negative factor gets that limit's message and not the
    // one about the tiny bound.
    return kAboveZero.Check(cropFactor, error) && kSmallestCropFactor.Check(cropFactor, error);
}

constexpr const char* kFocalLengthLabel = "焦距:";
constexpr const char* kCropFactorLabel = "裁切系数:";
constexpr const char* kMultiplierLabel = "焦距倍增器:";

// The number typed into the box when it is finite and passes check; otherwise the box shows
// previous again, the link's message box names the field by its label, and false.
bool TakeChecked(wxTextCtrl* text, const char* label, const wxString& previous, double& value,
                 bool (*check)(double, wxString&))
{
    // A blank box is caught before parsing to get its own message. When parsing succeeds but check
    // fails, value has already been overwritten, so callers must pass a variable they can discard.
    wxString error;
    if (text->GetValue().Strip(wxString::both).empty())
        error = TranslateUtf8("请输入一个数字");
    else if (ParseLinkDouble(text->GetValue(), value, error) && check(value, error))
        return true;
    RefuseEntry(text, previous, TranslateUtf8(label) + " " + error);
    return false;
}

bool TakePositive(wxTextCtrl* text, const char* label, const wxString& previous, double& value)
{
    // The lambda captures nothing and so converts to the plain function pointer that TakeChecked
    // expects.
    return TakeChecked(text, label, previous, value,
                       [](double number, wxString& error) { return kAboveZero.Check(number, error); });
}

// The usable-length tests must stay in front: they stop an unknown length from being judged as a
// lens, and the box then starts unticked.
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

// Infinity needs the separate test because it is above zero and would divide to a diagonal of 0.
double SensorDiagonalFromCropFactor(double cropFactor)
{
    wxString error;
    if (!std::isfinite(cropFactor))
        throw TvkException(TranslateUtf8("值应该大于 0"));
    if (!CheckCropFactor(cropFactor, error))
        throw TvkException(error);
    return kFullFrameDiagonal / cropFactor;
}

ExifDialog::ExifDialog(wxWindow* parent, const TorxExifValues& values, const TorxFisheyeLimits& limits,
                       const wxString& make, const wxString& model)
    : wxDialog(parent, wxID_ANY, TranslateUtf8("相机/镜头数据库(EXIF)"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "ExifDialog"),
      m_Values(values)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Stripping removes the joining space when the make or the model is empty.
    top->Add(new wxStaticText(this, wxID_ANY, (make + " " + model).Strip(wxString::both), wxDefaultPosition,
                              wxDefaultSize, 0, "camera"),
             0, wxEXPAND | wxALL, 10);
    auto* grid = new wxFlexGridSizer(3, 5, 5);
    m_FocalLength = AddField(this, grid, kFocalLengthLabel, FocalLengthText(values), "focalLength", "mm");
    m_CropFactor = AddField(this, grid, kCropFactorLabel, CropFactorText(values), "cropFactor", "x");
    m_Multiplier = AddField(this, grid, kMultiplierLabel, MultiplierText(values), "multiplier", "x");
    top->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    m_Fisheye = new wxCheckBox(this, wxID_ANY, TranslateUtf8("鱼眼"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "fisheye");
    // The guess is made once from the opening values. Later edits of the boxes do not change the
    // tick.
    m_Fisheye->SetValue(LooksLikeFisheye(values, limits));
    top->Add(m_Fisheye, 0, wxALL, 10);
    top->AddStretchSpacer();
    AddOkCancelRow(this, top);
    SetSizer(top);
    SizeAndCentreOnParent(*this, wxSize(500, 300));
    // OnOk does not skip the event, so the dialog's default OK handling does not close it after a
    // refused entry.
    Bind(wxEVT_BUTTON, &ExifDialog::OnOk, this, wxID_OK);
}

bool ExifDialog::TakeValues()
{
    // The || chain stops at the first refused box, so one OK shows one message. With 50, 1.5 and 1
    // typed, the result is focal length 50, diagonal 43.2666 / 1.5 = 28.84 mm and multiplier 1.
    TorxExifValues taken;
    double cropFactor = 0;
    // Until OK takes them, the values are those the dialog opened with.
    if (!TakePositive(m_FocalLength, kFocalLengthLabel, FocalLengthText(m_Values), taken.focalLength) ||
        !TakeChecked(m_CropFactor, kCropFactorLabel, CropFactorText(m_Values), cropFactor, &CheckCropFactor) ||
        !TakePositive(m_Multiplier, kMultiplierLabel, MultiplierText(m_Values), taken.focalMultiplier))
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
