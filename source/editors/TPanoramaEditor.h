// The panorama editor window: the fast blend of the editor's preview collection, the numerical
// transform and viewer tools and staying on top.
#pragma once

#include "TbqFormPos.h"
#include "TorxForwardedAccelerators.h"

#include <wx/frame.h>

#include <vector>

class MPanoramaEditorObserver;
class TorxDataUnit;
class TvkBitmapScrollBox;
class wxThreadEvent;
class wxToolBar;

enum
{
    kPanoramaEditorTransformToolId = 10217,
    kPanoramaEditorViewerToolId = 10223,
    kPanoramaEditorOnTopToolId = 10206,
};

class TPanoramaEditor : public wxFrame
{
public:
    // The preview collection whose blend the editor shows.
    static constexpr int kPreviewCollection = 0;

    // For creation by class name: no window.
    TPanoramaEditor() = default;
    // style is the frame's extra style; the data unit outlives the window.
    TPanoramaEditor(wxFrame* parent, TorxDataUnit* dataUnit, long style);
    ~TPanoramaEditor() override;

    // Not owned; null tells nobody.
    void SetObserver(MPanoramaEditorObserver* observer) { m_Observer = observer; }
    // Keep and restore the window's place under the form "PanoramaEditor".
    void SaveSettings();
    void LoadSettings();
    // Only an active editor follows the collection's refreshes; activating it shows the present
    // blend at once. Not named IsActive: that is the toolkit's question whether the window has
    // the focus, which a const overload here would hide.
    void SetActive(bool active);
    bool IsEditorActive() const { return m_Active; }
    // The editor has no balloon text: nothing is shown.
    void ShowHelpBalloon(bool show);
    // The tooltips and help texts of the tools at the level of the option "ToolTipMode".
    void ApplyDisplaySettings();
    // The main window's accelerators whose keys the editor's own menus leave free; their commands
    // go on to the parent.
    void SetAccelerators(const std::vector<wxAcceleratorEntry>& entries);

    wxToolBar* GetEditorToolBar() const { return m_ToolBar; }
    TvkBitmapScrollBox* GetCanvas() const { return m_Canvas; }

private:
    void CreateControls();
    void RefreshPreview();
    // Gives the collection the room the canvas has for a blend shown at full size.
    void HandCanvasRoom();
    static void OnBitmapsChanged(void* editor, int bitmapType, int firstImage, int endImage, int collection);
    void OnPreviewRefresh(wxThreadEvent& event);
    void OnCanvasSize(wxSizeEvent& event);
    void OnTransform(wxCommandEvent& event);
    void OnShowInViewer(wxCommandEvent& event);
    void OnStayOnTop(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);

    TorxDataUnit* m_DataUnit = nullptr;
    MPanoramaEditorObserver* m_Observer = nullptr;
    wxToolBar* m_ToolBar = nullptr;
    TvkBitmapScrollBox* m_Canvas = nullptr;
    TbqFormPos m_FormPos;
    TorxForwardedAccelerators m_Accelerators;
    bool m_Active = false;

    wxDECLARE_DYNAMIC_CLASS(TPanoramaEditor);
};
