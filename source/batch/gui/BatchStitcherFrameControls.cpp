// The batch stitcher window's controls: the menu bar, the tool bar with its pictures and the
// layout of the notebook's two pages over the status row.
#include "BatchStitcherFrame.h"

#include "TbqEmbeddedPictures.h"
#include "TbqMenuUtilities.h"
#include "TorxBatchStitcherProjectSmartListCtrl.h"
#include "TorxTranslateUtf8.h"
#include "TvkExtNotebook.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace
{
constexpr int kBorder = 5;

// One menu item as plain data. The text is UTF-8 and may carry an accelerator after a tab; it is
// translated only when AppendRows uses it.
struct MenuRow
{
    int id;
    const char* text;
    wxItemKind kind;
};

// Adds the rows to the end of the menu in the order given, so one menu can be filled by several
// calls with something else appended in between, as the file menu is.
void AppendRows(wxMenu* menu, std::initializer_list<MenuRow> rows)
{
    for (const MenuRow& row : rows)
    {
        // A separator row's id and text are never read; they only fill the struct.
        if (row.kind == wxITEM_SEPARATOR)
            menu->AppendSeparator();
        else
            // No help text until the help texts are applied: not even the toolkit's own text
            // of a standard id.
            SetMenuItemHelp(menu->Append(row.id, TranslateUtf8(row.text), wxString(), row.kind), wxString());
    }
}

constexpr int kToolSize = 24;

// Only the program's own pictures: a name it does not hold gives an empty picture of the
// tools' size (the tool bar takes no tool without one).
wxBitmap ToolPicture(const char* name)
{
    wxBitmap bitmap;
    if (!LoadEmbeddedPNG(name, bitmap))
        bitmap = wxBitmap(kToolSize, kToolSize);
    return bitmap;
}
}

// Builds the window from the outside in: menus, tools, the notebook with its two pages, then the
// status row. The handlers are bound last, by the ids given to the items and controls here, so
// changing an id at only one end silently disconnects its command.
void BatchStitcherFrame::CreateControls()
{
    CreateMenus();
    CreateTools();

    // The frame has no sizer of its own: a wxFrame stretches its only child, bars aside, over the
    // client area. A second direct child would end that, so everything else goes inside this
    // panel.
    auto* mainPanel = new wxPanel(this, kBatchStitcherMainPanelId, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    m_Notebook = new TvkExtNotebook(mainPanel, kBatchStitcherNotebookId, wxDefaultPosition, wxDefaultSize, 0,
                                    "notebook");
    // Proportion 1 gives the notebook all spare height; the status row, added below with 0, keeps
    // its natural height.
    mainSizer->Add(m_Notebook, 1, wxEXPAND);

    auto* jobsPage = new wxPanel(m_Notebook, kBatchStitcherJobsPageId);
    auto* jobsSizer = new wxBoxSizer(wxVERTICAL);
    // The start size is in dialog units, so it grows with the page's font. The list's requests to
    // open a project reach the frame through this id.
    m_JobList = new TorxBatchStitcherProjectSmartListCtrl(jobsPage, kBatchStitcherJobListId, wxDefaultPosition,
                                                          jobsPage->ConvertDialogToPixels(wxSize(300, 200)),
                                                          wxBORDER_SIMPLE);
    jobsSizer->Add(m_JobList, 1, wxEXPAND | wxALL, kBorder);
    jobsPage->SetSizer(jobsSizer);
    m_Notebook->AddPage(jobsPage, TranslateUtf8("任务"));

    auto* logPage = new wxPanel(m_Notebook, kBatchStitcherLogPageId);
    auto* logSizer = new wxBoxSizer(wxVERTICAL);
    m_Log = new wxTextCtrl(logPage, kBatchStitcherLogId, wxString(), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
    logSizer->Add(m_Log, 1, wxEXPAND | wxALL, kBorder);
    // Only the id ties this button to its handler: button events travel up through the parent
    // windows to the frame, where it is bound.
    logSizer->Add(new wxButton(logPage, kBatchStitcherClearLogId, TranslateUtf8("清除记录"), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, "button"),
                  0, wxALIGN_RIGHT | wxALL, kBorder);
    logPage->SetSizer(logSizer);
    m_Notebook->AddPage(logPage, TranslateUtf8("记录"));

    // A child of the main panel and not of a notebook page, so the status and the stop button stay
    // in view whichever page is selected.
    m_StatusPanel = new wxPanel(mainPanel, kBatchStitcherStatusPanelId);
    m_StatusSizer = new wxBoxSizer(wxHORIZONTAL);
    // Without automatic resizing the label keeps the width the sizer gives it, however long or
    // short the text set later is.
    m_StatusText = new wxStaticText(m_StatusPanel, kBatchStitcherStatusTextId, "Static text", wxDefaultPosition,
                                    wxDefaultSize, wxST_NO_AUTORESIZE, "staticText");
    m_StatusSizer->Add(m_StatusText, 1, wxALIGN_CENTER_VERTICAL);
    // Has an id apart from the stop command of the menu and tool, because it sends a button event
    // and not a menu event; both handlers make the same controller call.
    m_StopButton = new wxButton(m_StatusPanel, kBatchStitcherStopButtonId, TranslateUtf8("停止"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "button");
    m_StatusSizer->Add(m_StopButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, kBorder);
    m_StatusPanel->SetSizer(m_StatusSizer);
    mainSizer->Add(m_StatusPanel, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
    mainPanel->SetSizer(mainSizer);
    BindCommands();
}

// The file and recent menus are kept in members for later changes, the others only in locals.
// Nothing is deleted here: a menu belongs to the bar or parent menu it is appended to, and the bar
// to the frame.
void BatchStitcherFrame::CreateMenus()
{
    auto* menuBar = new wxMenuBar;
    m_FileMenu = new wxMenu;
    AppendRows(m_FileMenu, {{kBatchStitcherAddProjectsId, "添加方案...\tCtrl+O", wxITEM_NORMAL},
                            {kBatchStitcherRemoveProjectsId, "移除方案\tCtrl+R", wxITEM_NORMAL},
                            {kBatchStitcherRemoveAllId, "移除全部方案\tCtrl+Shift+R", wxITEM_NORMAL},
                            {wxID_SEPARATOR, "", wxITEM_SEPARATOR},
                            {kBatchStitcherOpenListId, "打开批量列表...\tCtrl+B", wxITEM_NORMAL}});
    // Starts empty. Its entries must use the ids bound to OnRecentList, 9900 to 9909 for at most
    // ten lists.
    m_RecentMenu = new wxMenu;
    m_FileMenu->Append(kBatchStitcherRecentListsId, TranslateUtf8("最近的批量列表"), m_RecentMenu);
    // The toolkit flips a check item's mark on each click by itself; the refresh after the command
    // puts back the controller's real state.
    AppendRows(m_FileMenu, {{kBatchStitcherSaveListId, "保存批量列表...\tCtrl+Shift+S", wxITEM_NORMAL},
                            {kBatchStitcherCloseListId, "关闭批量列表\tCtrl+C", wxITEM_NORMAL},
                            {wxID_SEPARATOR, "", wxITEM_SEPARATOR},
                            {kBatchStitcherCloseWhenDoneId, "完成时退出\tCtrl+E", wxITEM_CHECK},
                            {kBatchStitcherExitId, "退出\tCtrl+Q", wxITEM_NORMAL}});
    menuBar->Append(m_FileMenu, TranslateUtf8("文件"));

    auto* processMenu = new wxMenu;
    AppendRows(processMenu, {{kBatchStitcherStartId, "开始\tCtrl+S", wxITEM_NORMAL},
                             {kBatchStitcherStopId, "停止\tCtrl+T", wxITEM_NORMAL},
                             {kBatchStitcherPauseId, "暂停\tCtrl+P", wxITEM_CHECK}});
    menuBar->Append(processMenu, TranslateUtf8("进程"));

    auto* toolsMenu = new wxMenu;
    AppendRows(toolsMenu, {{kBatchStitcherBuilderId, "批量构造器\tAlt+Shift+B", wxITEM_NORMAL}});
    menuBar->Append(toolsMenu, TranslateUtf8("工具"));

    auto* helpMenu = new wxMenu;
    AppendRows(helpMenu, {{kBatchStitcherHelpId, "批量拼接器帮助...\tF1", wxITEM_NORMAL},
                          {kBatchStitcherAboutId, "关于...", wxITEM_NORMAL}});
    menuBar->Append(helpMenu, TranslateUtf8("帮助"));
    SetMenuBar(menuBar);
}

// Fills the tool bar from a table whose ids repeat those of the menu items. wxWidgets sends a tool
// click as the same event type as a menu choice, so one binding serves both.
void BatchStitcherFrame::CreateTools()
{
    m_ToolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, kBatchStitcherToolBarId, "toolbar");
    m_ToolBar->SetToolBitmapSize(wxSize(kToolSize, kToolSize));
    // The picture and label are null in separator rows, so the kind has to be tested before either
    // is used.
    struct ToolRow
    {
        int id;
        const char* picture;
        const char* label;
        wxItemKind kind;
    };
    const ToolRow tools[] = {
        {kBatchStitcherAddProjectsId, "file_addproject.png", "添加方案", wxITEM_NORMAL},
        {kBatchStitcherRemoveProjectsId, "file_removeproject.png", "移除方案", wxITEM_NORMAL},
        {wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR},
        {kBatchStitcherOpenListId, "openbatchlist.png", "打开批量列表", wxITEM_NORMAL},
        {kBatchStitcherSaveListId, "savebatchlist.png", "保存批量列表", wxITEM_NORMAL},
        {kBatchStitcherCloseListId, "closebatchlist.png", "关闭批量列表", wxITEM_NORMAL},
        {wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR},
        {kBatchStitcherStartId, "start.png", "开始", wxITEM_NORMAL},
        {kBatchStitcherStopId, "stop.png", "停止", wxITEM_NORMAL},
        {kBatchStitcherPauseId, "pause.png", "暂停", wxITEM_CHECK},
    };
    for (const ToolRow& tool : tools)
    {
        if (tool.kind == wxITEM_SEPARATOR)
            m_ToolBar->AddSeparator();
        else
            m_ToolBar->AddTool(tool.id, TranslateUtf8(tool.label), ToolPicture(tool.picture), wxNullBitmap,
                               tool.kind);
    }
    // Has to follow the last added tool: the toolkit lays out and shows the tools only when the
    // bar is realized.
    m_ToolBar->Realize();
}
