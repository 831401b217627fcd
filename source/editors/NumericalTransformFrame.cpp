// The numerical transform window: turns the whole panorama by angles typed about its three axes.
#include "NumericalTransformFrame.h"

#include "TbqNumberText.h"
#include "TbqWindowControls.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TorxTranslateUtf8.h"
#include "TvkMatrix4.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(NumericalTransformFrame, wxFrame);

namespace
{
struct AxisField
{
    int id;
    const char* label;
};

constexpr AxisField kAxes[] = {
    {kNumericalTransformYawId, "X 轴"},
    {kNumericalTransformPitchId, "Y 轴"},
    {kNumericalTransformRollId, "Z 轴"},
};
}

NumericalTransformFrame::NumericalTransformFrame(wxFrame* parent, TorxDataUnit* dataUnit) : m_DataUnit(dataUnit)
{
    Create(parent, wxID_ANY, TranslateUtf8("数字转换"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW, "NumericalTransformFrame");
    CreateControls();
    m_FormPos.Attach(this, &m_DataUnit->GetConfig(), "NumericalTransform", true, false);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Apply(); }, wxID_OK);
    m_Accelerators.Attach(this, {});
}

void NumericalTransformFrame::CreateControls()
{
    auto* panel = new wxPanel(this);
    auto* grid = new wxFlexGridSizer(2, 4, 4);
    for (const AxisField& axis : kAxes)
    {
        grid->Add(new wxStaticText(panel, wxID_STATIC, TranslateUtf8(axis.label)), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(panel, axis.id, "0", wxDefaultPosition, wxSize(80, -1)));
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 8);
    top->Add(new wxButton(panel, wxID_OK, TranslateUtf8("确定")), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    panel->SetSizer(top);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
    KeepTitleReadable(this);
}

void NumericalTransformFrame::SaveSettings()
{
    m_FormPos.Save();
}

void NumericalTransformFrame::LoadSettings()
{
    m_FormPos.Restore();
}

void NumericalTransformFrame::SetAccelerators(const std::vector<wxAcceleratorEntry>& entries)
{
    m_Accelerators.Set(entries);
}

void NumericalTransformFrame::Apply()
{
    // Every text is read before anything turns.
    double angles[3];
    for (int i = 0; i < 3; ++i)
    {
        const wxString text = static_cast<wxTextCtrl*>(FindWindow(kAxes[i].id))->GetValue();
        // Refuses "nan" and "inf" too, which would leave every image without an orientation.
        angles[i] = StringToDouble(text);
    }
    // The project turns the view to the orientation it is given; the images take the typed
    // orientation's own turn instead, so that an image looking straight ahead ends at the typed
    // yaw, pitch and roll. Negating each angle only inverts single-axis turns: combined, it
    // would add a roll nobody typed.
    double yaw, pitch, roll;
    RotateYawPitchRoll(0, 0, 0, angles[0], angles[1], angles[2], yaw, pitch, roll);
    m_DataUnit->GetProject().RotateAllImages(yaw, pitch, roll);
    m_DataUnit->GetUndoHandler().Add(TranslateUtf8("数字转换"), 0, false);
}
