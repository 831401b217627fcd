// Pages 2, 5 and 6 of the main window's notebook: source images, crop and image parameters.
#include "TorxImagePages.h"

#include "TorxPageBuilding.h"
#include "TorxTranslateUtf8.h"
#include "TvkBitmapScrollBox.h"
#include "TvkExtNotebook.h"
#include "TvkwxImprovedGrid.h"
#include "TvkwxTabBar.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// Builds three notebook pages: the image list with its tools, the crop page with a view beside its
// values, and the table of image parameters with its tools. Each starts as a panel whose vertical
// sizer comes from CreatePagePanel, gets its header, is filled from top to bottom and joins the
// notebook last. The helpers either add to a sizer they are handed or return a column for the
// caller to place. No events are bound and no project data is read here; controls are told apart
// by their ids.
struct ToolRow
{
    // 0 turns the row into a separator; iconName and label are then not read, so they may be null.
    int id;
    const char* iconName;
    const char* label;
};

// A toolbar with labels under the icons, border 5; a row with id 0 is a separator.
void AddTextToolBar(wxWindow* page, int id, int expand, std::initializer_list<ToolRow> rows)
{
    // wxTB_TEXT is added to the plain style here; without it the labels passed below would not
    // show.
    wxToolBar* toolBar = CreatePageToolBar(page, id, kPageToolBarStyle | wxTB_TEXT);
    for (const ToolRow& row : rows)
    {
        // Tested before the label is translated, so the null texts of a separator row never reach
        // TranslateUtf8.
        if (row.id == 0)
            toolBar->AddSeparator();
        else
            AddPageTool(toolBar, row.id, TranslateUtf8(row.label), row.iconName, wxITEM_NORMAL);
    }
    // Must follow the last tool: wxToolBar lays out what was added before this call.
    toolBar->Realize();
    // Needs the page's sizer, which CreatePagePanel has set. With expand 0 the bar keeps its own
    // width, with wxEXPAND it spans the page.
    page->GetSizer()->Add(toolBar, 0, expand | wxALL, 5);
}

// The image grids' set-up before their tables arrive.
const TorxPageGridSetUp kImageGridSetUp{50, 100, 20, 50, 5, 5};

// Fills two cells, label then field, so the grid must have two columns for the pairs to stay on
// one row. The label takes the shared wxID_STATIC, the field its own id. wxTE_PROCESS_ENTER makes
// Enter raise a text event.
void AddLabelledText(wxWindow* parent, wxSizer* grid, const char* label, int id)
{
    AddPageLabel(parent, grid, wxID_STATIC, TranslateUtf8(label));
    AddPageText(parent, grid, id, 32, wxTE_PROCESS_ENTER);
}

// Like AddLabelledText, but the value is a label too and cannot be typed into. It has its own id
// so that it can be found later; the placeholder stands there until then.
void AddLabelledSize(wxWindow* parent, wxSizer* grid, const char* label, int id, const char* placeholder)
{
    AddPageLabel(parent, grid, wxID_STATIC, TranslateUtf8(label));
    AddPageLabel(parent, grid, id, TranslateUtf8(placeholder));
}

wxSizer* CropViewColumn(wxWindow* page)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new TvkwxTabBar(page, 10148, wxDefaultPosition, wxDefaultSize, wxNO_BORDER), 0, wxEXPAND, 0);
    // Proportion 1 gives the view the height left by the tab bar and the check box; 66 x 56 dialog
    // units is its starting size.
    column->Add(new TvkBitmapScrollBox(page, 10101, wxDefaultPosition, DialogUnitSize(page, 66, 56), wxNO_BORDER), 1,
                wxEXPAND, 0);
    column->Add(CreatePageCheckBox(page, 10097, TranslateUtf8("个别裁切")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    return column;
}

wxSizer* CropValuesColumn(wxWindow* page)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxBoxSizer(wxVERTICAL);
    column->Add(group, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    group->Add(CreatePageLabel(page, wxID_STATIC, TranslateUtf8("裁切:")), 0, wxALL, 5);
    // The one argument is the number of columns. Six pairs follow, four fields and two sizes,
    // which makes 12 items in 6 rows.
    auto* edges = new wxFlexGridSizer(2);
    group->Add(edges, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    AddLabelledText(page, edges, "左:", 10092);
    AddLabelledText(page, edges, "右:", 10093);
    AddLabelledText(page, edges, "上:", 10137);
    AddLabelledText(page, edges, "下:", 10095);
    AddLabelledSize(page, edges, "宽度:", 10059, "1200");
    AddLabelledSize(page, edges, "高度:", 10066, "135");
    // The label goes in untranslated because CreatePageButton does the lookup itself, unlike
    // CreatePageLabel and CreatePageCheckBox.
    group->Add(CreatePageButton(page, 10096, "不裁切"), 0, wxEXPAND | wxALL, 5);

    auto* zoom = new wxFlexGridSizer(2);
    column->Add(zoom, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    AddPageLabel(page, zoom, wxID_STATIC, TranslateUtf8("缩放:"));
    zoom->Add(CreatePageChoice(page, 10098, {"10%"}), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The bar takes 10703 and its tools count up from the second id: 10704, 10705 and 10706. All
    // four must stay free on this page.
    column->Add(CreateRotationTools(page, 10703, 10704), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    return column;
}
}

wxPanel* CreateSourceImagesPage(TvkExtNotebook& notebook)
{
    wxPanel* page = CreatePagePanel(&notebook, 10006);
    wxSizer* sizer = page->GetSizer();
    // The header gives its line the label's id plus one, here 10366, which the lookup below relies
    // on: change the two ids together.
    AddPageHeader(page, sizer,
                  10365,
                  TranslateUtf8("点击以下添加按钮来为你的全景图选择图像。你也能够从资源管理器拖放文件到该窗口。"));
    // The only header line hidden from the start.
    page->FindWindow(10366)->Hide();
    sizer->Add(CreatePageGrid(page, 10191, wxSize(132, 88), wxVSCROLL | wxHSCROLL, kImageGridSetUp), 1,
               wxEXPAND | wxALL, 5);
    // The tools share the Images menu's ids, so they run the same commands.
    AddTextToolBar(page, 10067, wxEXPAND,
                   {{10015, "image_add.png", "添加"},
                    {10016, "image_remove.png", "移除"},
                    {10018, "image_replace.png", "替换"},
                    {0, nullptr, nullptr},
                    {10019, "image_moveup.png", "上移"},
                    {10022, "image_movedown.png", "下移"},
                    {0, nullptr, nullptr},
                    {10023, "image_sort.png", "排序"},
                    {10024, "image_reverseorder.png", "反序"},
                    {0, nullptr, nullptr},
                    {10025, "image_correct.png", "修正"}});
    notebook.AddPage(page, TranslateUtf8("源图像"), false);
    return page;
}

wxPanel* CreateCropPage(TvkExtNotebook& notebook)
{
    wxPanel* page = CreatePagePanel(&notebook, 10009);
    wxSizer* sizer = page->GetSizer();
    AddPageHeader(page, sizer, 10371,
                  TranslateUtf8("如果你的图像需要被裁切，你可以在这里做。裁切不改变原始图像文件。镜头参数(例如视角)将应"
                                "用到图像的裁切部分。"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 1, wxEXPAND | wxALL, 5);
    // Proportion 1 against 0: widening the window enlarges the view, while the values keep their
    // width.
    row->Add(CropViewColumn(page), 1, wxEXPAND, 0);
    row->Add(CropValuesColumn(page), 0, wxALL, 5);
    notebook.AddPage(page, TranslateUtf8("裁切"), false);
    return page;
}

wxPanel* CreateImageParametersPage(TvkExtNotebook& notebook)
{
    wxPanel* page = CreatePagePanel(&notebook, 10010);
    wxSizer* sizer = page->GetSizer();
    AddPageHeader(page, sizer, 10373,
                  TranslateUtf8("输入图像的参数，或使用全景图编辑器(在工具菜单里)通过拖曳图像来配置该数值。"));
    sizer->Add(CreatePageGrid(page, 10119, wxSize(-1, -1), wxVSCROLL | wxHSCROLL, kImageGridSetUp), 1,
               wxEXPAND | wxALL, 5);
    // 10484 shares its id with the Images menu's item that links the bracketed shots.
    AddTextToolBar(page, 10120, 0,
                   {{10121, "fillyaw.png", "填充水平偏转..."},
                    {10122, "lensdb.png", "镜头数据库..."},
                    {10484, "linkimages.png", "链接 HDR..."}});
    notebook.AddPage(page, TranslateUtf8("图像参数"), false);
    return page;
}
