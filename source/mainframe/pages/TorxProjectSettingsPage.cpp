// The notebook page 方案设置, built top to bottom in its tab order.
#include "TorxProjectSettingsPage.h"

#include "TorxPageBuilding.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"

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
// Fills the group line by line. The controls are created as children of the scrolled area; the box
// sizer only places them, so the calls here set both the position and the tab order.
void AddAlignImagesBox(wxWindow* area, wxSizer* areaSizer)
{
    wxStaticBoxSizer* box = AddPageBox(area, areaSizer, "'对准图像'行为", wxVERTICAL, wxEXPAND | wxALL);

    auto* resetRow = new wxBoxSizer(wxHORIZONTAL);
    box->Add(resetRow, 0, wxEXPAND, 0);
    AddPageLabel(area, resetRow, wxID_STATIC, TranslateUtf8("当对准图像功能被执行时，按以下操作:"));
    // With proportion 1 this spacer takes all the spare width and pushes the button to the right
    // edge. That works only because the row itself is added with wxEXPAND; without it there would
    // be no spare width to take.
    resetRow->Add(7, 8, 1, kCentred | wxALL, 5);
    resetRow->Add(CreatePageButton(area, 10648, "重置为默认"), 0, kCentred | wxLEFT | wxRIGHT, 5);

    box->Add(CreatePageCheckBox(area, 10640, TranslateUtf8("生成控制点")), 0, wxALL, 5);
    auto* optimizeRow = new wxBoxSizer(wxHORIZONTAL);
    box->Add(optimizeRow, 0, 0, 0);
    optimizeRow->Add(CreatePageCheckBox(area, 10641, TranslateUtf8("优化方案")), 0, kCentred | wxALL, 5);
    // A fixed indent that sets the second box apart from the first: 7 pixels plus its borders of 5
    // on both sides make 17, and the facing borders of the two check boxes bring the distance to
    // 27.
    optimizeRow->Add(7, 8, 0, kCentred | wxALL, 5);
    optimizeRow->Add(CreatePageCheckBox(area, 10642, TranslateUtf8("首先大致地排列图像")), 0, kCentred | wxALL, 5);
    box->Add(CreatePageCheckBox(area, 10643, TranslateUtf8("拉直全景图")), 0, wxALL, 5);
    // The ids do not rise with the position (10530 stands between 10643 and 10644), so the place
    // of a control cannot be worked out from its id.
    box->Add(CreatePageCheckBox(area, 10530, TranslateUtf8("适合全景图")), 0, wxALL, 5);
    box->Add(CreatePageCheckBox(area, 10644, TranslateUtf8("选定一个适当的投影")), 0, wxALL, 5);

    auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
    box->Add(sizeRow, 0, 0, 0);
    sizeRow->Add(CreatePageCheckBox(area, 10645, TranslateUtf8("设置输出到最大尺寸，但决不超过")), 0, kCentred | wxALL, 5);
    sizeRow->Add(CreatePageText(area, 10654, 40), 0, kCentred | wxLEFT | wxRIGHT, 5);
    // This label has an id of its own and can be found by it, unlike the labels that share
    // wxID_STATIC.
    AddPageLabel(area, sizeRow, 10646, TranslateUtf8("M 像素"));
    box->Add(CreatePageCheckBox(area, 10647, TranslateUtf8("执行自动曝光和色彩调整")), 0, wxALL, 5);
}

void AddHdrDefaultsBox(wxWindow* area, wxSizer* areaSizer)
{
    wxStaticBoxSizer* box = AddPageBox(area, areaSizer, "HDR 默认", wxVERTICAL, wxEXPAND | wxALL);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    box->Add(grid, 0, 0, 0);
    AddPageLabel(area, grid, wxID_STATIC, TranslateUtf8("如果包围曝光被检测到:"));
    // The position of an item is its selection index, 0 to 2 here, so inserting or reordering
    // items changes what an index means. The page check in PagesTestSupport.h also compares the
    // items in this order, joined by "|".
    grid->Add(CreatePageChoice(area, 10649, {"启用 HDR 模式并链接图像", "启用 HDR 模式但不链接图像", "不启用 HDR 模式"}),
              0, kCentred | wxALL, 5);
    // Fills the first cell of the second row, so that the check box lands under the choice and not
    // under the label.
    grid->Add(7, 8, 0, kCentredBothWays | wxALL, 5);
    grid->Add(CreatePageCheckBox(area, 10651, TranslateUtf8("不再询问")), 0, kCentred | wxALL, 5);
}

void AddBatchBox(wxWindow* area, wxSizer* areaSizer)
{
    wxStaticBoxSizer* box = AddPageBox(area, areaSizer, "批量拼接行为", wxVERTICAL, wxEXPAND | wxALL);
    box->Add(CreatePageLabel(area, wxID_STATIC, TranslateUtf8("当这个方案被加载到批量拼接器时:")), 0, wxALL, 5);
    box->Add(CreatePageCheckBox(area, 10652, TranslateUtf8("执行'对准图像'并保存修改过的方案")), 0, wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    box->Add(row, 0, 0, 0);
    row->Add(CreatePageCheckBox(area, 10653, TranslateUtf8("创建全景图")), 0, kCentred | wxALL, 5);
    row->Add(CreatePageCheckBox(area, 10063, TranslateUtf8("但只是如果找到了足够的控制点")), 0, kCentred | wxALL, 5);
}

// Column 3 of a folder row: the folder field, stretched, and its browse button.
wxSizer* FolderCell(wxWindow* area, int fieldId, int buttonId)
{
    // The cell belongs to no window until the caller adds it to a sizer. The field's proportion of
    // 1 shows only if the caller adds the cell with wxEXPAND in a column that can grow; otherwise
    // the field stays at its smallest width.
    auto* cell = new wxBoxSizer(wxHORIZONTAL);
    cell->Add(CreatePageText(area, fieldId, -1), 1, kCentred | wxALL, 5);
    cell->Add(CreatePageButton(area, buttonId, "浏览..."), 0, kCentred | wxALL, 5);
    return cell;
}

// A row of spacers under a folder row, with the note on relative paths in column 3.
void AddRelativePathNote(wxWindow* area, wxFlexGridSizer* grid, const char* note)
{
    // Uses up columns 0 to 2, which puts the note in column 3. The row above must be complete when
    // this is called, or the note slips into another column.
    for (int column = 0; column < 3; ++column)
        grid->Add(7, 8, 0, kCentred | wxALL, 2);
    grid->Add(CreatePageLabel(area, wxID_STATIC, TranslateUtf8(note)), 0, kCentred | wxLEFT | wxRIGHT | wxBOTTOM, 5);
}

// Lays out six rows of four cells: a name row, a folder row and a note row for the project file,
// then the same three for the panorama. The grid knows no rows, only a running count, so one item
// too many or too few shifts everything after it.
wxStaticBoxSizer* AddFileNamingBox(wxWindow* area, wxSizer* areaSizer)
{
    wxStaticBoxSizer* box = AddPageBox(area, areaSizer, "文件命名", wxVERTICAL, wxEXPAND | wxALL);
    box->Add(CreatePageLabel(area, wxID_STATIC, TranslateUtf8("为新建方案使用以下默认文件名称:")), 0, wxALL, 5);
    auto* grid = new wxFlexGridSizer(4, 0, 0);
    // Columns count from 0, so this is the fourth, the one with the names and folders. Together
    // with wxEXPAND on the grid it gives all the extra width to the folder fields.
    grid->AddGrowableCol(3);
    box->Add(grid, 0, wxEXPAND, 0);

    AddPageLabel(area, grid, wxID_STATIC, TranslateUtf8("方案文件:"));
    AddPageLabel(area, grid, wxID_STATIC, TranslateUtf8("另存为"));
    grid->Add(CreatePageChoice(area, 10542, {"<第一个图像名称前缀>", "名称:"}), 0, kCentred | wxALL, 5);
    // The field and its extension share one sizer because they may take up only one cell of the
    // grid.
    wxSizer* projectName = new wxBoxSizer(wxHORIZONTAL);
    AddPageText(area, projectName, 10543, 100);
    AddPageLabel(area, projectName, wxID_STATIC, TranslateUtf8(".orp"));
    grid->Add(projectName, 0, kCentred, 0);

    // Stands in for the name in column 0, so that the folder row lines its label and choice up
    // with those of the row above.
    grid->Add(7, 8, 0, kCentredBothWays | wxALL, 5);
    AddPageLabel(area, grid, wxID_STATIC, TranslateUtf8("保存在"));
    grid->Add(CreatePageChoice(area, 10493, {"源图像文件夹", "文件夹:"}), 0, kCentred | wxALL, 5);
    // The call creates the field and then the button, after the choice of the line before, which
    // keeps the tab order from left to right.
    grid->Add(FolderCell(area, 10533, 10534), 0, wxEXPAND, 0);
    AddRelativePathNote(area, grid, "(任何相对路径的图像被认理解为来自于源图像文件夹的位置)");

    grid->Add(CreatePageLabel(area, wxID_STATIC, TranslateUtf8("全景图:")), 0, kCentredBothWays | wxALL, 5);
    AddPageLabel(area, grid, wxID_STATIC, TranslateUtf8("另存为"));
    grid->Add(CreatePageChoice(area, 10207, {"与方案名称相同", "名称:"}), 0, kCentred | wxALL, 5);
    wxSizer* panoramaName = new wxBoxSizer(wxHORIZONTAL);
    AddPageText(area, panoramaName, 10208, 100);
    // Unlike the fixed ".orp" above, this text has an id of its own, so other code can find and
    // replace it.
    AddPageLabel(area, panoramaName, 10557, TranslateUtf8("xxx"));
    grid->Add(panoramaName, 0, kCentred, 0);

    grid->Add(7, 8, 0, kCentredBothWays | wxALL, 5);
    AddPageLabel(area, grid, wxID_STATIC, TranslateUtf8("保存在"));
    grid->Add(CreatePageChoice(area, 10216, {"方案文件文件夹", "源图像文件夹", "文件夹:"}), 0, kCentred | wxALL, 5);
    grid->Add(FolderCell(area, 10214, 10215), 0, wxEXPAND, 0);
    AddRelativePathNote(area, grid, "(任何相对路径的图像被理解为来自于方案文件的位置)");

    // The note is added to the box and not to the grid, so showing or hiding it leaves the grid's
    // count of cells alone. The box has to be laid out again afterwards, since a sizer gives
    // hidden windows no room.
    box->Add(CreatePageLabel(area, 10735, TranslateUtf8("默认的全景图文件名称现在将被覆盖，参阅创建全景图标签里的输出文件夹")), 0,
             wxALL, 5);
    box->Add(CreatePageCheckBox(area, 10620, TranslateUtf8("在方案文件里贮存源图像的相对路径")), 0, wxALL, 5);
    return box;
}

void AddMiscellaneousBox(wxWindow* area, wxSizer* areaSizer)
{
    wxStaticBoxSizer* box = AddPageBox(area, areaSizer, "杂项", wxVERTICAL, wxEXPAND | wxALL);
    box->Add(CreatePageCheckBox(area, 10594, TranslateUtf8("以加载在 EXIF 之上的定位标记物理地旋转图像")), 0, wxALL, 5);
    box->Add(CreatePageCheckBox(area, 10733, TranslateUtf8("当添加第一个图像时，使用 EXIF 数据去设置镜头参数")), 0, wxALL, 5);
    box->Add(CreatePageCheckBox(area, 10734, TranslateUtf8("如果优化失败: 询问方案是否被重新初始化")), 0, wxALL, 5);
}
} // namespace

// Builds the header, then the five groups from top to bottom, and adds the finished page last. The
// returned sizer is part of the area's sizer and is destroyed with it: the caller may use it while
// the page exists but must not delete it.
wxStaticBoxSizer* CreateProjectSettingsPage(TvkExtNotebook& notebook)
{
    wxPanel* page = CreatePagePanel(&notebook, kProjectSettingsPageId);
    AddPageHeader(page, page->GetSizer(), 10638,
                  TranslateUtf8("在这里定义方案特定的设置，例如对准图像功能的行为和当这个方案被加载在批量拼接器时里将发生"
                                "什么等等。"));
    // The area shares the id of plain labels: nothing may look it up by id.
    auto* areaSizer = new wxBoxSizer(wxVERTICAL);
    wxScrolledWindow* area =
        CreateScrolledArea(page, wxID_STATIC, wxVSCROLL | wxHSCROLL | wxNO_BORDER | wxTAB_TRAVERSAL, areaSizer);
    AddAlignImagesBox(area, areaSizer);
    AddHdrDefaultsBox(area, areaSizer);
    AddBatchBox(area, areaSizer);
    wxStaticBoxSizer* fileNaming = AddFileNamingBox(area, areaSizer);
    AddMiscellaneousBox(area, areaSizer);
    // Called after the last group and before the page goes into the notebook; a new group belongs
    // above this line.
    FinishScrolledArea(area);
    notebook.AddPage(page, TranslateUtf8("方案设置"), false);
    return fileNaming;
}
