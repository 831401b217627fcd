// Page 1 of the main window's notebook, the project assistant.
#include "TorxAssistantPage.h"

#include "TbqBorder.h"
#include "TorxFirstPages.h"
#include "TorxPageBuilding.h"
#include "TorxSettingsPages.h"
#include "TorxSourceThumbnailList.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"
#include "TvkwxStaticHtml.h"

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
// A row of its own for one of the numbered step buttons.
void AddStepButton(wxWindow* page, wxSizer* mainSizer, int id, const char* label)
{
    // The row spans the page's width, but the button has proportion 0, so it keeps its own width
    // and sits at the left edge.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(row, 0, wxEXPAND, 0);
    row->Add(CreatePageButton(page, id, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void AddHtml(wxWindow* page, wxSizer* mainSizer, int id, const char* text, int border)
{
    mainSizer->Add(CreatePageHtml(page, id, text, 400, 25), 0, wxEXPAND | wxALL, border);
}

// The mode buttons end up at the right edge because the stretch spacer is the only item with a
// non-zero proportion and so takes all the spare width.
void AddButtonRow(wxWindow* page, wxSizer* mainSizer)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(row, 0, wxEXPAND, 0);
    row->Add(CreatePageButton(page, 10324, "1. 加载图像(&O)..."), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->AddStretchSpacer(1);
    row->Add(CreatePageButton(page, 10048, "<< 简单(&S)"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(CreatePageButton(page, 10050, "高级(&A) >>"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void AddThumbnailRow(wxWindow* page, wxSizer* mainSizer)
{
    // The border and the tool bar are both children of this panel, so showing, hiding or moving it
    // acts on the whole row at once.
    wxPanel* panel = CreateInnerPanel(page, 10102);
    mainSizer->Add(panel, 0, wxEXPAND, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    panel->SetSizer(row);

    auto* border = new TbqBorder(panel, 10100);
    // Proportion 1 gives the border, and the strip inside it, the width that the tool bar leaves.
    row->Add(border, 1, wxEXPAND, 0);
    auto* borderSizer = new wxBoxSizer(wxHORIZONTAL);
    border->SetSizer(borderSizer);
    // Without a scroll bar asked for at creation GTK never gives the strip one.
    auto* strip = new TorxSourceThumbnailList(border, 10045, wxDefaultPosition, DialogUnitSize(border, 66, -1),
                                              wxNO_BORDER | wxHSCROLL);
    strip->SetBackgroundColour(wxColour(255, 255, 255));
    // The margin of 1 leaves a one-pixel frame of the border window uncovered around the strip.
    borderSizer->Add(strip, 1, wxEXPAND | wxALL, 1);

    wxToolBar* tools = CreatePageToolBar(panel, 10197, wxTB_VERTICAL | wxTB_FLAT | wxTB_NODIVIDER);
    // Both tools carry the same label, so only the id and the bitmap tell the two directions
    // apart.
    AddPageTool(tools, 10051, TranslateUtf8("旋转"), "rotatecounterclockwise.png", wxITEM_NORMAL);
    AddPageTool(tools, 10052, TranslateUtf8("旋转"), "rotateclockwise.png", wxITEM_NORMAL);
    // A wxToolBar shows its tools only after Realize, so this has to follow the last tool added.
    tools->Realize();
    row->Add(tools, 0, wxALL, 0);
}

void AddCameraRow(wxWindow* page, wxSizer* mainSizer, TorxPageSizers& sizers)
{
    wxPanel* panel = CreateInnerPanel(page, 10075);
    mainSizer->Add(panel, 0, wxEXPAND, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    panel->SetSizer(row);
    row->Add(48, 0);

    wxStaticBoxSizer* box = AddPageBox(panel, row, "相机 / 镜头参数", wxVERTICAL, wxALL);
    box->Add(CreatePageCheckBox(panel, 10054, TranslateUtf8("自动 (使用来自相机的 EXIF 数据，如果可用)")), 0,
             wxALL, 5);
    // The grid has two columns and fills them in the order of the calls, label first and control
    // second. An item added or left out alone would push every later one into the wrong column.
    auto* grid = new wxFlexGridSizer(2);
    box->Add(grid, 0, wxALL, 0);
    // The box owns the grid once it has been added; sizers only borrows the pointer, which is
    // valid for as long as the page keeps its sizers.
    sizers.cameraGrid = grid;

    AddPageLabel(panel, grid, 10060, TranslateUtf8("镜头类型:"));
    grid->Add(CreateLensTypeChoice(panel, 10055), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    AddPageLabel(panel, grid, 10065, TranslateUtf8("焦距:"));
    // A nested row lets both number fields and their labels count as a single cell, which keeps
    // the grid's two-column order intact.
    auto* focalLength = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(focalLength, 0, wxALIGN_CENTER_VERTICAL, 0);
    sizers.focalLengthRow = focalLength;
    AddPageText(panel, focalLength, 10056, 50);
    AddPageLabel(panel, focalLength, 10069, TranslateUtf8("mm"));
    focalLength->AddSpacer(9);
    AddPageLabel(panel, focalLength, 10071, TranslateUtf8("焦距倍增器:"));
    AddPageText(panel, focalLength, 10057, 50);
    AddPageLabel(panel, focalLength, 10072, TranslateUtf8("x"));

    AddPageLabel(panel, grid, 10073, TranslateUtf8("水平视角:"));
    auto* angle = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(angle, 0, wxALIGN_CENTER_VERTICAL, 0);
    AddPageText(panel, angle, 10058, 50);
    // Empty until the degree sign is put in; an empty text is never looked up, the catalogue would give its header.
    AddPageLabel(panel, angle, 10074, wxString());
}
}

wxScrolledWindow* CreateAssistantPage(TvkExtNotebook& notebook, TorxPageSizers& sizers)
{
    auto* page = new wxScrolledWindow(&notebook, 10005, wxDefaultPosition, DialogUnitSize(&notebook, 100, 100),
                                      wxVSCROLL | wxHSCROLL | wxNO_BORDER);
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(mainSizer);
    sizers.assistantMain = mainSizer;

    // The order of these calls sets both the position from top to bottom and the tab order, since
    // each one appends to the main sizer and creates its controls as it goes.
    AddButtonRow(page, mainSizer);
    AddThumbnailRow(page, mainSizer);
    AddCameraRow(page, mainSizer, sizers);
    AddHtml(page, mainSizer, 10187,
            "不要忘记裁切你的图像!裁切圈在<a href=\"croptab\">裁切标签</a>将匹配实际图像圈。", 2);
    AddStepButton(page, mainSizer, 10061, "2. 对准图像(&L)...");
    AddHtml(page, mainSizer, 10001, "--", 5);
    AddStepButton(page, mainSizer, 10053, "3. 创建全景图(&C)...");

    FinishScrolledArea(page);
    notebook.AddPage(page, TranslateUtf8("方案助手"), false);
    // The notebook is the window's parent and destroys it, so the caller must not delete the
    // returned pointer.
    return page;
}
