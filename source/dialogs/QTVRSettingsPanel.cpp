// The QuickTime VR settings panel: its grid of rows, its links and which rows show.
#include "QTVRSettingsPanel.h"

#include "TbqLockableObservable.h"
#include "TbqodControlLink.h"
#include "TorxFileFormatParams.h"
#include "TorxTranslateUtf8.h"

#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Builds a grid of labels and number fields and ties them to one parameter record. The constructor
// makes the controls, and LinkToParameters then binds them through a table of control ids, field
// addresses and ranges. Changes to the record come back through OnRecordChanged, which switches
// the face size field on or off. SetVisibleRows hides or shows whole grid rows and belongs after
// LinkToParameters, since linking sets both row flags back to shown.
wxIMPLEMENT_DYNAMIC_CLASS(QTVRSettingsPanel, wxPanel);

namespace
{
constexpr int kFieldWidth = 60;

wxTextCtrl* AddText(wxWindow* parent, wxGridBagSizer* sizer, int id, int row, int column)
{
    auto* text = new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(kFieldWidth, -1), wxTE_PROCESS_ENTER);
    sizer->Add(text, wxGBPosition(row, column), wxDefaultSpan, wxEXPAND);
    return text;
}

// The id matters only for labels that are looked up later, such as those naming a row for
// ShowGridBagRow; the rest pass wxID_STATIC.
void AddLabel(wxWindow* parent, wxGridBagSizer* sizer, int id, const char* text, int row, int column)
{
    sizer->Add(new wxStaticText(parent, id, TranslateUtf8(text)), wxGBPosition(row, column), wxDefaultSpan,
               wxALIGN_CENTER_VERTICAL);
}

// The movie header holds the viewer window's size as a 16.16 fixed-point number.
constexpr double kLargestWindowSide = 32767;
// A face is written as an image of its own, or cut into the movie's JPEG tiles: 16-bit sizes.
constexpr double kLargestFaceSide = 65535;
// A viewer's perspective view narrows towards a half turn and never reaches it.
constexpr double kFieldOfViewBound = 180;

// Above an exclusive minimum, up to a maximum.
TbqodControlTableEntry Above(int id, void* field, int kind, double minimum, double maximum, bool maximumInclusive)
{
    // The minimum is a limit but not itself allowed: with 0 and 32767 inclusive a whole-number
    // field takes 1 to 32767. With maximumInclusive false, as for the field of view, 179.9 passes
    // and 180 does not.
    return {id, field, kind, minimum, true, false, maximum, true, maximumInclusive};
}

// Both ends are allowed, so a JPEG quality of 0 or 100 is accepted.
TbqodControlTableEntry Within(int id, void* field, int kind, double minimum, double maximum)
{
    return {id, field, kind, minimum, true, true, maximum, true, true};
}
}

QTVRSettingsPanel::QTVRSettingsPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                     long style)
    : wxPanel(parent, id, position, size, style, "panel")
{
    CreateControls();
}

void QTVRSettingsPanel::CreateControls()
{
    m_Sizer = new wxGridBagSizer(4, 4);
    AddLabel(this, m_Sizer, kQtvrWindowSizeLabelId, "初始化窗口尺寸:", 0, 0);
    AddText(this, m_Sizer, kQtvrWindowWidthId, 0, 1);
    AddLabel(this, m_Sizer, wxID_STATIC, "x", 0, 2);
    AddText(this, m_Sizer, kQtvrWindowHeightId, 0, 3);
    AddLabel(this, m_Sizer, wxID_STATIC, "像素", 0, 4);

    AddLabel(this, m_Sizer, wxID_STATIC, "立方体表面尺寸:", 1, 0);
    AddText(this, m_Sizer, kQtvrFaceSizeId, 1, 1);
    AddLabel(this, m_Sizer, kQtvrFaceSizeUnitId, "像素", 1, 2);
    m_Sizer->Add(new wxCheckBox(this, kQtvrAutoFaceSizeId, TranslateUtf8("自动")), wxGBPosition(1, 3),
                 wxDefaultSpan, wxALIGN_CENTER_VERTICAL);

    AddLabel(this, m_Sizer, kQtvrQualityLabelId, "JPEG 品质:", 2, 0);
    AddText(this, m_Sizer, kQtvrQualityId, 2, 1);
    AddLabel(this, m_Sizer, wxID_STATIC, "%", 2, 2);

    AddLabel(this, m_Sizer, kQtvrColumnHeadId, "初始值:", 3, 1);
    AddLabel(this, m_Sizer, wxID_STATIC, "最小值:", 3, 2);
    AddLabel(this, m_Sizer, wxID_STATIC, "最大值:", 3, 3);
    const char* rowLabels[3] = {"摇摄:", "倾斜:", "视角:"};
    for (int r = 0; r < 3; ++r)
    {
        AddLabel(this, m_Sizer, wxID_STATIC, rowLabels[r], 4 + r, 0);
        // The ids run on from the initial pan's, three to a row: row 1, column 0 is 10457 + 3 =
        // 10460, the initial tilt, and row 2, column 2 is 10457 + 8 = 10465, the maximum field of
        // view. The enum values must keep this spacing.
        for (int c = 0; c < 3; ++c)
            AddText(this, m_Sizer, kQtvrInitialPanId + 3 * r + c, 4 + r, 1 + c);
    }
    SetSizer(m_Sizer);
    // Taken while all rows still show, so the minimum size has room for the full grid.
    m_Sizer->SetSizeHints(this);
}

void QTVRSettingsPanel::LinkToParameters(TorxQtvrParams* params, TbqLockableObservable* object,
                                         TbqodControlLinkList& links)
{
    // Set before the listener is added, because OnRecordChanged leads to EnableFaceSize, which
    // reads m_Params without a check.
    m_Params = params;
    m_Object = object;
    TorxQtvrParams& p = *params;
    const TbqodControlTableEntry table[] = {
        Above(kQtvrWindowWidthId, &p.windowWidth, bqodInt, 0, kLargestWindowSide, true),
        Above(kQtvrWindowHeightId, &p.windowHeight, bqodInt, 0, kLargestWindowSide, true),
        {kQtvrAutoFaceSizeId, &p.autoCubeFaceSize, bqodBool},
        Above(kQtvrFaceSizeId, &p.cubeFaceSize, bqodInt, 0, kLargestFaceSide, true),
        Within(kQtvrQualityId, &p.jpegQuality, bqodInt, 0, 100),
        Within(kQtvrInitialPanId, &p.initialPan, bqodDouble, -180, 180),
        Within(kQtvrInitialPanId + 1, &p.minPan, bqodDouble, -180, 180),
        Within(kQtvrInitialPanId + 2, &p.maxPan, bqodDouble, -180, 180),
        Within(kQtvrInitialTiltId, &p.initialTilt, bqodDouble, -90, 90),
        Within(kQtvrInitialTiltId + 1, &p.minTilt, bqodDouble, -90, 90),
        Within(kQtvrInitialTiltId + 2, &p.maxTilt, bqodDouble, -90, 90),
        Above(kQtvrInitialFovId, &p.initialFov, bqodDouble, 0, kFieldOfViewBound, false),
        Above(kQtvrInitialFovId + 1, &p.minFov, bqodDouble, 0, kFieldOfViewBound, false),
        Above(kQtvrMaximumFovId, &p.maxFov, bqodDouble, 0, kFieldOfViewBound, false),
    };
    CreateControlLinks(links, table, std::size(table), this, object, nullptr);
    object->AddListener(nullptr, &QTVRSettingsPanel::OnRecordChanged, this);
    if (TbqodControlLink* faceSize = FindControlLinkById(links, kQtvrFaceSizeId))
        faceSize->SetShowWhenDisabled(false);
    // Freshly made controls all show, so the flags start as true. If rows were hidden before,
    // UpdateRows brings them back.
    m_ShowQuality = true;
    m_ShowMovie = true;
    UpdateRows();
    EnableFaceSize();
}

void QTVRSettingsPanel::SetVisibleRows(bool showQuality, bool showMovie)
{
    // The movie rows bring the quality row with them: false and true give the same state as true
    // and true, and going from one to the other returns early below.
    const bool quality = showQuality || showMovie;
    if (quality == m_ShowQuality && showMovie == m_ShowMovie)
        return;
    m_ShowQuality = quality;
    m_ShowMovie = showMovie;
    UpdateRows();
}

void QTVRSettingsPanel::UpdateRows()
{
    // One control id stands for each row. The face size row is not in either list and stays
    // whatever the flags are.
    ShowGridBagRow(kQtvrQualityLabelId, m_ShowQuality);
    for (int id : {kQtvrWindowSizeLabelId, kQtvrColumnHeadId, kQtvrInitialPanId, kQtvrInitialTiltId,
                   kQtvrInitialFovId})
        ShowGridBagRow(id, m_ShowMovie);
    Refresh();
}

void QTVRSettingsPanel::ShowGridBagRow(int controlId, bool show)
{
    // The named control also tells the row's present state, so a row already in the wanted state
    // costs no layout. In a panel without controls nothing is found and nothing happens.
    wxWindow* control = FindWindow(controlId);
    if (!control || control->IsShown() == show)
        return;
    const int row = m_Sizer->GetItemPosition(control).GetRow();
    // Labels with the shared id wxID_STATIC can't be found by id, so the row's items are picked by
    // their grid position.
    for (wxSizerItem* item : m_Sizer->GetChildren())
    {
        auto* gridItem = static_cast<wxGBSizerItem*>(item);
        if (gridItem->GetPos().GetRow() == row)
            gridItem->Show(show);
    }
    m_Sizer->Layout();
}

void QTVRSettingsPanel::EnableFaceSize()
{
    // The size can be typed only when it isn't automatic. LinkToParameters calls this once itself
    // to match the record's starting value.
    const bool fixed = !m_Params->autoCubeFaceSize;
    for (int id : {kQtvrFaceSizeId, kQtvrFaceSizeUnitId})
        if (wxWindow* control = FindWindow(id))
            control->Enable(fixed);
}

// The listener is registered for the whole record and the key is ignored: any change sets the face
// size controls again, which does no harm when the flag stayed the same.
void QTVRSettingsPanel::OnRecordChanged(void* panel, const void*)
{
    static_cast<QTVRSettingsPanel*>(panel)->EnableFaceSize();
}
