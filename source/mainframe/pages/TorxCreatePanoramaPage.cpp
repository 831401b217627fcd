// The notebook page 创建全景图, built top to bottom in its tab order.
#include "TorxCreatePanoramaPage.h"

#include "TorxPageBuilding.h"
#include "TorxToolBitmaps.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"
#include "TvkwxImprovedGrid.h"
#include "TvkwxStaticHtml.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// The cells of the output grid and the items of its rows.
constexpr long kOutputCell = kCentred | wxLEFT | wxRIGHT | wxTOP;

// Column 1 of the output grid: a row whose items sit beside each other.
wxBoxSizer* AddOutputRow(wxFlexGridSizer* grid, long flags)
{
    // The flags decide whether the row can stretch. With wxEXPAND it fills column 1, so an item of
    // proportion 1 inside it can take the spare width; with 0 or kCentred it stays as wide as its
    // content.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(row, 0, flags, 0);
    return row;
}

void AddOutputSizeRows(wxWindow* area, wxFlexGridSizer* grid)
{
    // The first label's width sets that of the label column.
    wxStaticText* widthLabel = CreatePageLabel(area, wxID_STATIC, TranslateUtf8("宽度:"));
    // SetInitialSize also makes the 65 dialog units the label's minimum width, and -1 leaves the
    // height to the label itself. A flex grid column is as wide as its widest cell, so a longer
    // label further down would still widen it.
    widthLabel->SetInitialSize(DialogUnitSize(area, 65, -1));
    grid->Add(widthLabel, 0, kOutputCell, 5);
    wxBoxSizer* width = AddOutputRow(grid, 0);
    width->Add(CreatePageText(area, 10166, 32), 0, kOutputCell, 5);
    width->Add(CreatePageLabel(area, wxID_STATIC, TranslateUtf8("像素")), 0, kOutputCell, 5);
    // The spacer is 3 pixels wide and has a border of 5 on its left and right, so it takes up 13
    // pixels in the row.
    width->Add(3, 0, 0, kOutputCell, 5);
    width->Add(CreatePageCheckBox(area, 10167, TranslateUtf8("链接宽度和高度")), 0, kOutputCell, 5);

    grid->Add(CreatePageLabel(area, wxID_STATIC, TranslateUtf8("高度:")), 0, kOutputCell, 5);
    wxBoxSizer* height = AddOutputRow(grid, 0);
    height->Add(CreatePageText(area, 10168, 32), 0, kOutputCell, 5);
    height->Add(CreatePageLabel(area, wxID_STATIC, TranslateUtf8("像素")), 0, kOutputCell, 5);
    height->Add(3, 0, 0, kOutputCell, 5);
    height->Add(CreatePageButton(area, 10169, "设置优化尺寸..."), 0, kOutputCell, 5);
}

// The two format choices share one row; the page refresh shows one of them.
void AddFormatRows(wxWindow* area, wxFlexGridSizer* grid)
{
    // This label has an id of its own, so it can be looked up and given another text than x. The
    // labels made with wxID_STATIC share one id and cannot be told apart that way.
    grid->Add(CreatePageLabel(area, 10428, TranslateUtf8("x")), 0, kOutputCell, 5);
    wxBoxSizer* format = AddOutputRow(grid, wxEXPAND);
    format->Add(CreatePageChoice(area, 10170,
                                 {"Windows 位图 (.bmp)", "Photoshop 有羽化 (.psd)", "Photoshop 无羽化 (.psd)",
                                  "Photoshop 48 位无羽化 (.psd)", "Smoothmove (.pan)", "Live Picture (.ivr)",
                                  "Live Picture Java", "JPEG (.jpg)", "TIFF (.tif)", "多页图像 TIFF (.tif)",
                                  "多页图像羽化 TIFF (.tif)", "PNG (.png)"}),
                0, kOutputCell, 5);
    // The positions differ between the format lists: JPEG is item 7 in the list above and item 0
    // here, TIFF is 8 above, 1 here and 0 in the HDR list. A selection index therefore means
    // nothing without the id of its list.
    format->Add(CreatePageChoice(area, 10171,
                                 {"JPEG (.jpg)", "TIFF (.tif)", "Photoshop (.psd)", "Photoshop 大文件 (.psb)",
                                  "QuickTime VR (.mov)"}),
                0, kOutputCell, 5);
    format->Add(CreatePageButton(area, 10084, "设置:"), 0, kOutputCell, 5);
    // Proportion 1 gives the settings text whatever width the visible choice and the button leave,
    // which works only because the row itself was added with wxEXPAND.
    format->Add(CreatePageHtml(area, 10109, "xx"), 1, kOutputCell, 5);

    // The HDR format has a grid row to itself, so it can be shown or hidden apart from the formats
    // above. A hidden item still occupies its cell in a flex grid, so both cells of a row have to
    // be hidden together for the row to close up.
    grid->Add(CreatePageLabel(area, 10421, TranslateUtf8("HDR 文件格式:")), 0, kOutputCell, 5);
    wxBoxSizer* hdrFormat = AddOutputRow(grid, wxEXPAND);
    hdrFormat->Add(CreatePageChoice(area, 10416,
                                    {"TIFF (.tif)", "Photoshop (.psd)", "Photoshop 大文件 (.psb)", "OpenEXR (.exr)",
                                     "HDR radiance (.hdr)"}),
                   0, kOutputCell, 5);
    hdrFormat->Add(CreatePageButton(area, 10426, "设置:"), 0, kOutputCell, 5);
    hdrFormat->Add(CreatePageHtml(area, 10081, "xx"), 1, kOutputCell, 5);
}

void AddLayersAndFileRows(wxWindow* area, wxFlexGridSizer* grid)
{
    grid->Add(CreatePageLabel(area, 10132, TranslateUtf8("图层:")), 0, kOutputCell, 5);
    wxBoxSizer* layers = AddOutputRow(grid, kCentred);
    layers->Add(CreatePageChoice(area, 10172, {"仅混合全景图", "仅个别图层", "混合和图层"}), 0, kOutputCell, 5);
    // There is no left border here because the choice before it already leaves 5 pixels on its
    // right; with kOutputCell the gap would be 10.
    layers->Add(CreatePageCheckBox(area, 10173, TranslateUtf8("颜色修正个别图层")), 0, kCentred | wxRIGHT | wxTOP, 5);

    grid->Add(CreatePageLabel(area, 10427, TranslateUtf8("x")), 0, kOutputCell, 5);
    wxBoxSizer* file = AddOutputRow(grid, wxEXPAND);
    // The field is the only stretching item of the row, so the path gets all the width that the
    // check box, the buttons and the drag handle do not need.
    file->Add(CreatePageText(area, 10174, -1), 1, kOutputCell, 5);
    file->Add(CreatePageCheckBox(area, 10650, TranslateUtf8("使用默认")), 0, kOutputCell, 5);
    file->Add(CreatePageButton(area, 10175, "浏览..."), 0, kOutputCell, 5);
    file->Add(CreatePageButton(area, 10176, "查看..."), 0, kOutputCell, 5);
    // The drag handle by which the output file is dragged to other programs.
    file->Add(new wxStaticBitmap(area, 10325, LoadToolBitmap("images/xpm/dragcursor.xpm"), wxDefaultPosition,
                                 DialogUnitSize(area, 10, 10)),
              0, kOutputCell, 5);

    // An empty cell in the label column, which puts the text 10307 under the file field. Without
    // it that text would land in column 0 and every later item would move by one cell.
    grid->Add(3, 0, 0, kCentredBothWays | wxLEFT | wxRIGHT | wxTOP, 5);
    grid->Add(CreatePageLabel(area, 10307, TranslateUtf8("Static text")), 0, kOutputCell, 5);
}

// The output kinds: LDR and HDR, each as layers, exposure planes and a panorama, with a note each.
wxFlexGridSizer* CreateOutputKindGrid(wxWindow* area)
{
    // One row of the grid. The heading is null on the rows that continue the group begun above
    // them.
    struct Kind
    {
        const char* heading;
        int checkId;
        const char* label;
        int noteId;
    };
    // The order of the entries is the order of the rows and, because the check boxes are created
    // in the loop, also their tab order.
    static constexpr Kind kKinds[] = {
        {"LDR:", 10082, "个别图层", 10433},       {nullptr, 10432, "混合平面", 10434},
        {nullptr, 10420, "色调映射全景图", 10425}, {"HDR:", 10417, "个别 HDR 图层", 10422},
        {nullptr, 10418, "HDR 混合平面", 10423},   {nullptr, 10419, "HDR 全景图", 10424},
    };
    // Three columns for heading, check box and note: the six kinds make 18 cells in six rows.
    auto* kinds = new wxFlexGridSizer(3, 0, 0);
    kinds->AddGrowableCol(1);
    kinds->AddGrowableCol(2);
    for (const Kind& kind : kKinds)
    {
        // Each kind must fill column 0 even without a heading, so a spacer takes its place;
        // otherwise the check box would slide into the heading column and shift all that follows.
        if (kind.heading != nullptr)
            AddPageLabel(area, kinds, wxID_STATIC, TranslateUtf8(kind.heading));
        else
            kinds->Add(7, 8, 0, kCentredBothWays, 0);
        kinds->Add(CreatePageCheckBox(area, kind.checkId, TranslateUtf8(kind.label)), 0, kCentred | wxALL, 5);
        kinds->Add(CreatePageLabel(area, kind.noteId, TranslateUtf8("Static text")), 0, kCentred | wxALL, 5);
    }
    return kinds;
}

// The helpers append to one shared grid, so each must leave an even number of cells behind. The
// sizes take two rows, the formats two, the layers and file three, and the two added here make
// nine, counted 0 to 8 by anything that addresses a row by its index.
wxFlexGridSizer* AddOutputGrid(wxWindow* area, wxSizer* areaSizer)
{
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    // Extra width goes to column 1 alone, so the labels keep their width while the rows added with
    // wxEXPAND grow.
    grid->AddGrowableCol(1);
    areaSizer->Add(grid, 0, wxEXPAND, 0);
    AddOutputSizeRows(area, grid);
    AddFormatRows(area, grid);
    AddLayersAndFileRows(area, grid);
    // No vertical centring here, unlike the other labels: the cell beside it is six rows high, and
    // the label should stay level with its top.
    grid->Add(CreatePageLabel(area, 10435, TranslateUtf8("输出:")), 0, wxALL, 5);
    grid->Add(CreateOutputKindGrid(area), 0, kCentred, 0);
    grid->Add(0, 0, 0, kCentredBothWays, 0);
    // It shares its text with check box 10173 in the layers row but is a separate control with its
    // own id; the empty cell before it places it under the output kinds.
    grid->Add(CreatePageCheckBox(area, 10413, TranslateUtf8("颜色修正个别图层")), 0, kCentred | wxALL, 5);
    return grid;
}

void AddCreateButtons(wxWindow* area, wxSizer* areaSizer)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    areaSizer->Add(row, 0, 0, 0);
    row->Add(CreatePageButton(area, 10177, "创建全景图"), 0, kCentred | wxALL, 5);
    row->Add(CreatePageButton(area, 10338, "保存并发送到批量拼接器"), 0, kCentred | wxALL, 5);
    // With its border of 5 above and below, the spacer of 4 keeps 14 pixels between the buttons
    // and the advanced panel.
    areaSizer->Add(4, 4, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// The images to stitch, with the choice of one exposure level to pick them by.
wxSizer* CreateImagesColumn(wxWindow* panel)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(CreatePageLabel(panel, 10407, TranslateUtf8("包含图像:")), 0, wxALL, 5);
    // The grid takes the height left over by the label above and the level row below, which exists
    // because the column is added to the box with wxEXPAND.
    column->Add(CreateImagesGrid(panel, 10147), 1, wxALL, 5);
    auto* levels = new wxBoxSizer(wxHORIZONTAL);
    column->Add(levels, 0, 0, 0);
    wxChoice* level = CreatePageChoice(panel, 10540, {});
    // The list is created empty and has no items to take a width from, so the width is set here.
    level->SetInitialSize(DialogUnitSize(panel, 50, -1));
    levels->Add(level, 0, kCentred | wxLEFT | wxRIGHT, 5);
    levels->Add(CreatePageButton(panel, 10541, "选择", 35), 0, kCentred | wxRIGHT, 5);
    return column;
}

wxSizer* CreateAdvancedGrid(wxWindow* panel)
{
    // The vertical gap of -5 makes neighbouring borders overlap: two controls with a border of 5
    // each stand 5 pixels apart instead of 10.
    auto* grid = new wxFlexGridSizer(2, -5, 0);
    AddPageLabel(panel, grid, wxID_STATIC, TranslateUtf8("拼接使用:"));
    auto* stitcher = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(stitcher, 0, kCentred, 0);
    // This list starts without items, unlike the blender list below, so it has to be filled before
    // anything in it can be selected.
    stitcher->Add(CreatePageChoice(panel, 10181, {}), 0, kCentred | wxALL, 5);
    stitcher->Add(3, 0, 1, kCentred | wxALL, 5);

    AddPageLabel(panel, grid, 10131, TranslateUtf8("混合使用:"));
    grid->Add(CreatePageChoice(panel, 10183, {"Orvex", "Enblend 插件", "Seamweave 插件"}), 0, kCentred | wxALL, 5);

    grid->Add(3, 0, 0, kCentredBothWays | wxALL, 5);
    auto* options = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(options, 0, kCentred, 0);
    options->Add(CreatePageCheckBox(panel, 10184, TranslateUtf8("使用快速转换")), 0, kCentred | wxALL, 5);
    options->Add(CreatePageCheckBox(panel, 10185, TranslateUtf8("显示脚本")), 0, kCentred | wxALL, 5);

    AddPageLabel(panel, grid, wxID_STATIC, TranslateUtf8("插补器:"));
    auto* interpolators = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(interpolators, 0, kCentred, 0);
    interpolators->Add(CreatePageChoice(panel, 10155,
                                        {"聚合3", "样条16", "样条36", "Sinc256", "样条64", "双线性", "最邻近",
                                         "Sinc1024"}),
                       0, kCentred | wxALL, 5);
    // The two interpolator lists share one cell but not their numbering: 双线性 is item 5 in the
    // first and item 4 in this one.
    interpolators->Add(CreatePageChoice(panel, 10156, {"双次立方柔和", "双次立方普通", "双次立方锐利", "迭代法", "双线性"}),
                       0, kCentred | wxALL, 5);

    AddPageLabel(panel, grid, 10110, TranslateUtf8("伽玛:"));
    AddPageText(panel, grid, 10154, 32);

    AddPageLabel(panel, grid, wxID_STATIC, TranslateUtf8("输出分辨率:"));
    auto* resolution = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(resolution, 0, kCentred, 0);
    AddPageText(panel, resolution, 10537, 32);
    resolution->Add(CreatePageLabel(panel, wxID_STATIC, TranslateUtf8("ppi")), 0, kCentred | wxRIGHT | wxTOP | wxBOTTOM,
                    5);
    return grid;
}

void AddAdvancedPanel(wxWindow* area, wxSizer* areaSizer)
{
    wxPanel* panel = CreateInnerPanel(area, 10188);
    // Proportion 1 acts on the height only, as the area's sizer is vertical; without wxEXPAND the
    // panel keeps its own width.
    areaSizer->Add(panel, 1, wxBOTTOM, 5);
    wxStaticBoxSizer* box = CreatePageBox(panel, "高级", wxHORIZONTAL);
    panel->SetSizer(box);
    box->Add(CreateImagesColumn(panel), 0, wxEXPAND, 0);
    box->Add(CreateAdvancedGrid(panel), 0, 0, 0);
    box->Add(CreatePageButton(panel, 10182, "恢复默认值"), 0, wxALL, 5);
}
} // namespace

wxFlexGridSizer* CreateCreatePanoramaPage(TvkExtNotebook& notebook)
{
    wxPanel* page = CreatePagePanel(&notebook, kCreatePanoramaPageId);
    // The header is a child of the page and not of the scrolled area, so it stays in view while
    // the settings scroll.
    AddPageHeader(page, page->GetSizer(), 10381,
                  TranslateUtf8("现在拼接器将为你创建全景图。Orvex 能够创建分离图层的全景图(每个源图像被转换到输出文件的"
                                "分离图层)，或混合结果到单独的图像。"));
    auto* areaSizer = new wxBoxSizer(wxVERTICAL);
    // The area is given its sizer while that is still empty; the three calls below fill it from
    // top to bottom.
    wxScrolledWindow* area =
        CreateScrolledArea(page, 10165, wxVSCROLL | wxHSCROLL | wxNO_BORDER | wxTAB_TRAVERSAL, areaSizer);
    wxFlexGridSizer* outputGrid = AddOutputGrid(area, areaSizer);
    AddCreateButtons(area, areaSizer);
    AddAdvancedPanel(area, areaSizer);
    // This follows the last block so that it works on the complete content of the area.
    FinishScrolledArea(area);
    notebook.AddPage(page, TranslateUtf8("创建全景图"), false);
    // The grid still belongs to the area's sizer; the caller may show or hide its rows but must
    // not delete it or use it after the page is gone.
    return outputGrid;
}
