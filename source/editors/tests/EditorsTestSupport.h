// What the tool windows' tests share: a data unit in a private configuration with a copy of
// the rowA example open, a shown top frame as the windows' parent, tool presses, control points
// added to the project, and the main window's editor slots recorded.
#pragma once

#include "AnsweringPresenter.h"
#include "DataUnitCommandSupport.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "MPanoramaEditorObserver.h"
#include "RowAExampleCopy.h"
#include "ScopedTopFrame.h"
#include "TorxProject.h"

#include <wx/toolbar.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Without a presenter: what the windows show goes where a console start sends it.
class EditorFixture : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        std::filesystem::create_directories(RowAFolder());
        oracle::CopyRowAExample(RowAFolder());
        m_Unit = MakeDataUnit();
        m_Unit->OpenProject(wxString::FromUTF8(RowAFolder() + "/rowA.orp"), false);
        m_Top.emplace();
    }

    void TearDown() override
    {
        PumpPending();
        m_Top.reset();
        PumpPending();
    }

    std::string RowAFolder() const { return m_Folder.Native("rowA"); }
    TorxProject& Project() { return m_Unit->GetProject(); }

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

// With the windowed presenter's message boxes answered and recorded.
class RowAWindowFixture : public EditorFixture
{
protected:
    // Appends a point between the images with the type, as one structure change.
    void AddPoint(int image1, int image2, int type, double distance)
    {
        TorxControlPoint point;
        point.image1 = image1;
        point.image2 = image2;
        point.x1 = 10 * image1 + 5;
        point.x2 = 10 * image2 + 7;
        point.type = type;
        point.distance = distance;
        Project().AddControlPoint(&point);
    }

    AnsweringPresenter m_Presenter;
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
