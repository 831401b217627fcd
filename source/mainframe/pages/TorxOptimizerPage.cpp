// The optimizer page. Every control is created once with its fixed id; the page refresh shows one
// of the two panels from the project's simple-optimizer flag.
#include "TorxOptimizerPage.h"

#include "TorxPageBuilding.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"
#include "TvkwxImprovedGrid.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <array>

namespace
{
// Builds the optimizer page from top to bottom: header, two mode buttons, the advanced panel, the
// simple panel and the rows that start a run. Both panels are children of the page and hold their
// own controls, so hiding a panel hides its whole content. The advanced panel sets three columns
// side by side; the simple one stacks a two-column grid over a hint. Nothing is bound or loaded
// here, so the controls start unticked, unselected or empty.
struct CheckBoxRow
{
    int id;
    const char* label;
};

// The parameters optimised for every image not configured on its own.
constexpr std::array<CheckBoxRow, 8> kGlobalParameters{{
    {10078, "视角"},
    {10115, "a (镜头畸变)"},
    {10116, "b (镜头畸变)"},
    {10178, "c (镜头畸变)"},
    {10179, "水平位移"},
    {10180, "垂直位移"},
    {10194, "水平修剪"},
    {10195, "垂直修剪"},
}};

void AddGlobalColumn(wxWindow* panel, wxBoxSizer* panelSizer)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(column, 0, wxEXPAND, 0);
    column->Add(CreatePageLabel(panel, wxID_STATIC, TranslateUtf8("全局优化:")), 0, wxALL, 5);
    for (const CheckBoxRow& row : kGlobalParameters)
    {
        // Neighbouring boxes share one gap: a box has a border on top but none below, giving 5
        // pixels between two rows instead of 10. The last, now 10195, also gets one below to close
        // the column. Comparing with back() keeps this right when rows are added, as long as ids
        // stay unique and the array's size matches its rows.
        const int sides = row.id == kGlobalParameters.back().id ? wxALL : wxLEFT | wxRIGHT | wxTOP;
        column->Add(CreatePageCheckBox(panel, row.id, TranslateUtf8(row.label)), 0, sides, 5);
    }
}

void AddPerImageColumn(wxWindow* panel, wxBoxSizer* panelSizer)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The one column with proportion 1, so it takes the width the other two leave.
    panelSizer->Add(column, 1, wxEXPAND, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND, 0);
    row->Add(CreatePageLabel(panel, 10405, TranslateUtf8("优化每个图像:")), 0, kCentred | wxALL, 5);
    // An empty spacer 39 pixels wide that sets the label apart from the two link boxes.
    row->Add(39, 0, 0, kCentred, 0);
    row->Add(CreatePageCheckBox(panel, 10198, TranslateUtf8("链接 Z 轴")), 0, kCentred | wxALL, 5);
    row->Add(CreatePageCheckBox(panel, 10196, TranslateUtf8("链接 Y 轴")), 0, kCentred | wxALL, 5);
    // -1 keeps the default width instead of 89 dialog units, and 5 is the number of columns; the
    // sizer then stretches the grid both ways.
    column->Add(CreateImagesGrid(panel, 10136, -1, 5), 1, wxEXPAND | wxALL, 5);
}

void AddControlPointColumn(wxWindow* panel, wxBoxSizer* panelSizer)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(column, 0, wxEXPAND, 0);
    column->Add(CreatePageLabel(panel, wxID_STATIC, TranslateUtf8("使用控制点:")), 0, wxALL, 5);
    // Uses the defaults, 89 dialog units and one column. Without wxEXPAND it grows in height but
    // not in width.
    column->Add(CreateImagesGrid(panel, 10080), 1, wxALL, 5);
}

void AddAdvancedPanel(wxWindow* page, wxSizer* pageSizer)
{
    wxPanel* panel = CreateInnerPanel(page, 10192);
    pageSizer->Add(panel, 1, wxEXPAND, 0);
    auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);
    // CreateInnerPanel sets no sizer, so the panel gets one here for the columns to be laid out.
    panel->SetSizer(panelSizer);
    AddGlobalColumn(panel, panelSizer);
    // A gap between the first two columns: 15 pixels plus a border of 5 on both sides, 25 in all.
    // Items run left to right in the order added, so it must stay between these calls.
    panelSizer->Add(15, 4, 0, wxALL, 5);
    AddPerImageColumn(panel, panelSizer);
    AddControlPointColumn(panel, panelSizer);
}

void AddSimplePanel(wxWindow* page, wxSizer* pageSizer)
{
    wxPanel* panel = CreateInnerPanel(page, 10193);
    // Proportion 1 like the advanced panel: once one of them is hidden, the sizer gives its room
    // to the other.
    pageSizer->Add(panel, 1, wxEXPAND, 0);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(panelSizer);
    // Rows follow from the column count: wxWidgets 3 refuses more items than a fixed row count holds.
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    panelSizer->Add(grid, 0, 0, 0);
    grid->Add(CreatePageLabel(panel, wxID_STATIC, TranslateUtf8("锚定图像:")), 0, kCentred | wxALL, 5);
    // Starts with no items, since the list depends on the project's images.
    grid->Add(CreatePageChoice(panel, 10140, {}), 0, kCentred | wxALL, 5);
    grid->Add(CreatePageLabel(panel, wxID_STATIC, TranslateUtf8("优化镜头视角:")), 0, wxALIGN_CENTER | wxALL, 5);
    // No label of its own: the text beside it says what it means.
    grid->Add(CreatePageCheckBox(panel, 10149, wxString()), 0, kCentred | wxALL, 5);
    grid->Add(CreatePageLabel(panel, wxID_STATIC, TranslateUtf8("将镜头畸变减到最小:")), 0, kCentred | wxALL, 5);
    // The order fixes the selection numbers, 0 to 3; a new entry in the middle would shift those
    // after it.
    grid->Add(CreatePageChoice(panel, 10150, {"无", "中等 (推荐)", "严重", "严重 + 镜头位移"}), 0,
              wxALIGN_CENTER | wxALL, 5);
    panelSizer->Add(CreatePageLabel(panel, wxID_STATIC, TranslateUtf8("按下以下的’运行优化器’按钮来启动优化器。")), 0,
                    wxALL, 5);
}

void AddRunRows(wxWindow* page, wxSizer* pageSizer)
{
    pageSizer->Add(new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0, wxEXPAND,
                   0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    pageSizer->Add(row, 0, wxALL, 5);
    row->Add(CreatePageLabel(page, wxID_STATIC, TranslateUtf8("优化使用:")), 0, kCentred | wxALL, 5);
    row->Add(CreatePageChoice(page, 10151, {"Orvex", "全景图工具优化器"}), 0, kCentred | wxALL, 5);
    row->Add(CreatePageCheckBox(page, 10152, TranslateUtf8("显示脚本")), 0, kCentred | wxALL, 5);
    // The catalogue keeps five spaces on each side of the text.
    pageSizer->Add(CreatePageButton(page, 10153, "     运行优化器     "), 0, wxALL, 5);
}
} // namespace

void CreateOptimizerPage(TvkExtNotebook& notebook)
{
    wxPanel* page = CreatePagePanel(&notebook, kOptimizerPageId);
    wxSizer* pageSizer = page->GetSizer();
    AddPageHeader(page, pageSizer, 10377, TranslateUtf8("优化器将调整图像和镜头参数直到该控制点匹配得越紧密越好。"));
    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    pageSizer->Add(modes, 0, 0, 0);
    modes->Add(CreatePageButton(page, 10134, "<< 简单(&S)"), 0, kCentred | wxALL, 5);
    modes->Add(CreatePageButton(page, 10135, "高级(&A) >>"), 0, kCentred | wxALL, 5);
    AddAdvancedPanel(page, pageSizer);
    AddSimplePanel(page, pageSizer);
    // Added to the page itself after both panels, so the run controls stay below whichever panel
    // is shown.
    AddRunRows(page, pageSizer);
    notebook.AddPage(page, TranslateUtf8("优化器"), false);
}
