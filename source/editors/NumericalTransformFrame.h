// The numerical transform window: turns the whole panorama by angles typed about its three axes.
#pragma once

#include "TbqFormPos.h"
#include "TorxForwardedAccelerators.h"

#include <wx/frame.h>

#include <vector>

class TorxDataUnit;

// The angle fields; ids of the window's own, apart from the program's command ids.
enum
{
    kNumericalTransformYawId = wxID_HIGHEST + 1,
    kNumericalTransformPitchId,
    kNumericalTransformRollId,
};

class NumericalTransformFrame : public wxFrame
{
public:
    // For creation by class name: no window.
    NumericalTransformFrame() = default;
    // The data unit outlives the window.
    NumericalTransformFrame(wxFrame* parent, TorxDataUnit* dataUnit);

    // Keep and restore the window's place under the form "NumericalTransform".
    void SaveSettings();
    void LoadSettings();
    // The main window's accelerators; their commands go on to the parent.
    void SetAccelerators(const std::vector<wxAcceleratorEntry>& entries);

    // Turns the panorama by the typed orientation (degrees: "X 轴" yaw, "Y 轴" pitch, "Z 轴" roll):
    // an image looking straight ahead ends at it; one undo step "数字转换". A text that is not a
    // finite number throws its TvkException, nothing turned.
    void Apply();

private:
    void CreateControls();

    TorxDataUnit* m_DataUnit = nullptr;
    TbqFormPos m_FormPos;
    TorxForwardedAccelerators m_Accelerators;

    wxDECLARE_DYNAMIC_CLASS(NumericalTransformFrame);
};
