// The control-point window: the table of every control point of the project with its tools,
// and the control-point assistant's groups of connected images.
#pragma once

#include "TbqFormPos.h"
#include "TorxForwardedAccelerators.h"

#include <wx/accel.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

class MControlPointsFrameObserver;
class TorxControlPointList;
class TorxControlPointListModel;
class TorxCPAssistantHTMLStaticText;
class TorxDataUnit;
class wxNotebook;
class wxToolBar;

enum
{
    kCpFrameGoToPointId = 10001,
    kCpFrameDeleteId = 10003,
    kCpFrameOnTopId = 10004,
};

// GUI thread only. The data unit outlives the window.
class ControlPointsFrame : public wxFrame
{
public:
    // For creation by class name: no window.
    ControlPointsFrame() = default;
    ControlPointsFrame(TorxDataUnit* dataUnit, wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& position, const wxSize& size, long style);
    ~ControlPointsFrame() override;

    // Null: the tools that ask the owner do nothing.
    void SetObserver(MControlPointsFrameObserver* observer) { m_Observer = observer; }
    // Page 0 the table, 1 the assistant: selects it, shows and raises the window.
    void ShowTab(int page);
    // The window's place under the form name "ControlPointsFrame".
    void SaveSettings();
    void LoadSettings();
    // The tools' tooltips at the level of the option "ToolTipMode".
    void ApplyToolTipMode();
    // The main window's shortcuts whose keys this window's menus leave free: their commands
    // go to the parent.
    void SetAccelerators(const std::vector<wxAcceleratorEntry>& entries);

    TorxControlPointList* GetList() const { return m_List; }
    TorxCPAssistantHTMLStaticText* GetAssistant() const { return m_Assistant; }
    wxNotebook* GetNotebook() const { return m_Notebook; }

private:
    void CreateControls();
    static void OnProjectStructure(void* frame, int event, int a, int b);
    void UpdateAssistant();
    void OnTool(wxCommandEvent& event);
    void OnUpdateTool(wxUpdateUIEvent& event);
    void OnLink(wxCommandEvent& event);
    // The first selected point, -1 when none.
    int FirstSelectedPoint() const;

    TorxDataUnit* m_DataUnit = nullptr;
    MControlPointsFrameObserver* m_Observer = nullptr;
    std::unique_ptr<TorxControlPointListModel> m_Model;
    wxNotebook* m_Notebook = nullptr;
    wxToolBar* m_ToolBar = nullptr;
    TorxControlPointList* m_List = nullptr;
    TorxCPAssistantHTMLStaticText* m_Assistant = nullptr;
    TbqFormPos m_FormPos;
    TorxForwardedAccelerators m_Accelerators;

    wxDECLARE_DYNAMIC_CLASS(ControlPointsFrame);
};
