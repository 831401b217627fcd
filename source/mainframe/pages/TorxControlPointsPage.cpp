// The control-point page. Every control is created once with its fixed id; behaviour is attached
// later by id, so ids, kinds, labels, items and the order of creation (the tab order) are what
// this file promises.
#include "TorxControlPointsPage.h"

#include "TorxControlPointList.h"
#include "TorxPageBuilding.h"
#include "TorxTranslateUtf8.h"
#include "TvkBitmapScrollBox.h"
#include "TvkExtNotebook.h"
#include "TvkwxTabBar.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sashwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

namespace
{
// One image's column: its tab bar above its viewer.
void AddViewerColumn(wxWindow* page, wxBoxSizer* row, int tabBarId, int viewerId, int borderSide)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    row->Add(column, 1, wxEXPAND | borderSide, 5);
    auto* tabBar = new TvkwxTabBar(page, tabBarId, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
    column->Add(tabBar, 0, wxEXPAND, 0);
    auto* viewer = new TvkBitmapScrollBox(page, viewerId, wxDefaultPosition, DialogUnitSize(page, 66, 56), wxNO_BORDER);
    column->Add(viewer, 1, wxEXPAND, 0);
}

// The slider shows one unit as 0.1 EV; its link writes the value into the label beside it.
void AddPreviewExposure(wxWindow* page, wxBoxSizer* row)
{
    auto* group = new wxBoxSizer(wxHORIZONTAL);
    row->Add(group, 0, kCentred, 0);
    group->Add(CreatePageLabel(page, wxID_STATIC, TranslateUtf8("预览曝光:")), 0, kCentred | wxLEFT | wxTOP | wxBOTTOM,
               5);
    auto* slider =
        new wxSlider(page, 10437, 0, -200, 200, wxDefaultPosition, DialogUnitSize(page, 80, -1), wxSL_HORIZONTAL);
    group->Add(slider, 1, kCentred | wxTOP | wxBOTTOM, 5);
    auto* value = new wxStaticText(page, 10438, TranslateUtf8("EV"), wxDefaultPosition, DialogUnitSize(page, 30, -1),
                                   wxST_NO_AUTORESIZE);
    group->Add(value, 0, kCentred | wxRIGHT | wxTOP | wxBOTTOM, 5);
}

void AddToolRow(wxWindow* page, wxSizer* pageSizer)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    pageSizer->Add(row, 0, wxEXPAND, 0);
    row->Add(CreateRotationTools(page, 10695, 10696), 0, kCentred, 0);
    row->Add(7, 8, 1, kCentred | wxALL, 5);
    row->Add(CreatePageLabel(page, wxID_STATIC, TranslateUtf8("缩放:")), 0, kCentred | wxLEFT | wxRIGHT, 5);
    row->Add(CreatePageChoice(page, 10108, {}), 0, kCentred | wxLEFT | wxRIGHT, 5);
    row->Add(7, 8, 0, kCentred | wxALL, 5);
    AddPreviewExposure(page, row);
    row->Add(7, 8, 1, kCentred | wxALL, 5);
    row->Add(CreateRotationTools(page, 10702, 10699), 0, kCentred, 0);
}

// The point type row and the labelled tools that step through the image pairs.
void AddPointTools(wxSashWindow* area, wxBoxSizer* areaSizer)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    areaSizer->Add(column, 0, wxALIGN_BOTTOM | wxALL, 5);
    auto* grid = new wxFlexGridSizer(2, 3, -10, 0);
    column->Add(grid, 0, 0, 0);
    grid->Add(CreatePageLabel(area, 10157, TranslateUtf8("控制点类型:")), 0, kCentred | wxALL, 5);
    grid->Add(CreatePageChoice(area, 10103, {"普通"}), 0, wxEXPAND | kCentred | wxALL, 5);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(boxes, 0, kCentred, 0);
    boxes->Add(CreatePageCheckBox(area, 10104, TranslateUtf8("优化")), 0, kCentred | wxALL, 5);
    boxes->Add(CreatePageCheckBox(area, 10105, TranslateUtf8("变体")), 0, kCentred | wxALL, 5);

    wxToolBar* tools = CreatePageToolBar(area, 10404, kPageToolBarStyle | wxTB_TEXT);
    AddPageTool(tools, 10026, TranslateUtf8("上一对"), "previous.png", wxITEM_NORMAL);
    AddPageTool(tools, 10027, TranslateUtf8("下一对"), "next.png", wxITEM_NORMAL);
    tools->AddSeparator();
    AddPageTool(tools, 10028, TranslateUtf8("跳转"), "autojump.png", wxITEM_CHECK);
    AddPageTool(tools, 10030, TranslateUtf8("自动"), "autoaddcp.png", wxITEM_CHECK);
    AddPageTool(tools, 10029, TranslateUtf8("链接"), "linkscrollbars.png", wxITEM_CHECK);
    AddPageTool(tools, 10031, TranslateUtf8("对比度"), "autocontrast.png", wxITEM_CHECK);
    tools->Realize();
    column->Add(tools, 0, wxALL, 5);
}

// The lower area: a sash window whose top edge the user drags, parent of everything in it.
void AddLowerArea(wxWindow* page, wxSizer* pageSizer)
{
    auto* area = new wxSashWindow(page, 10694, wxDefaultPosition, wxDefaultSize,
                                  wxNO_BORDER | wxFULL_REPAINT_ON_RESIZE | wxSW_3DSASH);
    area->SetSashVisible(wxSASH_TOP, true);
    pageSizer->Add(area, 0, wxEXPAND, 0);
    auto* areaSizer = new wxBoxSizer(wxHORIZONTAL);
    area->SetSizer(areaSizer);
    AddPointTools(area, areaSizer);
    areaSizer->Add(0, 0, 0, 0, 0);
    auto* list = new TorxControlPointList(area, 10112, wxDefaultPosition, DialogUnitSize(area, 120, 20),
                                          wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES);
    areaSizer->Add(list, 1, wxEXPAND | wxTOP, 5);
    // The window shows the page before the page lays the area out: laid out now at its content's
    // size, the area gives none of its tools less than it needs meanwhile.
    areaSizer->Fit(area);
    area->Layout();
}
} // namespace

void CreateControlPointsPage(TvkExtNotebook& notebook)
{
    wxPanel* page = CreatePagePanel(&notebook, kControlPointsPageId);
    wxSizer* pageSizer = page->GetSizer();
    AddPageHeader(
        page, pageSizer, 10375,
        TranslateUtf8("提供控制点(在二个重叠图片上的匹配点)。凭经验，对于每一对重叠图像最少提供三个控制点。它是"
                      "容易的:简单地在二个图像上点击匹配的点。"));
    auto* viewers = new wxBoxSizer(wxHORIZONTAL);
    pageSizer->Add(viewers, 1, wxEXPAND | wxALL, 5);
    AddViewerColumn(page, viewers, 10099, 10113, wxRIGHT);
    AddViewerColumn(page, viewers, 10068, 10117, wxLEFT);
    AddToolRow(page, pageSizer);
    AddLowerArea(page, pageSizer);
    notebook.AddPage(page, TranslateUtf8("控制点"), false);
}

TorxControlPointSizers FindControlPointSizers(wxWindow& page)
{
    wxSizer* pageSizer = page.GetId() == kControlPointsPageId ? page.GetSizer() : nullptr;
    if (!pageSizer || pageSizer->GetItemCount() < 3)
        return {};
    auto sizerAt = [pageSizer](size_t index)
    { return dynamic_cast<wxBoxSizer*>(pageSizer->GetItem(index)->GetSizer()); };
    return {sizerAt(0), sizerAt(1), sizerAt(2)};
}
