// The main window's bars: the eight menus of the menu bar, the toolbar and the status bar.
#include "TorxMainFrameMenus.h"

#include "OrvexVersion.h"
#include "TbqMenuUtilities.h"
#include "TbqProgramInfo.h"
#include "TorxToolBitmaps.h"
#include "TorxTranslateUtf8.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <utility>
#include <vector>

// The commands of the menus that wxWidgets numbers as stock ids keep the numbers the program has always used.
static_assert(wxID_OPEN == 5000 && wxID_NEW == 5002 && wxID_SAVE == 5003 && wxID_SAVEAS == 5004);
static_assert(wxID_EXIT == 5006 && wxID_ABOUT == 5014 && wxID_HELP_CONTENTS == 5015 && wxID_HELP_CONTEXT == 5020);
static_assert(wxID_PREFERENCES == 5022);
static_assert(wxID_ZOOM_100 == 5135 && wxID_ZOOM_FIT == 5136 && wxID_ZOOM_IN == 5137 && wxID_ZOOM_OUT == 5138);
// The style bits passed to the toolbar below: 0x20 for flat plus 0x04 for horizontal make 0x24.
static_assert((wxTB_FLAT | wxTB_HORIZONTAL) == 0x24);

namespace
{
constexpr int kToolBarId = 10002;
constexpr int kStatusBarId = 10003;

// Picks the branch of AppendRows that turns a row into a menu item.
enum class RowKind
{
    Plain,
    Check,
    Separator,
    Submenu
};

// One entry of a menu; a submenu's own entries follow it.
struct MenuRow
{
    RowKind kind;
    int id = wxID_SEPARATOR;
    // Text before the tab is shown and text after it is the shortcut, which wxWidgets parses:
    // "保存\tCtrl+S" shows 保存 and answers to Ctrl+S. Separators leave it empty.
    wxString label;
    // Read for Submenu rows only; the other kinds leave it empty.
    std::vector<MenuRow> items;
};

MenuRow Plain(int id, const char* label)
{
    return {RowKind::Plain, id, TranslateUtf8(label), {}};
}

MenuRow Check(int id, const char* label)
{
    return {RowKind::Check, id, TranslateUtf8(label), {}};
}

MenuRow Separator()
{
    return {RowKind::Separator, wxID_SEPARATOR, wxString(), {}};
}

// Takes the entries by value and moves them into the row. An empty list is allowed and still
// yields a submenu, one with nothing in it.
MenuRow Submenu(int id, const char* label, std::vector<MenuRow> items)
{
    return {RowKind::Submenu, id, TranslateUtf8(label), std::move(items)};
}

// The submenu 10688 starts with no entries, and 10314 starts with one placeholder row. Both must
// keep their ids, because the frame finds them by id later.
std::vector<MenuRow> FileMenu()
{
    return {Plain(wxID_NEW, "新建\tCtrl+N"),
            Plain(wxID_OPEN, "打开...\tCtrl+O"),
            Submenu(10688, "最近的方案", {}),
            // The placeholder is a command of its own, not a separator.
            Submenu(10314, "应用模板", {Plain(10689, "---")}),
            Separator(),
            Plain(wxID_SAVE, "保存\tCtrl+S"),
            Plain(wxID_SAVEAS, "另存为...\tCtrl+Shift+S"),
            Plain(10685, "另存为模板..."),
            Plain(10020, "导出...\tCtrl+Shift+E"),
            Separator(),
            Plain(10021, "建立默认值\tCtrl+Shift+M"),
            Plain(10364, "重置默认的方案设置"),
            Separator(),
            Plain(wxID_EXIT, "退出\tCtrl+Q")};
}

std::vector<MenuRow> EditMenu()
{
    return {Plain(10397, "撤消\tCtrl+Z"), Plain(10398, "重做\tCtrl+Shift+Z")};
}

// The last character of "Ctrl++" and "Ctrl+-" is the key itself, '+' or '-', after the joining
// plus sign. CollectForwardedAccelerators leaves out these first two rows but keeps the other two,
// zoom to fit and 100%.
std::vector<MenuRow> ViewMenu()
{
    return {Plain(wxID_ZOOM_IN, "放大\tCtrl++"), Plain(wxID_ZOOM_OUT, "缩小\tCtrl+-"),
            Plain(wxID_ZOOM_FIT, "缩放到适合\tCtrl+0"), Plain(wxID_ZOOM_100, "缩放到 100%\tAlt+Ctrl+0")};
}

std::vector<MenuRow> ImagesMenu()
{
    return {Plain(10015, "添加...\tCtrl+Alt+A"),
            Plain(10016, "移除"),
            Plain(10018, "替换..."),
            Plain(10715, "打开包含的文件夹"),
            Separator(),
            Plain(10019, "上移\tCtrl+Alt+U"),
            Plain(10022, "下移\tCtrl+Alt+D"),
            Separator(),
            Plain(10023, "排序\tCtrl+Alt+S"),
            Plain(10024, "反序\tCtrl+Alt+O"),
            Plain(10025, "修正..."),
            Separator(),
            Plain(10484, "链接 HDR 包围曝光"),
            Plain(10436, "解除全部链接")};
}

// Labels are not unique here: 10032 and 10393 share one text and differ in their shortcut, and
// 10186 and 10395 share another. Look these items up by id, since a search by label cannot tell
// them apart. The four check rows are created unticked; their state has to be set by id
// afterwards.
std::vector<MenuRow> ControlPointsMenu()
{
    return {Plain(10026, "上一对图像\tCtrl+Alt+Left"),
            Plain(10027, "下一对图像\tCtrl+Alt+Right"),
            Separator(),
            Check(10028, "自动跳转"),
            Check(10029, "连接滚动条\tCtrl+L"),
            Check(10030, "自动添加"),
            Check(10031, "自动对比度\tCtrl+D"),
            Separator(),
            Plain(10032, "生成控制点\tCtrl+Alt+G"),
            Plain(10393, "生成控制点\tCtrl+Shift+G"),
            Plain(10186, "Autopano"),
            Plain(10395, "Autopano"),
            Plain(10033, "删除全部控制点"),
            Plain(10577, "删除最差的控制点")};
}

// Items appear in row order, whatever their ids: in the folder submenu 10720 stands between 10717
// and 10718.
std::vector<MenuRow> ToolsMenu()
{
    return {Plain(wxID_PREFERENCES, "选项...\tCtrl+P"),
            Separator(),
            Plain(10041, "创建 PhiloSphere..."),
            Plain(10473, "转换到 QTVR / 立方体..."),
            Plain(10502, "色调映射 HDR 图像..."),
            Separator(),
            Submenu(10713, "打开文件夹",
                    {Plain(10716, "源图像文件夹"), Plain(10717, "输出文件夹"), Plain(10720, "方案文件夹"),
                     Plain(10718, "模板文件夹"), Plain(10719, "批量列表文件夹")}),
            Separator(),
            Plain(10042, "全景图编辑器\tCtrl+E"),
            Plain(10043, "控制点表格\tCtrl+B"),
            Plain(10044, "控制点助手\tCtrl+Shift+A"),
            Plain(10361, "数字转换\tCtrl+Shift+N"),
            Plain(10396, "批量拼接器\tCtrl+Shift+B"),
            Plain(10665, "批量构造器\tAlt+Shift+B")};
}

// Four commands share F3 and differ only in the modifiers: F3 alone is 10039, with Shift 10038,
// with Ctrl 10444 and with Ctrl+Shift 10062. A new F3 shortcut must not repeat one of these
// combinations.
std::vector<MenuRow> ProjectMenu()
{
    return {Plain(10724, "对准图像"),
            Plain(10034, "优化\tF5"),
            Plain(10723, "初始化和优化"),
            Plain(10038, "预览\tShift+F3"),
            Plain(10039, "创建全景图\tF3"),
            Plain(10444, "保存并发送到批量拼接器\tCtrl+F3"),
            Plain(10062, "发送临时副本到批量拼接器\tCtrl+Shift+F3"),
            Plain(10040, "计算所需的临时磁盘空间")};
}

std::vector<MenuRow> HelpMenu()
{
    // This label is put together at run time, so the row is built by hand instead of through
    // Plain, which takes one literal and translates the whole of it. Only the middle word goes
    // through TranslateUtf8; the product name and the address are used as they are.
    MenuRow site{RowKind::Plain, 10047,
                 wxString::FromUTF8(kProductName) + TranslateUtf8(" 站点") + " (" +
                     wxString::FromUTF8(ORVEX_WEB_ADDRESS) + ")",
                 {}};
    return {Plain(10737, "入门指南"),
            Plain(wxID_HELP_CONTENTS, "索引\tShift+F1"),
            Plain(10046, "疑难解答"),
            Plain(wxID_HELP_CONTEXT, "对于该标签的帮助\tF1"),
            Separator(),
            std::move(site),
            Plain(10622, "检查更新"),
            Plain(10263, "系统信息"),
            Separator(),
            Plain(wxID_ABOUT, "关于...")};
}

// Appends the rows in order and calls itself for each submenu, so the rows may nest to any depth.
// The menu is added to and never cleared: a second call with the same rows would double its items.
void AppendRows(wxMenu& menu, const std::vector<MenuRow>& rows)
{
    for (const MenuRow& row : rows)
    {
        switch (row.kind)
        {
        case RowKind::Plain:
            // The help texts come later, by id, from the one table of them.
            SetMenuItemHelp(menu.Append(row.id, row.label, wxString(), wxITEM_NORMAL), wxString());
            break;
        case RowKind::Check:
            SetMenuItemHelp(menu.Append(row.id, row.label, wxString(), wxITEM_CHECK), wxString());
            break;
        // The id and label of a separator row are not used.
        case RowKind::Separator:
            menu.AppendSeparator();
            break;
        case RowKind::Submenu:
        {
            // The submenu is filled first and then attached. From the Append on, the parent menu
            // owns it and deletes it, so it must not be deleted here.
            auto* submenu = new wxMenu;
            AppendRows(*submenu, row.items);
            menu.Append(row.id, row.label, submenu, wxString());
            break;
        }
        }
    }
}

// The bar takes ownership of the new menu. The returned pointer is only for reaching the menu
// later and stays good as long as the bar keeps the menu.
wxMenu* AppendMenu(wxMenuBar& bar, const char* title, const std::vector<MenuRow>& rows)
{
    auto* menu = new wxMenu;
    AppendRows(*menu, rows);
    bar.Append(menu, TranslateUtf8(title));
    return menu;
}

// One tool of the main toolbar; a row of id wxID_SEPARATOR is a separator.
struct ToolRow
{
    int id;
    const char* iconName;
    const char* label;
};

void CreateToolBar(wxFrame& frame)
{
    // The ids are those of the matching menu items. wxWidgets uses one event type for tools and
    // menu items, so a single handler bound to an id serves both. The order of the rows is the
    // order on the bar.
    const ToolRow rows[] = {{wxID_NEW, "file_new.png", "新建"},
                            {wxID_OPEN, "file_open.png", "打开"},
                            // Pops up the File menu's templates submenu, whose id it shares.
                            {10314, "file_applytemplate.png", "应用模板"},
                            {wxID_SAVE, "file_save.png", "保存"},
                            {wxID_SEPARATOR, "", ""},
                            {10397, "edit_undo.png", "撤消"},
                            {10398, "edit_redo.png", "重做"},
                            {wxID_SEPARATOR, "", ""},
                            {wxID_PREFERENCES, "tools_options.png", "选项"},
                            {wxID_SEPARATOR, "", ""},
                            {wxID_ZOOM_IN, "view_zoomin.png", "放大"},
                            {wxID_ZOOM_OUT, "view_zoomout.png", "缩小"},
                            {wxID_SEPARATOR, "", ""},
                            {10042, "panoeditor_mode_editimage.png", "全景图编辑器"},
                            {10043, "tools_cptable.png", "控制点表格"},
                            {10044, "tools_cpassistant.png", "控制点助手"},
                            {10361, "tools_numericaltransform.png", "数字转换"},
                            {wxID_SEPARATOR, "", ""},
                            {wxID_HELP_CONTENTS, "help_contexthelp.png", "帮助索引"}};
    wxToolBar* toolBar = frame.CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, kToolBarId, "toolbar");
    toolBar->SetToolSeparation(4);
    // The size is set before the first tool is added, so that the layout made by Realize uses it.
    toolBar->SetToolBitmapSize(wxSize(24, 24));
    for (const ToolRow& row : rows)
    {
        // Separators are dealt with first, because their icon name and label are empty and must
        // not reach the picture lookup.
        if (row.id == wxID_SEPARATOR)
        {
            toolBar->AddSeparator();
            continue;
        }
        // The null bitmap stands for the disabled picture, which leaves wxWidgets to derive a
        // greyed one from the normal picture. Both help strings stay empty here.
        toolBar->AddTool(row.id, TranslateUtf8(row.label), LoadToolBitmap(row.iconName), wxNullBitmap, wxITEM_NORMAL,
                         wxString(), wxString(), nullptr);
    }
    // Realize comes after the last tool: wxWidgets lays out the tools added so far, and later
    // additions would need another call.
    toolBar->Realize();
    frame.SetToolBar(toolBar);
}

void CreateStatusBar(wxFrame& frame)
{
    // The bar is made as a child of the frame, which therefore destroys it, and is then handed
    // over with SetStatusBar so that the frame places it along its lower edge.
    auto* statusBar = new wxStatusBar(&frame, kStatusBarId, wxST_SIZEGRIP | wxNO_BORDER, "statusBar");
    statusBar->SetFieldsCount(1);
    frame.SetStatusBar(statusBar);
}
}

// The order of the AppendMenu calls fixes each menu's position in the bar: the View menu is at
// index 2, for example, and code that fetches a menu by position depends on that. A new menu
// placed before others shifts their indexes.
TorxMainFrameMenus CreateMainFrameBars(wxFrame& frame)
{
    auto* bar = new wxMenuBar(0);
    TorxMainFrameMenus menus;
    // Three of the menus are kept for the caller; the others can be reached through the bar.
    menus.file = AppendMenu(*bar, "文件", FileMenu());
    AppendMenu(*bar, "编辑", EditMenu());
    AppendMenu(*bar, "视图", ViewMenu());
    AppendMenu(*bar, "图像", ImagesMenu());
    menus.controlPoints = AppendMenu(*bar, "控制点", ControlPointsMenu());
    AppendMenu(*bar, "工具", ToolsMenu());
    AppendMenu(*bar, "方案", ProjectMenu());
    menus.help = AppendMenu(*bar, "帮助", HelpMenu());
    // The bar is attached once all its menus are in place, and the frame owns it from here on.
    frame.SetMenuBar(bar);
    CreateToolBar(frame);
    CreateStatusBar(frame);
    return menus;
}
