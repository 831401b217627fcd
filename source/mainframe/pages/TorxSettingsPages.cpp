// Pages 3 and 4 of the main window's notebook: lens and panorama settings.
#include "TorxSettingsPages.h"

#include "TorxFirstPages.h"
#include "TorxPageBuilding.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"
#include "TvkwxImprovedGrid.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// Converts the UTF-8 literal on the way, so callers in this file pass the plain text and must not
// translate it themselves.
void AddLabel(wxWindow* parent, wxSizer* sizer, int id, const char* text)
{
    AddPageLabel(parent, sizer, id, TranslateUtf8(text));
}

// Fills three columns: name, value, extras. Values made of several controls are put into a
// horizontal sizer first, because each may take up only one cell. The area must already have its
// sizer, to which the grid is added.
void AddLensGrid(wxWindow* area, TorxPageSizers& sizers)
{
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    area->GetSizer()->Add(grid, 0, wxALL, 5);
    // Only a pointer for later use: the area's sizer owns the grid, so it is valid no longer than
    // the page.
    sizers.lensGrid = grid;

    AddLabel(area, grid, wxID_STATIC, "镜头类型:");
    grid->Add(CreateLensTypeChoice(area, 10085), 0, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(buttons, 0, wxALIGN_CENTER_VERTICAL, 0);
    buttons->Add(CreatePageButton(area, 10086, "镜头数据库..."), 0, wxALL, 5);
    buttons->Add(CreatePageButton(area, 10087, "EXIF..."), 0, wxALL, 5);

    AddLabel(area, grid, 10133, "焦距:");
    auto* focalLength = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(focalLength, 0, wxALIGN_CENTER_VERTICAL, 0);
    AddPageText(area, focalLength, 10088, 50);
    AddLabel(area, focalLength, 10327, "mm");
    focalLength->AddSpacer(9);
    AddLabel(area, focalLength, 10383, "焦距倍增器:");
    AddPageText(area, focalLength, 10089, 50);
    AddLabel(area, focalLength, 10387, "x");
    // Fills the third cell of the focal length row. Without it the next label would move up into
    // this row and the angle fields would stand in the name column.
    grid->Add(9, 0);

    // This last row gets two cells and leaves the third open, which is harmless only at the end. A
    // row added below it needs a filler here first.
    AddLabel(area, grid, wxID_STATIC, "水平视角:");
    auto* angle = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(angle, 0, wxALIGN_CENTER_VERTICAL, 0);
    AddPageText(area, angle, 10090, 50);
    AddLabel(area, angle, 10094, " (实际的)     理论的:");
    AddPageText(area, angle, 10721, 50);
    AddLabel(area, angle, 10722, " (与在 EXIF 里找到的一样)");
}

// One value cell of the advanced grid: a fixed-width name, the field, an optional unit and a 3-pixel spacer.
void AddValueCell(wxWindow* area, wxSizer* grid, const char* name, int nameWidth, int id, const char* unit)
{
    // Wraps name, field and unit into one sizer, so that a call uses exactly one cell of the grid
    // whether or not there is a unit.
    auto* cell = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(cell, 0, wxALIGN_CENTER_VERTICAL, 0);
    // The fixed width makes the fields of a column start at the same place although their names
    // differ in length. It is given in dialog units and so follows the font; the height of -1 is
    // left to the control.
    cell->Add(new wxStaticText(area, wxID_STATIC, TranslateUtf8(name), wxDefaultPosition,
                               DialogUnitSize(area, nameWidth, -1)),
              0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    AddPageText(area, cell, id, 50);
    // nullptr means a value without a unit and must not reach the text conversion.
    if (unit != nullptr)
        AddLabel(area, cell, wxID_STATIC, unit);
    cell->AddSpacer(3);
}

void AddAdvancedLensBox(wxWindow* area)
{
    // The box is created and added in two steps so that it can get proportion 1: of the three
    // parts of the page it alone takes the spare height.
    wxStaticBoxSizer* box = CreatePageBox(area, "高级", wxVERTICAL);
    area->GetSizer()->Add(box, 1, wxEXPAND | wxALL, 5);
    // Four columns and four rows, 16 cells in all. The first three columns each hold one group of
    // parameters under its heading, the fourth only the button. The gap of -4 narrows two meeting
    // 5-pixel borders to 6 pixels.
    auto* grid = new wxFlexGridSizer(4, -4, 0);
    box->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    constexpr int kLetter = 13;
    constexpr int kName = 33;

    AddLabel(area, grid, wxID_STATIC, "镜头修正参数:");
    AddLabel(area, grid, wxID_STATIC, "图像位移:");
    AddLabel(area, grid, wxID_STATIC, "图像修剪:");
    // The 3 by 3 spacers here and below fill cells without a control and keep the later ones in
    // their columns.
    grid->Add(3, 3);

    AddValueCell(area, grid, "a:", kLetter, 10091, nullptr);
    AddValueCell(area, grid, "水平 (d):", kName, 10159, "像素");
    AddValueCell(area, grid, "水平 (g):", kName, 10160, nullptr);
    grid->Add(3, 3);

    AddValueCell(area, grid, "b:", kLetter, 10161, nullptr);
    AddValueCell(area, grid, "垂直 (e):", kName, 10162, "像素");
    AddValueCell(area, grid, "垂直 (t):", kName, 10163, nullptr);
    grid->Add(3, 3);

    // The last row has only the one parameter; two spacers then skip the middle columns, so that
    // the button ends up in the fourth.
    AddValueCell(area, grid, "c:", kLetter, 10164, nullptr);
    grid->Add(3, 3);
    grid->Add(3, 3);
    grid->Add(CreatePageButton(area, 10189, "恢复默认值"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// Puts the label above the grid at the left edge. Nothing here has a proportion or wxEXPAND, so
// the grid keeps its given size however large the page is, and rows beyond it are reached by
// scrolling inside the grid.
void AddIndividualLensRow(wxWindow* area)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    area->GetSizer()->Add(row, 0, wxALL, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    row->Add(column, 0, wxALL, 0);
    column->Add(CreatePageLabel(area, 10403, TranslateUtf8("使用个别参数对于:")), 0, wxALL, 5);
    // 40 dialog units: its labels and three images' rows; 24 showed one row and a half.
    column->Add(CreatePageGrid(area, 10190, wxSize(66, 40), wxVSCROLL | wxHSCROLL | wxNO_BORDER,
                               TorxPageGridSetUp{60, 10, 12, 20, 5, 3}),
                0, wxALL, 5);
}

// Fills two columns, name and value, in four rows. Counted from 0, the items 4 and 5 are the
// horizontal compression and 6 and 7 the vertical one; a row inserted above them moves these
// positions. To make a row vanish, both its items must be hidden, as a visible label alone still
// keeps the row open.
void AddPanoramaGrid(wxWindow* area, TorxPageSizers& sizers)
{
    auto* grid = new wxFlexGridSizer(2, 1, 0);
    area->GetSizer()->Add(grid, 0, wxALL, 5);
    sizers.panoramaGrid = grid;

    AddLabel(area, grid, wxID_STATIC, "投影:");
    grid->Add(CreatePageChoice(area, 10124,
                               {"直线 ('平面')", "柱面 (适用广角全景图)", "等距圆柱 (适用球面全景图)"}),
              0, wxEXPAND | wxALL, 5);

    AddLabel(area, grid, wxID_STATIC, "视角:");
    // Both angles and their labels share one sizer, as the grid has a single value cell for them.
    auto* angles = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(angles, 0, wxALIGN_CENTER_VERTICAL, 0);
    AddPageText(area, angles, 10125, 50);
    AddLabel(area, angles, 10138, " (水平)");
    angles->AddSpacer(9);
    AddLabel(area, angles, wxID_STATIC, "x");
    AddPageText(area, angles, 10126, 50);
    AddLabel(area, angles, 10139, " (垂直)");

    // Shown only for a projection with that compression.
    AddLabel(area, grid, wxID_STATIC, "水平压缩:");
    AddPageText(area, grid, 10725, 50);
    AddLabel(area, grid, wxID_STATIC, "垂直压缩:");
    AddPageText(area, grid, 10726, 50);
}

void AddBlendingBoxes(wxWindow* area)
{
    // Both boxes and their controls are children of this panel, so hiding or disabling it acts on
    // all of them at once.
    wxPanel* panel = CreateInnerPanel(area, 10118);
    area->GetSizer()->Add(panel, 0, wxALL, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    panel->SetSizer(row);

    wxStaticBoxSizer* advanced = AddPageBox(panel, row, "高级", wxVERTICAL, wxALL);
    // Here the gap is -6, so two meeting 5-pixel borders leave 4 pixels between the rows.
    auto* advancedGrid = new wxFlexGridSizer(2, -6, 0);
    advanced->Add(advancedGrid, 0, wxALL, 0);
    AddLabel(panel, advancedGrid, wxID_STATIC, "羽化宽度:");
    auto* feather = new wxBoxSizer(wxHORIZONTAL);
    advancedGrid->Add(feather, 0, wxALIGN_CENTER_VERTICAL, 0);
    AddPageText(panel, feather, 10127, 40);
    AddLabel(panel, feather, wxID_STATIC, "像素");
    AddLabel(panel, advancedGrid, wxID_STATIC, "变体适合:");
    advancedGrid->Add(CreatePageChoice(panel, 10128, {"选择控制点", "全部控制点", "禁用"}), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxStaticBoxSizer* colour = AddPageBox(panel, row, "颜色修正 (舍弃)", wxVERTICAL, wxALL);
    colour->Add(CreatePageCheckBox(panel, 10129, TranslateUtf8("应用颜色修正")), 0, wxALL, 5);
    auto* colourGrid = new wxFlexGridSizer(2, -6, 0);
    colour->Add(colourGrid, 0, wxALL, 0);
    AddLabel(panel, colourGrid, wxID_STATIC, "锚定图像:");
    // Filled with the images later.
    colourGrid->Add(CreatePageChoice(panel, 10130, {}), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    AddLabel(panel, colourGrid, wxID_STATIC, "修正:");
    colourGrid->Add(CreatePageChoice(panel, 10158, {"颜色 + 亮度", "仅亮度", "仅颜色"}), 0,
                    wxALIGN_CENTER_VERTICAL | wxALL, 5);
}
}

// Both users of this list get the same items in the same order, so a selection index means the
// same lens type in each: 0 is "直线 (普通镜头)", 4 is "等距圆柱". A new type in the middle would shift the
// indexes after it.
wxChoice* CreateLensTypeChoice(wxWindow* parent, int id)
{
    return CreatePageChoice(parent, id, {"直线 (普通镜头)", "柱面", "环状", "全画幅", "等距圆柱"});
}

wxPanel* CreateLensPage(TvkExtNotebook& notebook, TorxPageSizers& sizers)
{
    wxPanel* page = CreatePagePanel(&notebook, 10007);
    AddPageHeader(page, page->GetSizer(), 10367,
                  TranslateUtf8("输入镜头的参数。Orvex 只需要知道镜头类型和焦距；其它参数将被自动地设置。如果你不知道"
                                "镜头的类型，或许应该选择'直线'。"));
    // The sizer is handed over here and the three builders below fetch it again with
    // area->GetSizer(), so the area has to be created before any of them runs. Each appends to its
    // end, which makes the order of the calls the order on the page.
    wxScrolledWindow* area = 
        CreateScrolledArea(page, 10070, wxHSCROLL | wxNO_BORDER | wxTAB_TRAVERSAL, new wxBoxSizer(wxVERTICAL));
    AddLensGrid(area, sizers);
    AddAdvancedLensBox(area);
    AddIndividualLensRow(area);
    FinishScrolledArea(area);
    notebook.AddPage(page, TranslateUtf8("镜头设置"), false);
    return page;
}

// Works like CreateLensPage, with the grid pointer stored in sizers.panoramaGrid. The returned
// page is a child of the notebook, which destroys it.
wxPanel* CreatePanoramaSettingsPage(TvkExtNotebook& notebook, TorxPageSizers& sizers)
{
    wxPanel* page = CreatePagePanel(&notebook, 10008);
    AddPageHeader(page, page->GetSizer(), 10369, TranslateUtf8("输入想得到的被创建全景图的属性。"));
    wxScrolledWindow* area = CreateScrolledArea(
        page, 10123, wxVSCROLL | wxHSCROLL | wxNO_BORDER | wxTAB_TRAVERSAL, new wxBoxSizer(wxVERTICAL));
    AddPanoramaGrid(area, sizers);
    AddBlendingBoxes(area);
    FinishScrolledArea(area);
    notebook.AddPage(page, TranslateUtf8("全景图设置"), false);
    return page;
}
