// The notebook page 预览, built top to bottom in its tab order.
#include "TorxPreviewPage.h"

#include "TorxPageBuilding.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"
#include "TvkwxImprovedGrid.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// Width and height in pixels, then the script option and the button that starts the preview.
void AddSizeColumn(wxWindow* area, wxSizer* areaSizer)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    areaSizer->Add(column, 0, wxALL, 5);
    // The grid fills from left to right in the order of the calls, so each row must get exactly
    // three items: name, field, unit. The vertical gap of -4 pulls the rows together: where two
    // 5-pixel borders meet, 5 + 5 - 4 leaves 6 pixels.
    auto* size = new wxFlexGridSizer(3, -4, 0);
    column->Add(size, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    AddPageLabel(area, size, wxID_STATIC, TranslateUtf8("宽度:"));
    AddPageText(area, size, 10142, 32);
    AddPageLabel(area, size, wxID_STATIC, TranslateUtf8("像素"));
    size->Add(CreatePageLabel(area, wxID_STATIC, TranslateUtf8("高度:")), 0, kCentredBothWays | wxALL, 5);
    size->Add(CreatePageText(area, 10143, 32), 0, kCentredBothWays | wxALL, 5);
    size->Add(CreatePageLabel(area, wxID_STATIC, TranslateUtf8("像素")), 0, kCentredBothWays | wxALL, 5);
    column->Add(CreatePageCheckBox(area, 10144, TranslateUtf8("显示脚本")), 0, wxALL, 5);
    column->Add(CreatePageButton(area, 10145, "预览"), 0, wxEXPAND | wxALL, 5);
}

void AddImagesPanel(wxWindow* area, wxSizer* areaSizer)
{
    // The label and the grid are children of this panel, not of the scrolled area, so the panel
    // needs a sizer of its own. wxEXPAND in the horizontal area sizer stretches the panel's
    // height, and the grid's proportion of 1 takes what the label leaves of it.
    wxPanel* panel = CreateInnerPanel(area, 10079);
    areaSizer->Add(panel, 0, wxEXPAND | wxALL, 5);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(panelSizer);
    panelSizer->Add(CreatePageLabel(panel, 10406, TranslateUtf8("包含图像:")), 0, wxALL, 5);
    panelSizer->Add(CreateImagesGrid(panel, 10146), 1, wxALL, 5);
}
} // namespace

void CreatePreviewPage(TvkExtNotebook& notebook)
{
    wxPanel* page = CreatePagePanel(&notebook, kPreviewPageId);
    // The page's sizer is used straight away, so CreatePagePanel has to return a panel that
    // already has one.
    AddPageHeader(page, page->GetSizer(), 10379,
                  TranslateUtf8("在此你能创建全景图的低分辨率预览(JPEG 格式)。转到下一页面来创建最后的全景图。"));
    auto* areaSizer = new wxBoxSizer(wxHORIZONTAL);
    wxScrolledWindow* area =
        CreateScrolledArea(page, 10141, wxVSCROLL | wxHSCROLL | wxNO_BORDER | wxTAB_TRAVERSAL, areaSizer);
    // The size column comes first because the horizontal sizer places it on the left and because
    // the order of creation is the order in which Tab visits the controls.
    AddSizeColumn(area, areaSizer);
    AddImagesPanel(area, areaSizer);
    FinishScrolledArea(area);
    notebook.AddPage(page, TranslateUtf8("预览"), false);
}
