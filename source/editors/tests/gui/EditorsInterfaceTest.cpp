// Every constructor and function the main window and the photometric dialog call on the
// control-point window, its list and the project grid tables, with their argument lists: a
// changed signature fails to build. What each call does is checked by the other tests.
#include "ControlPointsFrame.h"
#include "EditorsTestSupport.h"
#include "MControlPointsFrameObserver.h"
#include "TIndividualParamsTable.h"
#include "TImageParamsGridTable.h"
#include "TOptimizerGridTable.h"
#include "TorxControlPointList.h"
#include "TorxControlPointListModel.h"
#include "TorxSingleCheckboxGridTable.h"
#include "TorxSourceImagesGridTable.h"
#include "TvkwxImprovedGrid.h"

#include <wx/listctrl.h>

#include <vector>

namespace
{
// Stands in for the main window: the frame gets a real observer to hold, and whatever it reports
// during the calls is dropped.
class SilentObserver : public MControlPointsFrameObserver
{
public:
    void OnGoToControlPoint(int) override {}
    void OnShowImagePair(int, int, const std::vector<int>&) override {}
    void OnLinkClicked(const wxString&) override {}
};

using EditorsInterfaceTest = RowAWindowFixture;

TEST_F(EditorsInterfaceTest, EveryCallTakesItsArgumentList)
{
    TorxDataUnit* unit = m_Unit.get();
    wxWindow* parent = m_Top->Get();
    SilentObserver observer;

    auto* frame = new ControlPointsFrame(unit, parent, 10271, wxString::FromUTF8("控制点"), wxDefaultPosition,
                                         wxSize(400, 300), wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
    frame->SetObserver(&observer);
    frame->ShowTab(1);
    frame->SaveSettings();
    frame->LoadSettings();
    frame->ApplyToolTipMode();
    frame->SetAccelerators(std::vector<wxAcceleratorEntry>{});

    TorxControlPointListModel model(&Project());
    // The list and the grid below are children of the shown top frame, but the test destroys them
    // itself at the end.
    auto* list = new TorxControlPointList(parent, 10112, wxDefaultPosition, wxSize(120, 20), wxLC_HRULES);
    list->SetFilter(0);
    list->SetProject(&model, &unit->GetControlPointSelection());
    list->Sort(3, 0);
    // The model is a local of this test, so the list lets go of it and of the unit's selection
    // while both still exist.
    list->SetProject(nullptr, nullptr);

    auto* imageParams = new TImageParamsGridTable(&Project(), &unit->GetBitmaps());
    auto* grid = new TvkwxImprovedGrid(parent, 10119);
    // With true the grid owns the table and deletes it, so imageParams is not deleted here, unlike
    // the tables in the loop below.
    grid->SetTable(imageParams, true);
    imageParams->SetImageLevel(1);
    imageParams->SetUndoHandler(&unit->GetUndoHandler());
    imageParams->SetupImageParamsColumns();
    imageParams->SetupSourceImagesColumns();
    imageParams->SetStandardColumnWidths();
    imageParams->RefreshAll();
    imageParams->RefreshCells(0, 4);
    imageParams->SetSources(nullptr, nullptr);

    // These tables are put in no grid, so the test owns them; each must count its rows without a
    // view.
    const std::vector<TorxProjectGrid*> tables = {
        new TIndividualParamsTable(&Project()), new TOptimizerGridTable(&Project()),
        new TorxSourceImagesGridTable(&Project(), &unit->GetBitmaps()),
        new TorxSingleCheckboxGridTable(&Project(), &TorxImage::includeInPreview, wxString())};
    for (TorxProjectGrid* table : tables)
    {
        // Four rows for rowA's four images, read before SetSources takes the project away.
        EXPECT_EQ(table->GetNumberRows(), 4);
        table->SetSources(nullptr, nullptr);
        delete table;
    }
    // The detached table is still the grid's, which now has no rows.
    EXPECT_EQ(grid->GetNumberRows(), 0);

    grid->Destroy();
    list->Destroy();
    frame->Destroy();
    // Destroy() on a top-level window only queues the deletion; pumping carries it out while the
    // observer on the stack still exists.
    PumpPending();
}
}
