// The tables of the main window's project grids, each over the data unit's project.
#include "TorxPageGridTables.h"

#include "TIndividualParamsTable.h"
#include "TImageParamsGridTable.h"
#include "TOptimizerGridTable.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TorxSingleCheckboxGridTable.h"
#include "TorxSourceImagesGridTable.h"
#include "TvkwxImprovedGrid.h"

#include <functional>

namespace
{
// The tables draw the collection's thumbnails at this level.
constexpr int kImageParamsThumbnailLevel = 1;

// One row per grid. The table comes from a factory rather than a ready pointer, so a row whose
// grid is not in the window creates nothing that would need deleting.
struct GridSetup
{
    int id;
    std::function<TorxProjectGrid*()> makeTable;
    std::function<void(TorxProjectGrid&)> setUp;
    // Null for a grid that gets no layout key.
    const char* layoutName;
};

// Calls visit with the table of every project grid below window until it answers false;
// whether every call answered true.
bool ForEachPageGridTable(wxWindow& window, const std::function<bool(TorxProjectGrid&)>& visit)
{
    // Depth first: a child's own table is visited before the grids nested below that child. The
    // first false ends the whole walk, so later grids are not visited at all.
    for (wxWindow* child : window.GetChildren())
    {
        // A window that is no such grid, or a grid whose table is of another kind or not set,
        // leaves table null; it is passed over, but its children are still searched.
        auto* grid = dynamic_cast<TvkwxImprovedGrid*>(child);
        auto* table = grid ? dynamic_cast<TorxProjectGrid*>(grid->GetTable()) : nullptr;
        if ((table && !visit(*table)) || !ForEachPageGridTable(*child, visit))
            return false;
    }
    return true;
}
} // namespace

// The grids must already exist below frame, since they are looked up by id. The tables keep
// pointers to the project and the bitmaps, which DetachPageGridTables later clears.
void AttachPageGridTables(wxWindow& frame, TorxDataUnit& dataUnit)
{
    TorxProject* project = &dataUnit.GetProject();
    TorxProjectBitmapCollection* bitmaps = &dataUnit.GetBitmaps();
    auto refresh = [](TorxProjectGrid& table) { table.RefreshAll(); };
    // The returned factory copies the project pointer and the member pointer, because it runs in
    // the loop below, after this lambda's own parameter is gone.
    auto flagTable = [project](bool TorxImage::*flag) {
        return [project, flag] { return new TorxSingleCheckboxGridTable(project, flag, wxString()); };
    };
    const GridSetup setups[] = {
        {10119,
         [=] {
             auto* table = new TImageParamsGridTable(project, bitmaps);
             table->SetImageLevel(kImageParamsThumbnailLevel);
             return table;
         },
         [](TorxProjectGrid& table) { table.SetupImageParamsColumns(); }, "ImageParams"},
        {10190, [=] { return new TIndividualParamsTable(project); }, refresh, nullptr},
        {10136, [=] { return new TOptimizerGridTable(project); },
         [](TorxProjectGrid& table) { table.SetStandardColumnWidths(); }, nullptr},
        {10191, [=] { return new TorxSourceImagesGridTable(project, bitmaps); },
         [](TorxProjectGrid& table) { table.SetupSourceImagesColumns(); }, "SourceImages"},
        {10146, flagTable(&TorxImage::includeInPreview), refresh, nullptr},
        {10147, flagTable(&TorxImage::includeInStitch), refresh, nullptr},
        {10080, flagTable(&TorxImage::useControlPoints), refresh, nullptr},
    };
    for (const GridSetup& setup : setups)
    {
        // A missing id and a window of another class both end as null here, before any table is
        // made.
        auto* grid = dynamic_cast<TvkwxImprovedGrid*>(frame.FindWindow(setup.id));
        if (!grid)
            continue;
        TorxProjectGrid* table = setup.makeTable();
        table->SetUndoHandler(&dataUnit.GetUndoHandler());
        // The true hands the table to the grid, which deletes it; nothing here may delete it
        // afterwards.
        grid->SetTable(table, true, wxGrid::wxGridSelectCells);
        // Runs once the table is tied to its grid, and before the layout key is set, so the
        // standard columns are in place first.
        setup.setUp(*table);
        if (setup.layoutName)
            grid->SetLayoutKey(&dataUnit.GetConfig(), setup.layoutName, true);
    }
}

void DetachPageGridTables(wxWindow& frame)
{
    ForEachPageGridTable(frame, [](TorxProjectGrid& table) {
        // Clearing both sources cuts the table off while it is still a whole object; the answer
        // true carries the walk on to the remaining grids.
        table.SetSources(nullptr, nullptr);
        return true;
    });
}

bool CommitPageGridEditors(wxWindow& frame)
{
    // Stops at the first table whose editor refuses its value, so the focus stays on that cell.
    return ForEachPageGridTable(frame, [](TorxProjectGrid& table) { return table.CommitCellEditor(); });
}
