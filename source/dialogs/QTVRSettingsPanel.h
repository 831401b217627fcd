// The panel that edits one QuickTime VR parameter record: window size, face size, JPEG quality
// and the viewer's pan, tilt and field-of-view limits.
#pragma once

#include "TbqodControlLinkList.h"

#include <wx/panel.h>

class TbqLockableObservable;
class wxGridBagSizer;
struct TorxQtvrParams;

enum
{
    kQtvrWindowWidthId = 10450,
    kQtvrAutoFaceSizeId = 10451,
    kQtvrWindowHeightId = 10453,
    kQtvrFaceSizeId = 10454,
    kQtvrFaceSizeUnitId = 10455,
    kQtvrQualityId = 10456,
    kQtvrInitialPanId = 10457,
    kQtvrInitialTiltId = 10460,
    kQtvrInitialFovId = 10463,
    kQtvrMaximumFovId = 10465,
    kQtvrWindowSizeLabelId = 10744,
    kQtvrQualityLabelId = 10745,
    kQtvrColumnHeadId = 10746,
};

class QTVRSettingsPanel : public wxPanel
{
public:
    // For creation by class name: no window, no controls.
    QTVRSettingsPanel() = default;
    QTVRSettingsPanel(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxNO_BORDER);

    // Binds every control to the record, which object holds; the links go to links, which the
    // owner deletes before the record goes. The panel listens to object for its whole life, so
    // object must go before the panel or with the window that holds both.
    void LinkToParameters(TorxQtvrParams* params, TbqLockableObservable* object, TbqodControlLinkList& links);
    // The quality row shows when either flag is set, the movie rows follow showMovie.
    void SetVisibleRows(bool showQuality, bool showMovie);

private:
    void CreateControls();
    void UpdateRows();
    void ShowGridBagRow(int controlId, bool show);
    void EnableFaceSize();
    static void OnRecordChanged(void* panel, const void* key);

    wxGridBagSizer* m_Sizer = nullptr;
    TorxQtvrParams* m_Params = nullptr;
    TbqLockableObservable* m_Object = nullptr;
    bool m_ShowQuality = false;
    bool m_ShowMovie = false;

    wxDECLARE_DYNAMIC_CLASS(QTVRSettingsPanel);
};
