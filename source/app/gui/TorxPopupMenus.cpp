// The context menus of the image list, the output-size button and the batch lists.
#include "TorxPopupMenus.h"

#include "TbqMenuUtilities.h"

#include <wx/menu.h>

#include <vector>

namespace
{
// A row of id 0 stands for a separator.
wxMenu* CreateMenu(const std::vector<TbqMenuTemplateRow>& rows)
{
    // Ownership passes to the caller with the returned pointer.
    auto* menu = new wxMenu;
    for (const TbqMenuTemplateRow& row : rows)
    {
        // The id alone decides here; the wxITEM_SEPARATOR kind in such a row is not looked at.
        // Other rows go to the template helper as lists of one, which keeps the order of the rows.
        if (row.id == 0)
            menu->AppendSeparator();
        else
            AppendMenuItemsFromTemplate({row}, menu);
    }
    return menu;
}
}

wxMenu* CreateImageListPopupMenu()
{
    // The fourth row has id 0, so the separator falls between the item 10714 and the two that move
    // an image.
    return CreateMenu({{10036, "移除", "", wxITEM_NORMAL},
                       {10037, "替换...", "", wxITEM_NORMAL},
                       {10714, "打开包含的文件夹", "", wxITEM_NORMAL},
                       {0, "", "", wxITEM_SEPARATOR},
                       {10711, "上移", "", wxITEM_NORMAL},
                       {10712, "下移", "", wxITEM_NORMAL}});
}

wxMenu* CreateOutputSizePopupMenu()
{
    return CreateMenu({{10236, "最大尺寸(不丢失细节)", "", wxITEM_NORMAL},
                       {10237, "适用打印 (4 百万像素)", "", wxITEM_NORMAL},
                       {10238, "适用网络 (0.5 百万像素)", "", wxITEM_NORMAL}});
}

wxMenu* CreateRemoveProjectPopupMenu()
{
    return CreateMenu({{10659, "移除选定的方案", "", wxITEM_NORMAL}});
}

wxMenu* CreateBatchJobPopupMenu()
{
    // The last row is of kind wxITEM_CHECK; no tick is set here, so the caller sets it from the
    // current state before showing the menu.
    return CreateMenu({{10076, "打开方案", "", wxITEM_NORMAL},
                       {10690, "移除选定的方案", "", wxITEM_NORMAL},
                       {10331, "标记为已完成", "", wxITEM_NORMAL},
                       {10334, "标记为未完成", "", wxITEM_NORMAL},
                       {10064, "完成时删除方案", "", wxITEM_CHECK}});
}
