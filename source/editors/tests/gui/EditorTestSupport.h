// What the tool windows' tests share: a data unit in a private configuration holding a copy of
// the rowA example, a shown top frame as the windows' parent, and the main window's slots recorded.
#pragma once

#include "DataUnitCommandSupport.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "MPanoramaEditorObserver.h"
#include "RowAExampleCopy.h"
#include "ScopedTopFrame.h"

#include <wx/toolbar.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class EditorFixture : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        std::filesystem::create_directories(m_Folder.Native("rowA"));
        oracle::CopyRowAExample(m_Folder.Native("rowA"));
        m_Unit = MakeDataUnit();
        m_Unit->OpenProject(m_Folder.Path("rowA/rowA.orp"), false);
        m_Top.emplace();
    }

    void TearDown() override
    {
        m_Top.reset();
        PumpPending();
    }

    // Presses a tool of the window's tool bar as a click would.
    static void PressTool(wxToolBar* bar, int id, bool checked = false)
    {
        if (bar->FindById(id)->CanBeToggled())
            bar->ToggleTool(id, checked);
        wxCommandEvent press(wxEVT_TOOL, id);
        press.SetEventObject(bar);
        press.SetInt(checked);
        bar->GetParent()->GetEventHandler()->ProcessEvent(press);
    }

    std::unique_ptr<TorxDataUnit> m_Unit;
    std::optional<ScopedTopFrame> m_Top;
};

// The main window's side of the editor: every slot it is told, by number, in order.
class RecordingEditorObserver : public MPanoramaEditorObserver
{
public:
    void OnNumericalTransformRequested(TPanoramaEditor*) override { slots.push_back(0); }
    void OnCommandStateChanged(TPanoramaEditor*) override { slots.push_back(1); }
    void OnActivated(TPanoramaEditor*) override { slots.push_back(2); }

    std::vector<int> slots;
};
