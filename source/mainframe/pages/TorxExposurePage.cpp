// The exposure and HDR page. Every control is created once with its fixed id inside one scrolled
// area; the links and the page refresh attach to them by id.
#include "TorxExposurePage.h"

#include "TbqEmorGraph.h"
#include "TbqVignettingGraph.h"
#include "TorxPageBuilding.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"
#include "TvkwxStaticHtml.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
wxRadioButton* AddRadioButton(wxWindow* parent, int id, const char* label)
{
    auto* button = new wxRadioButton(parent, id, TranslateUtf8(label), wxDefaultPosition, wxDefaultSize, 0);
    button->SetValue(false);
    return button;
}

void AddButtonRow(wxWindow* area, wxSizer* sizer, std::initializer_list<std::pair<int, const char*>> buttons)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, 0, 0);
    for (const auto& [id, label] : buttons)
        row->Add(CreatePageButton(area, id, label), 0, kCentred | wxALL, 5);
}

void AddHdrBox(wxWindow* area, wxSizer* areaSizer)
{
    wxStaticBoxSizer* box = AddPageBox(area, areaSizer, "HDR", wxVERTICAL, wxEXPAND | wxALL);
    box->Add(CreatePageCheckBox(area, 10525, TranslateUtf8("启用 HDR 拼接")), 0, wxALL, 5);
    box->Add(CreatePageHtml(area, 10536, "--", 400, 25), 0, wxEXPAND | wxALL, 2);
    auto* grid = new wxFlexGridSizer(2, 3, 0, 0);
    box->Add(grid, 0, 0, 0);
    grid->Add(CreatePageLabel(area, 10603, TranslateUtf8("方式:")), 0, kCentred | wxALL, 5);
    // GTK keeps one button of a group ticked and ignores unticking it: a hidden button with no id of its
    // own starts the group and holds that tick, so that both methods start unticked until their link
    // loads the project. The two method buttons, without a group style, join its group.
    auto* groupStart = new wxRadioButton(area, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    groupStart->Hide();
    grid->Add(AddRadioButton(area, 10601, "真正的 HDR"), 0, kCentred | wxALL, 5);
    grid->Add(CreatePageButton(area, 10204, "色调映射设置..."), 0, kCentred | wxALL, 5);
    grid->Add(7, 8, 0, wxALIGN_CENTER | wxALL, 5);
    grid->Add(AddRadioButton(area, 10602, "曝光融合"), 0, kCentred | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    grid->Add(CreatePageButton(area, 10611, "融合设置..."), 0, kCentred | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    box->Add(CreatePageCheckBox(area, 10415, TranslateUtf8("曝光修正(适用于自动曝光模式拍摄的全景图)")), 0, wxALL, 5);
}

// One curve: its label, the graph and the buttons that load and save it.
template <typename Graph>
void AddCurveColumn(wxWindow* area, wxSizer* row, int labelId, const char* label, int graphId, int loadId, int saveId)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    row->Add(column, 0, wxALL, 5);
    column->Add(CreatePageLabel(area, labelId, TranslateUtf8(label)), 0, wxALL, 5);
    column->Add(new Graph(area, graphId, wxDefaultPosition, DialogUnitSize(area, 150, 100), wxNO_BORDER), 0, wxALL, 5);
    AddButtonRow(area, column, {{loadId, "加载..."}, {saveId, "保存..."}});
}

void AddAutomaticBox(wxWindow* area, wxSizer* areaSizer)
{
    wxStaticBoxSizer* box = AddPageBox(area, areaSizer, "自动曝光和色彩调整", wxVERTICAL, wxEXPAND | wxALL);
    AddButtonRow(area, box, {{10582, "立即优化!"}, {10584, "设置..."}, {10585, "重置"}});
    auto* curves = new wxBoxSizer(wxHORIZONTAL);
    box->Add(curves, 0, 0, 0);
    AddCurveColumn<TbqVignettingGraph>(area, curves, 10586, "渐晕曲线:", 10209, 10439, 10440);
    AddCurveColumn<TbqEmorGraph>(area, curves, 10414, "相机响应曲线:", 10598, 10599, 10600);
}

void AddCellLabel(wxWindow* area, wxGridBagSizer* grid, int id, const char* label, int row, int column,
                  int columnSpan = 1)
{
    auto* text = CreatePageLabel(area, id, TranslateUtf8(label));
    grid->Add(text, wxGBPosition(row, column), wxGBSpan(1, columnSpan), kCentred | wxALL, 5);
}

void AddCellSlider(wxWindow* area, wxGridBagSizer* grid, int id, int row)
{
    auto* slider =
        new wxSlider(area, id, 0, -100, 100, wxDefaultPosition, DialogUnitSize(area, 100, -1), wxSL_HORIZONTAL);
    grid->Add(slider, wxGBPosition(row, 1), wxGBSpan(1, 1), kCentred, 0);
}

void AddCellValue(wxWindow* area, wxGridBagSizer* grid, int id, int row)
{
    grid->Add(CreatePageText(area, id, 40), wxGBPosition(row, 2), wxGBSpan(1, 1), kCentred | wxALL, 5);
}

void AddCellButton(wxWindow* area, wxGridBagSizer* grid, int id, int row, int rowSpan)
{
    grid->Add(CreatePageButton(area, id, "重置"), wxGBPosition(row, 3), wxGBSpan(rowSpan, 1),
              wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Exposure in row 0, the white balance below it; the controls are created in the order their
// links and the tab order expect, which is not the order of the rows.
void AddFineTuningBox(wxWindow* area, wxSizer* areaSizer)
{
    wxStaticBoxSizer* box = AddPageBox(area, areaSizer, "微调", wxHORIZONTAL, wxEXPAND | wxALL);
    auto* grid = new wxGridBagSizer(0, 0);
    grid->SetEmptyCellSize(wxSize(10, 10));
    box->Add(grid, 0, kCentred, 0);
    AddCellLabel(area, grid, wxID_STATIC, "白平衡:", 1, 0, 3);
    AddCellLabel(area, grid, 10580, "红", 2, 0);
    AddCellSlider(area, grid, 10579, 2);
    AddCellLabel(area, grid, 10199, "绿", 3, 0);
    AddCellSlider(area, grid, 10200, 3);
    AddCellLabel(area, grid, 10202, "蓝", 4, 0);
    AddCellSlider(area, grid, 10203, 4);
    AddCellButton(area, grid, 10578, 2, 3);
    AddCellLabel(area, grid, 10205, "曝光", 0, 0);
    AddCellSlider(area, grid, 10583, 0);
    AddCellValue(area, grid, 10595, 0);
    AddCellButton(area, grid, 10206, 0, 1);
    AddCellValue(area, grid, 10581, 2);
    AddCellValue(area, grid, 10596, 3);
    AddCellValue(area, grid, 10597, 4);
    // A grid-bag sizer knows its columns only once it holds cells.
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
}
} // namespace

void CreateExposurePage(TvkExtNotebook& notebook)
{
    wxPanel* page = CreatePagePanel(&notebook, kExposurePageId);
    wxSizer* pageSizer = page->GetSizer();
    // The stored text ends with a line feed, which stays part of the label.
    AddPageHeader(
        page, pageSizer, 10083, 10114,
        TranslateUtf8("HDR 和曝光修正设置。要创建 HDR 全景图，需拍摄完整的多重曝光全景图。在单独的一个方案里加载"
                      "全部图像并启用以下的 HDR 拼接。\n"));
    auto* areaSizer = new wxBoxSizer(wxVERTICAL);
    wxScrolledWindow* area =
        CreateScrolledArea(page, 10201, wxVSCROLL | wxHSCROLL | wxNO_BORDER, areaSizer, 100, 100);
    AddHdrBox(area, areaSizer);
    AddAutomaticBox(area, areaSizer);
    AddFineTuningBox(area, areaSizer);
    FinishScrolledArea(area);
    notebook.AddPage(page, TranslateUtf8("曝光 / HDR"), false);
}
